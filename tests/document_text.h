/*
 * Each reader turns the bytes of one document kind into a vector of Paragraph in reading order,
 * and every run of text passes through add_run, where text, emphasis and the Tamil fonts are
 * gathered. Docx and odt are first unpacked by unzip into a map from entry name to bytes; their
 * chosen XML parts are then parsed with pugixml. The html reader walks a gumbo tree, and the rtf
 * reader scans characters with a stack of group states. The read function picks the reader by
 * DocumentKind and throws for plain text, and each reader drops a paragraph whose text ends up
 * empty.
 */
#pragma once
// Reads back the text of a document of each kind, paragraph by paragraph,
// with what is bold and italic and which fonts Tamil text is set in.  Written
// for the tests alone, straight on pugixml, gumbo and a few lines of RTF,
// without the program's own readers, so a fault there cannot hide itself.
#include <gumbo.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "documents/document_kind.h"

namespace kaviron::doctext {

// The bold and italic fields concatenate the text of the runs with that emphasis, so a test
// compares whole strings: a bold run "வண" followed by a plain run "க்கம்" gives text
// "வண்க்கம்"-style joining and bold "வண".
struct Paragraph {
    std::string text;
    std::string bold;    // the bold characters, in order
    std::string italic;
    std::set<std::string> tamil_fonts;  // fonts of runs holding Tamil letters (U+0B80..U+0BFF)
    std::vector<std::string> runs;      // the text of each run, for where boundaries fell
};

// The Tamil block U+0B80..U+0BFF encodes as E0 AE 80 to E0 AF BF, so the first two bytes are
// enough. The loop stops one byte short of the end, which keeps s[i + 1] in range, and a string
// under two bytes gives false.
inline bool has_tamil(std::string_view s) {
    // E0 AE / E0 AF lead every Tamil character in UTF-8.
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) == 0xE0 &&
            (static_cast<unsigned char>(s[i + 1]) == 0xAE || static_cast<unsigned char>(s[i + 1]) == 0xAF)) {
            return true;
        }
    }
    return false;
}

// Empty text is ignored, so no empty entry lands in runs. A font is recorded only when this run
// itself holds Tamil, so a Latin run in another font never shows up in tamil_fonts. An empty font
// name is inserted as it is.
inline void add_run(Paragraph& p, const std::string& text, bool bold, bool italic, const std::string& font) {
    if (text.empty()) return;
    p.text += text;
    if (bold) p.bold += text;
    if (italic) p.italic += text;
    if (has_tamil(text)) p.tamil_fonts.insert(font);
    p.runs.push_back(text);
}

// Every entry is read fully into memory and keyed by its name, so a later entry with the same name
// replaces an earlier one. The buffer source is created without taking ownership, so bytes must
// outlive z until zip_discard. Only an archive that does not open throws.
inline std::map<std::string, std::string> unzip(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (z == nullptr) throw std::runtime_error("not a zip archive");
    std::map<std::string, std::string> out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        std::string data(st.size, '\0');
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out[st.name] = data;
    }
    zip_discard(z);
    return out;
}

// A missing element means off. An element present with no w:val is on, because the empty value
// matches none of the three off words. For example, <w:b/> is bold, while <w:b w:val="0"/> is not.
inline bool flag_on(pugi::xml_node n) {
    if (!n) return false;
    std::string_view v = n.attribute("w:val").value();
    return v != "0" && v != "false" && v != "off";
}

inline void docx_part(const std::string& xml, std::vector<Paragraph>& out) {
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text nodes that hold only whitespace, so a w:t holding a single space
    // between two words is not lost.
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
        throw std::runtime_error("invalid XML");
    }
    // Every w:p anywhere in the part becomes one paragraph, table cells included, and its runs are
    // found at any depth, so runs wrapped in other elements still count.
    for (pugi::xpath_node p : doc.select_nodes("//w:p")) {
        Paragraph para;
        for (pugi::xpath_node r : p.node().select_nodes(".//w:r")) {
            pugi::xml_node rpr = r.node().child("w:rPr");
            std::string text;
            // Only w:t children contribute text, so tabs and breaks in a run add nothing.
            for (pugi::xml_node t : r.node().children("w:t")) text += t.text().get();
            // The font comes from the complex-script w:cs attribute of w:rFonts; when it is
            // missing, the empty string is used.
            add_run(para, text, flag_on(rpr.child("w:b")), flag_on(rpr.child("w:i")),
                    rpr.child("w:rFonts").attribute("w:cs").value());
        }
        if (!para.text.empty()) out.push_back(para);
    }
}

