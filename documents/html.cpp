/*
 * Rewrites an HTML page in place. Its character set is settled from a byte order mark, a
 * declaration or a UTF-8 check, and a Windows-1252 page is transcoded to UTF-8 for gumbo.
 * HtmlConverter walks gumbo's tree and records each text node as a slot, with its byte span and
 * the font declaration it falls under, then lets the tree go before anything converts. Each
 * converted slot, each font declaration it used and any charset change become an Edit on the
 * parsed bytes. The edits are sorted and spliced in one pass, and a legacy page that stays legacy
 * is encoded back to Windows-1252.
 */
#include "documents/html.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <set>

#include "core/utf8.h"
#include "documents/byte_chars.h"
#include "documents/css_fonts.h"
#include "documents/document_error.h"
#include "documents/gumbo_arena.h"
#include "documents/run_text.h"
#include "documents/text_slots.h"

namespace kaviron {
namespace {

// The two encodings that are read; run throws for every other declared name.
enum class Charset { Utf8, Windows1252 };

// Lowers ASCII byte by byte, so the length never changes and an offset found in the lowered copy
// holds in the original.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Names are compared lowercased, so "UTF-8" and "utf-8" both match; the ISO-8859-1 and ASCII names
// are read as Windows-1252, and an unknown name gives nullopt.
std::optional<Charset> charset_by_name(std::string_view name) {
    std::string n = lower(name);
    if (n == "utf-8" || n == "utf8" || n == "unicode-1-1-utf-8") return Charset::Utf8;
    for (std::string_view w : {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",
                               "l1", "us-ascii", "ascii", "ansi_x3.4-1968", "x-user-defined"}) {
        if (n == w) return Charset::Windows1252;
    }
    return std::nullopt;
}

// Where the page names its character set: a <meta> charset, or the XML
// declaration's encoding.
struct CharsetDeclaration {
    // begin and end bound the name alone, without quotes, so an edit there swaps just the name and
    // keeps the markup around it.
    std::size_t begin = 0, end = 0;
    std::string name;
};

// Only the first 8192 bytes are searched. The XML declaration is tried first, and only when the
// page starts with one. Then each <meta> is tried in turn, taking a "charset" that comes before
// that tag's '>'. For content="text/html; charset=windows-1252" the match inside the attribute
// reads "windows-1252". A "charset" with no '=' after it is passed over and the next <meta> is
// tried.
std::optional<CharsetDeclaration> find_charset_declaration(std::string_view page) {
    std::string head = lower(page.substr(0, 8192));
    // Skips blanks, requires '=', skips quotes and spaces, then takes letters, digits and -_.: as
    // the name; the name is cut from the page, so its case is kept, and an empty name counts as no
    // declaration.
    auto value_after = [&](std::size_t at) -> std::optional<CharsetDeclaration> {
        while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\n' || head[at] == '\r')) ++at;
        if (at >= head.size() || head[at] != '=') return std::nullopt;
        ++at;
        while (at < head.size() && (head[at] == ' ' || head[at] == '"' || head[at] == '\'')) ++at;
        std::size_t end = at;
        while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '-' ||
                                     head[end] == '_' || head[end] == '.' || head[end] == ':')) {
            ++end;
        }
        if (end == at) return std::nullopt;
        return CharsetDeclaration{at, end, std::string(page.substr(at, end - at))};
    };
    // A UTF-8 byte order mark may stand before <?xml.
    if (head.rfind("<?xml", 0) == 0 || head.rfind("\xef\xbb\xbf<?xml", 0) == 0) {
        std::size_t close = head.find("?>");
        std::size_t enc = head.find("encoding");
        // With no "?>" in the head, close is npos, so any "encoding" in the head counts.
        if (enc != std::string::npos && enc < close) {
            if (auto d = value_after(enc + 8)) return d;
        }
    }
    for (std::size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
        std::size_t close = head.find('>', meta);
        std::size_t cs = head.find("charset", meta);
        // A "charset" past this tag's '>' belongs to a later tag, which its own <meta> turn will
        // find.
        if (cs == std::string::npos || (close != std::string::npos && cs > close)) continue;
        if (auto d = value_after(cs + 7)) return d;
    }
    return std::nullopt;
}

// True only when the whole string splits into well-formed sequences; an empty string and pure
// ASCII are both valid.
bool is_valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        int len = utf8::well_formed_length(p + i, s.size() - i);
        if (len <= 0) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

std::string windows_1252_to_utf8(std::string_view bytes) {
    // Sized first and written in place: a large page is mostly ASCII markup.
    std::size_t size = bytes.size();
    std::uint8_t buf[4];
    for (char b : bytes) {
        // Each high byte adds its UTF-8 length less the one byte already counted for it: 0xE9, é
        // in Windows-1252, takes two bytes and so adds one.
        if (static_cast<std::uint8_t>(b) >= 0x80) size += utf8::encode(utf8::windows_1252(static_cast<std::uint8_t>(b)), buf) - 1;
    }
    std::string out(size, '\0');
    char* o = out.data();
    for (char b : bytes) {
        const auto u = static_cast<std::uint8_t>(b);
        if (u < 0x80) {
            *o++ = b;
            continue;
        }
        std::size_t n = utf8::encode(utf8::windows_1252(u), buf);
        std::memcpy(o, buf, n);
        o += n;
    }
    return out;
}

// Back to Windows-1252; a character no byte stands for becomes a character reference.
std::string utf8_to_windows_1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : utf8_to_chars(s)) {
        // Characters from U+F000 to U+F0FF are never turned back into bytes; they always become
        // references.
        std::optional<std::uint8_t> b = c < 0xF000 || c > 0xF0FF ? byte_of_char(c) : std::nullopt;
        if (b) {
            out.push_back(static_cast<char>(*b));
        } else {
            // For example, U+0BA4, if byte_of_char gives no byte for it, is written as "&#2980;".
            out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
        }
    }
    return out;
}

// UTF-8 text as HTML text: the three characters markup would read escaped.
void append_escaped(std::string_view utf8, std::string& out) {
    // Quotes are left as they are, because this text goes between tags and never into an
    // attribute.
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(c);
        }
    }
}

// Elements whose text no font applies to, or that hold no text at all.
bool is_skipped(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_TITLE: case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_XMP: case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_PLAINTEXT: case GUMBO_TAG_HEAD:
            return true;
        default:
            return false;
    }
}

// Elements inside a line of text: their edges do not break a syllable.
bool is_inline(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_A: case GUMBO_TAG_ABBR: case GUMBO_TAG_B: case GUMBO_TAG_BDI: case GUMBO_TAG_BDO:
        case GUMBO_TAG_BIG: case GUMBO_TAG_CITE: case GUMBO_TAG_CODE: case GUMBO_TAG_DATA: case GUMBO_TAG_DEL:
        case GUMBO_TAG_DFN: case GUMBO_TAG_EM: case GUMBO_TAG_FONT: case GUMBO_TAG_I: case GUMBO_TAG_INS:
        case GUMBO_TAG_KBD: case GUMBO_TAG_MARK: case GUMBO_TAG_Q: case GUMBO_TAG_S: case GUMBO_TAG_SAMP:
        case GUMBO_TAG_SMALL: case GUMBO_TAG_SPAN: case GUMBO_TAG_STRIKE: case GUMBO_TAG_STRONG:
        case GUMBO_TAG_SUB: case GUMBO_TAG_SUP: case GUMBO_TAG_TIME: case GUMBO_TAG_TT: case GUMBO_TAG_U:
        case GUMBO_TAG_VAR: case GUMBO_TAG_NOBR: case GUMBO_TAG_LABEL:
            return true;
        default:
            return false;
    }
}

// A splice into buf_: the bytes in [begin, end) are replaced by text, and begin == end inserts.
struct Edit {
    std::size_t begin, end;
    std::string text;
};

// Handles one page per object: run is meant to be called once, and buf_ may point into a string
// that is local to run.
class HtmlConverter {
public:
    HtmlConverter(std::string_view page, const DocumentOptions& options, DocumentReport& report)
        : page_(page), options_(options), report_(report), converter_(options.source, options.target, options.style),
          font_(options.target_font()) {
        converter_.set_piece_form(PieceForm::Utf8);  // the part is UTF-8: converted bytes go in as they come
    }