inline std::vector<Paragraph> docx(const std::string& bytes) {
    std::map<std::string, std::string> parts = unzip(bytes);
    std::vector<Paragraph> out;
    // The order of header, body and footnotes matches the order the rtf reader returns. A part
    // that is absent from the archive is skipped.
    for (const char* name : {"word/header1.xml", "word/document.xml", "word/footnotes.xml"}) {
        if (parts.count(name)) docx_part(parts[name], out);
    }
    return out;
}

// OpenDocument: a span's emphasis and font from its automatic style.
struct OdtStyle {
    bool bold = false, italic = false;
    std::string font;
};

// Only automatic styles are read, keyed by style:name. A style with no text-properties gets no
// emphasis and an empty font, because the missing node yields empty attribute values.
inline std::map<std::string, OdtStyle> odt_styles(const pugi::xml_document& doc) {
    std::map<std::string, OdtStyle> styles;
    for (pugi::xpath_node s : doc.select_nodes("//office:automatic-styles/style:style")) {
        pugi::xml_node tp = s.node().child("style:text-properties");
        OdtStyle st;
        st.bold = std::string_view(tp.attribute("fo:font-weight").value()) == "bold";
        st.italic = std::string_view(tp.attribute("fo:font-style").value()) == "italic";
        st.font = tp.attribute("style:font-name").value();
        styles[s.node().attribute("style:name").value()] = st;
    }
    return styles;
}

// The style reaches the children by recursion. Text nodes become runs in the inherited style, and
// text:s adds exactly one space whatever its count. Any other element, such as a note, is not
// descended into, so its text never joins this paragraph.
inline void odt_text(pugi::xml_node n, const std::map<std::string, OdtStyle>& styles, OdtStyle inherited,
                     Paragraph& para) {
    for (pugi::xml_node c : n.children()) {
        if (c.type() == pugi::node_pcdata) {
            add_run(para, c.value(), inherited.bold, inherited.italic, inherited.font);
        } else if (std::string_view(c.name()) == "text:span") {
            // Starting from the inherited style means a span whose style name is unknown leaves
            // the outer emphasis and font unchanged.
            OdtStyle st = inherited;
            auto it = styles.find(c.attribute("text:style-name").value());
            if (it != styles.end()) {
                // A nested span keeps what it does not set.
                st.bold = st.bold || it->second.bold;
                st.italic = st.italic || it->second.italic;
                if (!it->second.font.empty()) st.font = it->second.font;
            }
            odt_text(c, styles, st, para);
        } else if (std::string_view(c.name()) == "text:s") {
            add_run(para, " ", inherited.bold, inherited.italic, inherited.font);
        }
    }
}

inline void odt_part(const std::string& xml, std::vector<Paragraph>& out) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
        throw std::runtime_error("invalid XML");
    }
    // Spans are looked up only among the automatic styles of the same part.
    std::map<std::string, OdtStyle> styles = odt_styles(doc);
    for (pugi::xpath_node p : doc.select_nodes("//text:p | //text:h")) {
        Paragraph para;
        // The empty OdtStyle starts each paragraph with no emphasis and an empty font.
        odt_text(p.node(), styles, {}, para);
        if (!para.text.empty()) out.push_back(para);
    }
}

inline std::vector<Paragraph> odt(const std::string& bytes) {
    std::map<std::string, std::string> parts = unzip(bytes);
    std::vector<Paragraph> out;
    // styles.xml is read before content.xml, so any paragraphs it holds come ahead of the body. A
    // part missing from the map is looked up with operator[] and read as empty bytes.
    odt_part(parts["styles.xml"], out);
    odt_part(parts["content.xml"], out);
    return out;
}

// HTML: the paragraphs and cells, without superscripts (the note mark).
inline void html_text(GumboNode* n, bool bold, bool italic, const std::string& font, Paragraph& para) {
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE) {
        add_run(para, n->v.text.text, bold, italic, font);
        return;
    }
    if (n->type != GUMBO_NODE_ELEMENT) return;
    GumboTag tag = n->v.element.tag;
    if (tag == GUMBO_TAG_SUP) return;
    std::string f = font;
    if (GumboAttribute* face = gumbo_get_attribute(&n->v.element.attributes, "face")) f = face->value;
    if (GumboAttribute* style = gumbo_get_attribute(&n->v.element.attributes, "style")) {
        std::string_view s = style->value;
        std::size_t at = s.find("font-family:");
        if (at != std::string_view::npos) {
            std::string_view v = s.substr(at + 12);
            v = v.substr(0, v.find_first_of(",;"));
            while (!v.empty() && (v.front() == ' ' || v.front() == '\'' || v.front() == '"')) v.remove_prefix(1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\'' || v.back() == '"')) v.remove_suffix(1);
            f = std::string(v);
        }
    }
    // A class name is recorded with a leading dot, which keeps it apart from a face or family
    // name.
    if (GumboAttribute* cls = gumbo_get_attribute(&n->v.element.attributes, "class")) f = std::string(".") + cls->value;
    // Emphasis comes only from b and i tags; strong, em and CSS weights are not read here.
    bool b = bold || tag == GUMBO_TAG_B, i = italic || tag == GUMBO_TAG_I;
    for (unsigned k = 0; k < n->v.element.children.length; ++k) {
        html_text(static_cast<GumboNode*>(n->v.element.children.data[k]), b, i, f, para);
    }
}