    std::string run() {
        // UTF-16 is refused by its byte order mark alone, before anything is searched.
        if (page_.substr(0, 2) == "\xFF\xFE" || page_.substr(0, 2) == "\xFE\xFF") {
            throw DocumentError("UTF-16 pages are not read (UTF-8 and Windows-1252 are)");
        }
        std::optional<CharsetDeclaration> declared = find_charset_declaration(page_);
        Charset charset;
        // A UTF-8 byte order mark outranks any declaration, even one that names another set.
        if (page_.substr(0, 3) == "\xEF\xBB\xBF") {
            charset = Charset::Utf8;
        } else if (declared) {
            std::optional<Charset> c = charset_by_name(declared->name);
            if (!c) {
                throw DocumentError("the page's character set '" + declared->name +
                                    "' is not read (UTF-8 and Windows-1252 are)");
            }
            charset = *c;
        } else {
            // With no declaration, a page that is well-formed UTF-8 throughout (an all-ASCII page
            // included) is read as UTF-8, and any other page as Windows-1252.
            charset = is_valid_utf8(page_) ? Charset::Utf8 : Charset::Windows1252;
        }
        // gumbo reads UTF-8: a legacy page is read through its characters.
        std::string transcoded;
        if (charset == Charset::Windows1252) transcoded = windows_1252_to_utf8(page_);
        // buf_ may view transcoded, so transcoded must stay alive and unchanged for the rest of
        // run.
        buf_ = charset == Charset::Utf8 ? page_ : std::string_view(transcoded);
        // Where the declaration stands in what is changed: the transcoded
        // page has other offsets after the first byte above 0x7F.
        if (charset == Charset::Windows1252) declared = find_charset_declaration(buf_);

        // The tree is needed only to find the text and where a charset
        // declaration would go; it is gone before the text converts.
        std::size_t meta_at = 0;
        {
            // The arena frees the whole tree when this block ends, so no pointer into the tree may
            // outlive it; only offsets into buf_ are kept.
            GumboArena arena;
            GumboOptions gumbo_options = kGumboDefaultOptions;
            gumbo_options.max_errors = 0;
            gumbo_options.allocator = &GumboArena::allocate;
            gumbo_options.deallocator = &GumboArena::release;
            gumbo_options.userdata = &arena;
            GumboOutput* out = gumbo_parse_with_options(&gumbo_options, buf_.data(), buf_.size());
            if (!out) throw DocumentError("the page cannot be parsed (out of memory)");
            // Style sheets are read first because own_font matches elements against rules_ during
            // the walk, and it needs every rule already read.
            collect_style_sheets(out->root);
            walk(out->document);
            meta_at = meta_insertion(out);
        }

        // One optional result per slot, in slot order; nullopt leaves the slot's bytes as they
        // were.
        std::vector<std::optional<RunPieces>> pieces = convert_slots(slots_, converter_);
        // Copied after conversion, so it holds the diagnostics of every slot.
        report_.diagnostics = converter_.diagnostics();
        std::vector<Edit> edits;
        std::set<std::size_t> declarations;  // indexes into declarations_, changed once each
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!pieces[i]) continue;
            const SlotPlace& place = places_[i];
            std::string text;
            for (const Piece& p : *pieces[i]) {
                // Only with a Unicode source are converted pieces wrapped in a span that names the
                // target font; an empty piece gets no span.
                bool wrap = p.converted && options_.source == FMT_UNICODE && !p.utf8.empty();
                if (wrap) text += "<span style=\"font-family:" + font_ + "\">";
                append_escaped(p.utf8, text);
                if (wrap) text += "</span>";
            }
            edits.push_back({place.begin, place.end, std::move(text)});
            // With a legacy source, the declaration naming the font is rewritten instead. The set
            // keeps one edit per declaration however many runs share it, since overlapping edits
            // would make the splice throw.
            if (options_.source != FMT_UNICODE && place.declaration >= 0) {
                declarations.insert(static_cast<std::size_t>(place.declaration));
            }
            ++report_.runs_changed;
        }
        // The whole family value is replaced by the target font's name.
        for (std::size_t d : declarations) edits.push_back({declarations_[d].begin, declarations_[d].end, font_});

        // Unicode text needs a page that can hold it.
        bool to_utf8 = charset == Charset::Windows1252 && options_.target == FMT_UNICODE && !edits.empty();
        // Only a Windows-1252 page going to Unicode with at least one change switches to UTF-8; an
        // unchanged page keeps its bytes and its charset.
        if (to_utf8) {
            // declared was searched for again in buf_, so its offsets agree with the other edits.
            if (declared) {
                edits.push_back({declared->begin, declared->end, "utf-8"});
            } else {
                // With no declaration, one is inserted at the place meta_insertion chose.
                edits.push_back({meta_at, meta_at, "<meta charset=\"utf-8\">"});
            }
        }
        // Sorting by start lets the splice move forward once; begin < at then means two edits
        // overlap, and the page is refused rather than written wrongly.
        std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
        std::string result;
        // A quarter more room for text that grows, such as escapes and spans.
        result.reserve(buf_.size() + buf_.size() / 4);
        std::size_t at = 0;
        for (const Edit& e : edits) {
            if (e.begin < at || e.end < e.begin || e.end > buf_.size()) {
                throw DocumentError("the page's markup could not be located for a change at byte " + std::to_string(e.begin));
            }
            result.append(buf_.substr(at, e.begin - at));
            result += e.text;
            at = e.end;
        }
        result.append(buf_.substr(at));
        // The result is turned back into Windows-1252 bytes; a character with no byte becomes a
        // character reference.
        if (charset == Charset::Windows1252 && !to_utf8) return utf8_to_windows_1252(result);
        return result;
    }