inline std::vector<Paragraph> html(const std::string& page) {
    // A page declared in Windows-1252 is read through its characters.
    std::string bytes = page;
    // Only the first 1024 bytes are searched, lowercased, for the exact quoted form
    // charset="windows-1252". Each byte of the whole page is then mapped to its character and
    // re-encoded, so gumbo always parses UTF-8; utf8::encode returns the count of bytes it wrote
    // into b.
    std::string head = page.substr(0, 1024);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.find("charset=\"windows-1252\"") != std::string::npos) {
        bytes.clear();
        for (char c : page) {
            std::uint8_t b[4];
            bytes.append(reinterpret_cast<char*>(b), utf8::encode(utf8::windows_1252(static_cast<std::uint8_t>(c)), b));
        }
    }
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, bytes.data(), bytes.size());
    std::vector<Paragraph> paragraphs;
    // Children are pushed in reverse, so they pop in document order. A p or td is read whole and
    // not descended further, so a p inside a td becomes part of that cell's paragraph.
    std::vector<GumboNode*> stack{out->root};
    while (!stack.empty()) {
        GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT) continue;
        GumboTag tag = n->v.element.tag;
        if (tag == GUMBO_TAG_P || tag == GUMBO_TAG_TD) {
            Paragraph p;
            html_text(n, false, false, "", p);
            if (!p.text.empty()) paragraphs.push_back(p);
            continue;
        }
        for (unsigned k = n->v.element.children.length; k-- > 0;) {
            stack.push_back(static_cast<GumboNode*>(n->v.element.children.data[k]));
        }
    }
    // The Paragraphs hold their own std::string copies, so freeing the gumbo tree here leaves them
    // intact.
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return paragraphs;
}