private:
    // Where a slot's bytes lie in buf_, and the index into declarations_ of the font it is under,
    // or -1 for none; a break's place is all zeros.
    struct SlotPlace {
        std::size_t begin = 0, end = 0;
        int declaration = -1;
    };

    // Meaningful only for pointers into buf_, so check in_buffer first.
    std::size_t offset_of(const char* p) const { return static_cast<std::size_t>(p - buf_.data()); }
    // Rejects null and any pointer outside buf_, so no edit is ever made at a place that cannot be
    // located in the parsed bytes.
    bool in_buffer(const char* p, std::size_t n) const {
        return p != nullptr && p >= buf_.data() && p + n <= buf_.data() + buf_.size();
    }

    // Depth-first in document order, with children pushed in reverse. Each <style> element's text
    // children are read as sheet text, along with their offsets so declarations can be rewritten
    // in place; the element is not descended into. The same order counter runs through every
    // sheet, so a later rule can win a tie.
    void collect_style_sheets(GumboNode* root) {
        std::vector<GumboNode*> stack{root};
        std::size_t order = 0;
        while (!stack.empty()) {
            GumboNode* n = stack.back();
            stack.pop_back();
            if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) continue;
            const GumboElement& e = n->v.element;
            if (e.tag == GUMBO_TAG_STYLE) {
                for (unsigned k = 0; k < e.children.length; ++k) {
                    auto* c = static_cast<GumboNode*>(e.children.data[k]);
                    if (c->type != GUMBO_NODE_TEXT && c->type != GUMBO_NODE_WHITESPACE) continue;
                    const GumboStringPiece& raw = c->v.text.original_text;
                    if (!in_buffer(raw.data, raw.length)) continue;
                    collect_font_rules(std::string_view(raw.data, raw.length), offset_of(raw.data), rules_, order);
                }
                continue;
            }
            for (unsigned k = e.children.length; k-- > 0;) stack.push_back(static_cast<GumboNode*>(e.children.data[k]));
        }
    }

    // Two declarations are the same when they start at the same byte, so two elements matching one
    // CSS rule share one index and its edit is made only once.
    int add_declaration(const FamilyDeclaration& d) {
        for (std::size_t i = 0; i < declarations_.size(); ++i) {
            if (declarations_[i].begin == d.begin) return static_cast<int>(i);
        }
        declarations_.push_back(d);
        return static_cast<int>(declarations_.size() - 1);
    }

    // The font declaration an element sets for itself, as an index into
    // declarations_, or -1 when it sets none.
    int own_font(const GumboElement& e) {
        // An inline style attribute is tried first and wins when it declares a font; otherwise the
        // best matching style sheet rule applies, and after that <font face>.
        if (GumboAttribute* style = gumbo_get_attribute(&e.attributes, "style")) {
            const GumboStringPiece& raw = style->original_value;
            if (in_buffer(raw.data, raw.length) && raw.length > 0) {
                std::string_view v(raw.data, raw.length);
                std::size_t base = offset_of(raw.data);
                // original_value includes the quotes, so they are cut and base moves one byte on:
                // for style="font-family:X" at byte 100, the value starts at 101.
                if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'')) {
                    v = v.substr(1, v.size() - 2);
                    ++base;
                }
                if (auto d = font_declaration(v, base)) return add_declaration(*d);
            }
        }
        const FontRule* best = nullptr;
        if (!rules_.empty()) {
            // An unknown tag is matched by its name as written.
            std::string tag = lower(e.tag == GUMBO_TAG_UNKNOWN ? std::string_view(e.original_tag.data, e.original_tag.length)
                                                               : std::string_view(gumbo_normalized_tagname(e.tag)));
            GumboAttribute* id = gumbo_get_attribute(&e.attributes, "id");
            GumboAttribute* cls = gumbo_get_attribute(&e.attributes, "class");
            std::vector<std::string> classes;
            if (cls != nullptr) {
                std::string_view v = cls->value;
                std::size_t i = 0;
                while (i < v.size()) {
                    // Split on whitespace: class=" a  b" gives {"a", "b"}.
                    std::size_t s = v.find_first_not_of(" \t\r\n\f", i);
                    if (s == std::string_view::npos) break;
                    std::size_t t = v.find_first_of(" \t\r\n\f", s);
                    if (t == std::string_view::npos) t = v.size();
                    classes.emplace_back(v.substr(s, t - s));
                    i = t;
                }
            }
            for (const FontRule& r : rules_) {
                // An empty tag or id in a rule matches any element, and every class the rule lists
                // must be on the element.
                if (!r.tag.empty() && r.tag != tag) continue;
                if (!r.id.empty() && (id == nullptr || r.id != id->value)) continue;
                bool all = true;
                for (const std::string& c : r.classes) all = all && std::find(classes.begin(), classes.end(), c) != classes.end();
                if (!all) continue;
                // Higher specificity wins; on a tie, the rule that comes later in the sheets wins.
                if (best == nullptr || r.specificity > best->specificity ||
                    (r.specificity == best->specificity && r.order > best->order)) {
                    best = &r;
                }
            }
        }
        if (best != nullptr) return add_declaration(best->declaration);
        if (e.tag == GUMBO_TAG_FONT) {
            if (GumboAttribute* face = gumbo_get_attribute(&e.attributes, "face")) {
                const GumboStringPiece& raw = face->original_value;
                if (in_buffer(raw.data, raw.length) && raw.length > 0) {
                    std::string_view v(raw.data, raw.length);
                    std::size_t base = offset_of(raw.data);
                    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'')) {
                        v = v.substr(1, v.size() - 2);
                        ++base;
                    }
                    // Only the first family in the face list counts.
                    if (auto d = first_family(v, base)) return add_declaration(*d);
                }
            }
        }
        return -1;
    }

    // Consecutive breaks collapse into one. places_ gets an empty entry so that it stays index for
    // index with slots_.
    void add_break() {
        if (!slots_.empty() && slots_.back().is_break) return;
        slots_.push_back({{}, false, true, 0});
        places_.push_back({});
    }

    // An explicit stack of frames replaces recursion, so a deeply nested page costs heap rather
    // than call stack. Each frame carries the font in force, which is the element's own or else
    // its parent's. Block elements break the text before and after them; inline ones do not, so a
    // syllable split by <b> stays one run.
    void walk(GumboNode* document) {
        struct Frame {
            GumboNode* node;
            unsigned next = 0;
            int font = -1;
        };
        std::vector<Frame> stack;
        stack.push_back({document, 0, -1});
        while (!stack.empty()) {
            // f becomes invalid after stack.push_back, so each case ends right after pushing.
            Frame& f = stack.back();
            const GumboVector& children =
                f.node->type == GUMBO_NODE_DOCUMENT ? f.node->v.document.children : f.node->v.element.children;
            // All children have been seen, so a block element closes with a break.
            if (f.next == children.length) {
                if (f.node->type == GUMBO_NODE_ELEMENT && !is_inline(f.node->v.element.tag)) add_break();
                stack.pop_back();
                continue;
            }
            auto* c = static_cast<GumboNode*>(children.data[f.next++]);
            int font = f.font;
            switch (c->type) {
                case GUMBO_NODE_ELEMENT:
                case GUMBO_NODE_TEMPLATE: {
                    const GumboElement& e = c->v.element;
                    // A skipped element or a template becomes a break and is not entered.
                    if (is_skipped(e.tag) || c->type == GUMBO_NODE_TEMPLATE) {
                        add_break();
                        break;
                    }
                    if (!is_inline(e.tag)) add_break();
                    int own = own_font(e);
                    stack.push_back({c, 0, own >= 0 ? own : font});
                    break;
                }
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_WHITESPACE:
                case GUMBO_NODE_CDATA: {
                    const GumboStringPiece& raw = c->v.text.original_text;
                    if (!in_buffer(raw.data, raw.length)) {
                        add_break();
                        break;
                    }
                    // The decoded text, with entities resolved, is what converts, while the span
                    // it replaces is the raw markup, entities included.
                    std::u32string text = utf8_to_chars(c->v.text.text);
                    // Text under no font declaration is in no font a rule can know.
                    bool source = options_.is_source_run(
                        std::string_view(font >= 0 ? declarations_[static_cast<std::size_t>(font)].family : std::string()), text);
                    std::size_t begin = offset_of(raw.data), end = begin + raw.length;
                    if (c->type == GUMBO_NODE_CDATA) {
                        // <![CDATA[...]]>: the text sits between the markers.
                        begin += 9;
                        end -= 3;
                    }
                    slots_.push_back({std::move(text), source, false, 0});
                    places_.push_back({begin, end, font});
                    break;
                }
                default:
                    break;  // comments take no room in the text
            }
        }
    }

    // Where a <meta charset> goes: after the <head> tag, else after <html>,
    // else after the doctype.
    std::size_t meta_insertion(GumboOutput* out) const {
        // A head counts only if its tag is written in the page; a head with an empty original_tag
        // is passed over.
        GumboNode* html = out->root;
        if (html != nullptr && html->type == GUMBO_NODE_ELEMENT) {
            const GumboVector& kids = html->v.element.children;
            for (unsigned k = 0; k < kids.length; ++k) {
                auto* c = static_cast<GumboNode*>(kids.data[k]);
                if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_HEAD) {
                    const GumboStringPiece& t = c->v.element.original_tag;
                    if (t.length > 0 && in_buffer(t.data, t.length)) return offset_of(t.data) + t.length;
                }
            }
            const GumboStringPiece& t = html->v.element.original_tag;
            if (t.length > 0 && in_buffer(t.data, t.length)) return offset_of(t.data) + t.length;
        }
        // When no html tag is written in the page, the point is after the doctype's '>' in the
        // first 4096 bytes, or else byte 0.
        std::string head = lower(buf_.substr(0, 4096));
        std::size_t doctype = head.find("<!doctype");
        if (doctype != std::string::npos) {
            std::size_t close = head.find('>', doctype);
            if (close != std::string::npos) return close + 1;
        }
        return 0;
    }

    std::string_view page_;
    // The bytes that are parsed and edited: page_ itself, or its UTF-8 transcoding.
    std::string_view buf_;
    const DocumentOptions& options_;
    DocumentReport& report_;
    RunConverter converter_;
    // The target font's name, written into declarations and spans.
    std::string font_;
    std::vector<FontRule> rules_;
    // Font declarations in the order first met; SlotPlace::declaration indexes into it.
    std::vector<FamilyDeclaration> declarations_;
    std::vector<TextSlot> slots_;
    std::vector<SlotPlace> places_;
};

}  // namespace

// Builds a new converter per call, so its state lasts only for this page.
std::string convert_html(std::string_view bytes, const DocumentOptions& options, DocumentReport& report) {
    HtmlConverter converter(bytes, options, report);
    return converter.run();
}

}  // namespace kaviron