// RTF: just enough to read what the fixtures and the program write.
inline std::vector<Paragraph> rtf(const std::string& s) {
    // Each RTF group pushes a copy of the enclosing state. The skip flag marks groups whose text
    // is not content, and into points at the list that receives paragraphs ended within the group.
    struct State {
        bool bold = false, italic = false, skip = false;
        int font = 0, uc = 1;
        std::vector<Paragraph>* into = nullptr;
    };
    // Font number maps to name. An unknown number read through operator[] gives an empty name.
    std::map<int, std::string> fonts;
    std::vector<Paragraph> header, body, notes;
    std::vector<State> stack{State{}};
    stack.back().into = &body;
    Paragraph current;
    std::string run;
    State run_state;
    int skip_chars = 0;
    // add_run ignores an empty run, so end_run can be called at every brace without adding empty
    // runs.
    auto end_run = [&] {
        add_run(current, run, run_state.bold, run_state.italic, fonts[run_state.font]);
        run.clear();
    };
    // A change of bold, italic or font closes the pending run, so run boundaries fall at
    // formatting changes and at group braces.
    auto put = [&](char32_t c, const State& st) {
        if (st.bold != run_state.bold || st.italic != run_state.italic || st.font != run_state.font) end_run();
        run_state = st;
        std::uint8_t b[4];
        run.append(reinterpret_cast<char*>(b), utf8::encode(c, b));
    };
    auto end_paragraph = [&](std::vector<Paragraph>& into) {
        end_run();
        if (!current.text.empty()) into.push_back(current);
        current = {};
    };
    std::string font_name;
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        State& st = stack.back();
        if (c == '{') {
            end_run();
            State inner = st;
            // Twelve characters are enough to recognise the destinations tested below from the
            // characters after the brace.
            std::string_view next = std::string_view(s).substr(i + 1, 12);
            if (next.rfind("\\*", 0) == 0 || next.rfind("\\fonttbl", 0) == 0 || next.rfind("\\colortbl", 0) == 0) {
                inner.skip = true;
            }
            if (next.rfind("\\fonttbl", 0) == 0) {
                // Font entries: "{\fN ... Name;}".
                std::size_t end = i;
                int depth = 0;
                do {
                    if (s[end] == '{') ++depth;
                    if (s[end] == '}') --depth;
                    ++end;
                } while (depth > 0 && end < s.size());
                std::string table = s.substr(i, end - i);
                // The search starts at 1 so the table's own "{\fonttbl" is not taken as an entry.
                // For example, in "{\f1\fnil\fcharset0 Latha;}", atoi reads 1, the last backslash
                // before ';' is at \fcharset0, and the name after its space is Latha.
                for (std::size_t f = table.find("{\\f", 1); f != std::string::npos; f = table.find("{\\f", f + 1)) {
                    int number = std::atoi(table.c_str() + f + 3);
                    std::size_t semi = table.find(';', f);
                    std::size_t name_start = table.find(' ', table.rfind('\\', semi));
                    fonts[number] = table.substr(name_start + 1, semi - name_start - 1);
                }
                i = end;
                continue;
            }
            if (next.rfind("\\header", 0) == 0) inner.into = &header;
            if (next.rfind("\\footnote", 0) == 0) {
                // The paragraph holding the note's mark is ended first, so the note's text does
                // not join it.
                end_paragraph(*st.into);
                inner.into = &notes;
            }
            stack.push_back(inner);
            ++i;
            continue;
        }
        if (c == '}') {
            end_run();
            // This is copied before pop_back because st refers to the element being popped. When
            // the destination changes, the paragraph built inside the group is saved to that
            // group's list even without a final \par.
            std::vector<Paragraph>* into = st.into;
            if (stack.size() > 1) stack.pop_back();
            if (into != stack.back().into) end_paragraph(*into);
            ++i;
            continue;
        }
        // Line breaks in RTF source are not text.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '\\') {
            char d = i + 1 < s.size() ? s[i + 1] : 0;
            if (d == '\'') {
                unsigned v = static_cast<unsigned>(std::stoul(s.substr(i + 2, 2), nullptr, 16));
                i += 4;
                if (skip_chars > 0) {
                    --skip_chars;
                } else if (!st.skip) {
                    put(utf8::windows_1252(static_cast<std::uint8_t>(v)), st);
                }
                continue;
            }
            // Control symbols take two characters. Only escaped \, { and } become text; others,
            // such as \~, are dropped.
            if (!std::isalpha(static_cast<unsigned char>(d))) {
                if (!st.skip && (d == '\\' || d == '{' || d == '}')) put(static_cast<char32_t>(d), st);
                i += 2;
                continue;
            }
            // A control word is its letters, then an optional sign and digits as the parameter,
            // and one space is consumed as its delimiter. For example, "\b0 " turns bold off,
            // while "\b " with no parameter turns it on.
            std::size_t k = i + 1;
            while (k < s.size() && std::isalpha(static_cast<unsigned char>(s[k]))) ++k;
            std::string word = s.substr(i + 1, k - i - 1);
            std::size_t p = k;
            if (p < s.size() && (s[p] == '-' || std::isdigit(static_cast<unsigned char>(s[p])))) ++p;
            while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
            bool has = p > k;
            long v = has ? std::stol(s.substr(k, p - k)) : 0;
            if (p < s.size() && s[p] == ' ') ++p;
            i = p;
            if (word == "b") st.bold = !has || v != 0;
            else if (word == "i") st.italic = !has || v != 0;
            else if (word == "f") st.font = static_cast<int>(v);
            else if (word == "uc") st.uc = static_cast<int>(v);
            else if (word == "plain") st.bold = st.italic = false, st.font = 0;
            else if ((word == "par" || word == "cell") && !st.skip) end_paragraph(*st.into);
            else if (word == "u" && !st.skip) {
                put(static_cast<char32_t>(v < 0 ? v + 65536 : v), st);
                skip_chars = st.uc;
            }
            continue;
        }
        if (skip_chars > 0) {
            --skip_chars;
        } else if (!st.skip) {
            put(utf8::windows_1252(static_cast<std::uint8_t>(c)), st);
        }
        ++i;
    }
    // Whatever is left at the end always goes to the body. The result is header, body and notes in
    // that order.
    end_paragraph(body);
    std::vector<Paragraph> out = header;
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), notes.begin(), notes.end());
    return out;
}

inline std::vector<Paragraph> read(DocumentKind kind, const std::string& bytes) {
    switch (kind) {
        case DocumentKind::Docx: return docx(bytes);
        case DocumentKind::Odt: return odt(bytes);
        case DocumentKind::Rtf: return rtf(bytes);
        case DocumentKind::Html: return html(bytes);
        case DocumentKind::Text: break;
    }
    // Plain text, and any kind the switch does not name, reaches this throw.
    throw std::logic_error("no reader for plain text");
}

}  // namespace kaviron::doctext
