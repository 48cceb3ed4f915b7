/*
 * Builds one small document as .docx, .odt, .rtf and .html in memory, with its Tamil text in any
 * format, and works out the text a conversion of it should give. make_document fills a Document of
 * Paragraphs of Runs: convert_plain turns the fixed Unicode texts into a legacy format, and
 * syllable_split finds a cut that only converts right when the runs on either side are read
 * together. make then hands the Document to the writer for a DocumentKind. Legacy runs hold each
 * byte as a Windows-1252 character in UTF-8 (stored), and rtf_text, html_text and paragraph_text
 * map those characters back to bytes. paragraph_text and in_format give the expected result,
 * converting each stretch of adjacent Tamil runs as one plain text.
 */
#pragma once
// Small documents of every kind, made in memory: English runs in an
// ordinary font beside Tamil runs in a legacy font (or Unicode Tamil),
// bold and italic changing inside words, a syllable split across two runs,
// a header, a table and a footnote.  The same content is written as .docx,
// .odt, .rtf and .html, so every kind is checked against the same truth.
#include <zip.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/format_names.h"
#include "conversion/format_table.h"
#include "core/stream.h"
#include "core/utf8.h"
#include "documents/byte_chars.h"
#include "documents/document_kind.h"
#include "documents/font_rules.h"
#include "documents/run_text.h"

namespace kaviron::fixtures {

inline constexpr const char* ENGLISH_FONT = "Times New Roman";
inline constexpr const char* UNICODE_SOURCE_FONT = "Latha";

// Plain text through the program's own chain, as a file would convert.
inline std::string convert_plain(FormatCode from, FormatCode to, std::string_view in) {
    std::string out;
    // conversion_stages is dereferenced without a check, so a chain must exist from `from` to
    // `to`; the sink appends every span the stages emit to out.
    Chain chain(std::move(*conversion_stages(from, to, STYLE_MODERN)),
                [&](ByteSpan b) { out.append(reinterpret_cast<const char*>(b.data()), b.size()); });
    // The whole input goes in as one push, and finish comes before out is returned, so out holds
    // the chain's whole output.
    chain.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()));
    chain.finish();
    return out;
}

// 8-bit text as a document stores it: the Windows-1252 characters of its bytes, in UTF-8.
inline std::string bytes_as_text(std::string_view bytes) {
    std::u32string chars;
    // Each byte becomes one character, so n bytes give n characters, though one character can take
    // more than one UTF-8 byte; paragraph_text and the test's expected_text undo this with
    // byte_of_char.
    for (char b : bytes) chars.push_back(char_of_byte(static_cast<std::uint8_t>(b), ByteForm::Windows1252));
    return chars_to_utf8(chars);
}

// Text in a format, as a document run holds it (UTF-8).
inline std::string stored(FormatCode format, std::string_view bytes) {
    // Unicode bytes are already UTF-8 and are kept as they are; any other format goes through
    // bytes_as_text.
    return format == FMT_UNICODE ? std::string(bytes) : bytes_as_text(bytes);
}

// One stretch of text with a single font and emphasis. tamil marks the runs that paragraph_text
// and in_format convert, while the RTF and HTML writers tell Tamil from English by comparing font
// with Document::font.
struct Run {
    std::string text;  // UTF-8, as the document holds it
    std::string font;
    bool bold = false;
    bool italic = false;
    bool tamil = false;
};
using Paragraph = std::vector<Run>;

// Every paragraph of the fixture; each writer places the header, opening, the two-cell table row,
// the paragraph with a footnote mark and the footnote's text in its own kind's way.
struct Document {
    FormatCode format = FMT_UNICODE;  // of the Tamil runs
    std::string font;                 // of the Tamil runs
    Paragraph header;
    Paragraph opening;                // English, bold and italic inside Tamil words, a split syllable
    // The two cells of the table's single row, English first.
    Paragraph cell_english, cell_tamil;
    Paragraph with_note;              // a footnote follows its text
    Paragraph note;
};

// Unicode source of the Tamil paragraphs; make_document converts each into the requested format.
inline constexpr std::string_view HEADER_TEXT = "தமிழ் தலைப்பு";
inline constexpr std::string_view OPENING_TEXT = "வணக்கம் கெட்ட உலகம்";
inline constexpr std::string_view CELL_TEXT = "பெயர் கோவை";
inline constexpr std::string_view NOTE_TEXT = "குறிப்பு நூல்";
inline constexpr std::string_view WITH_NOTE_TEXT = "பள்ளிக்கூடம் சென்றேன்";

// The formats whose text lives in a font of its own: every format with a
// reader, a writer and a font name of its own, Unicode aside.
inline std::vector<FormatCode> legacy_font_formats() {
    std::vector<FormatCode> out;
    for (const FormatName& f : format_names()) {
        // A format is skipped when it is Unicode, has no reader, or has no modern-style writer.
        if (f.code == FMT_UNICODE || !reader_stages(f.code) || !writer_stages(f.code, STYLE_MODERN)) continue;
        FontRules rules;
        // The format is kept only if FontRules maps the font name its writer targets back to the
        // same format.
        if (rules.format_of(target_font_name(f.code)) != f.code) continue;
        out.push_back(f.code);
    }
    return out;
}

// A cut of `bytes` (in `format`) that falls inside a syllable: the two
// halves converted apart give other text than the whole.  Searched from `from`.
inline std::size_t syllable_split(FormatCode format, std::string_view bytes, std::size_t from) {
    // For Unicode no conversion is needed: the UTF-8 of the vowel sign starts at the returned
    // offset, so the consonant lands in the first half and the sign in the second.
    if (format == FMT_UNICODE) {
        // Between a consonant and its vowel sign e.
        std::size_t at = bytes.find("\u0BC6", from);
        // Throws when no such sign lies at or after `from`.
        if (at == std::string_view::npos) throw std::logic_error("no vowel sign to split from");
        return at;
    }
    const std::string whole = convert_plain(format, FMT_UNICODE, bytes);
    // Tries each cut after `from` in turn and returns the first one where converting the halves
    // apart and joining them differs from converting the whole. `from` itself is never tried, and
    // a text with no such cut throws. Each try runs two conversions.
    for (std::size_t k = from + 1; k < bytes.size(); ++k) {
        if (convert_plain(format, FMT_UNICODE, bytes.substr(0, k)) + convert_plain(format, FMT_UNICODE, bytes.substr(k)) != whole) {
            return k;
        }
    }
    throw std::logic_error("no syllable to split");
}

inline Paragraph tamil_paragraph(FormatCode format, const std::string& font, std::string_view unicode) {
    // Legacy bytes come from converting the Unicode text; the paragraph is a single plain Tamil
    // run.
    std::string bytes = format == FMT_UNICODE ? std::string(unicode) : convert_plain(FMT_UNICODE, format, unicode);
    return {{stored(format, bytes), font, false, false, true}};
}

// The document with its Tamil text in `format`, set in `font`.
inline Document make_document(FormatCode format, const std::string& font) {
    Document d;
    d.format = format;
    d.font = font;
    d.header = tamil_paragraph(format, font, HEADER_TEXT);
    std::string bytes = format == FMT_UNICODE ? std::string(OPENING_TEXT) : convert_plain(FMT_UNICODE, format, OPENING_TEXT);
    // Bold ends inside the first word; italic ends inside a syllable of the second.
    std::string first_two = format == FMT_UNICODE ? std::string("வண") : convert_plain(FMT_UNICODE, format, "வண");
    // The bold run is bytes[0, c1), which relies on the converted first two letters being the
    // start of the converted opening text.
    std::size_t c1 = first_two.size();
    std::string up_to_second = format == FMT_UNICODE ? std::string("வணக்கம் ") : convert_plain(FMT_UNICODE, format, "வணக்கம் ");
    // The search starts where the second word begins. The italic run therefore spans the rest of
    // the first word, the space and the second word up to the cut, and the plain run holds the
    // rest.
    std::size_t c2 = syllable_split(format, bytes, up_to_second.size());
    // Five runs: English, bold Tamil, italic Tamil, plain Tamil, English. The three Tamil runs
    // only convert right when read together, which is what in_format and paragraph_text model.
    d.opening = {
        {"Report: ", ENGLISH_FONT, false, false, false},
        {stored(format, bytes.substr(0, c1)), font, true, false, true},
        {stored(format, bytes.substr(c1, c2 - c1)), font, false, true, true},
        {stored(format, bytes.substr(c2)), font, false, false, true},
        {" done.", ENGLISH_FONT, false, false, false},
    };
    d.cell_english = {{"Name", ENGLISH_FONT, true, false, false}};
    d.cell_tamil = tamil_paragraph(format, font, CELL_TEXT);
    d.with_note = tamil_paragraph(format, font, WITH_NOTE_TEXT);
    d.note = tamil_paragraph(format, font, NOTE_TEXT);
    return d;
}

// ---- writing the kinds --------------------------------------------------

inline std::string xml_escaped(std::string_view s) {
    // Escapes the four characters that matter in element text and double-quoted attributes; the
    // apostrophe and every other byte, UTF-8 sequences included, pass through unchanged.
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// One archive member; stored set writes it without compression, as make_odt needs for the mimetype
// entry.
struct Entry {
    std::string name;
    std::string data;
    bool stored = false;
};

// A zip archive of the entries, in order.
inline std::string make_zip(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is built in an in-memory source. zip_source_keep adds a reference so the buffer
    // outlives zip_close, which frees the archive, and its bytes can then be read back.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (z == nullptr) throw std::runtime_error("zip_open_from_source");
    for (const Entry& e : entries) {
        zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        zip_int64_t i = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (i < 0) throw std::runtime_error("zip_file_add " + e.name);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        // A fixed time for every entry, so the same entries give the same archive bytes from run
        // to run.
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), 1700000000, 0);
    }
    // libzip writes the entries when the archive is closed, so reading the buffer has to come
    // after this.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
    std::string out;
    zip_source_open(buffer);
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(buffer, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_source_close(buffer);
    // Drops the reference taken by zip_source_keep.
    zip_source_free(buffer);
    return out;
}

inline constexpr const char* W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

inline std::string docx_runs(const Paragraph& p) {
    std::string out;
    for (const Run& r : p) {
        // The same font goes into the ascii, hAnsi and cs attributes, so a reader finds it
        // whichever one it consults. xml:space preserve keeps spaces at run ends, as in "Report:
        // ".
        out += "<w:r><w:rPr><w:rFonts w:ascii=\"" + r.font + "\" w:hAnsi=\"" + r.font + "\" w:cs=\"" + r.font + "\"/>";
        if (r.bold) out += "<w:b/>";
        if (r.italic) out += "<w:i/>";
        out += "</w:rPr><w:t xml:space=\"preserve\">" + xml_escaped(r.text) + "</w:t></w:r>";
    }
    return out;
}

inline std::string make_docx(const Document& d) {
    const std::string ns = std::string("xmlns:w=\"") + W_NS +
                           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    std::string document = decl + "<w:document " + ns + "><w:body>";
    document += "<w:p>" + docx_runs(d.opening) + "</w:p>";
    document +=
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
        "<w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr>";
    for (const Paragraph* cell : {&d.cell_english, &d.cell_tamil}) {
        document += "<w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr><w:p>" + docx_runs(*cell) + "</w:p></w:tc>";
    }
    document += "</w:tr></w:tbl>";
    // The reference id 1 matches the w:footnote with id 1 in footnotes.xml; ids -1 and 0 there are
    // the separator notes.
    document += "<w:p>" + docx_runs(d.with_note) +
                "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r></w:p>";
    // rIdH is the id that word/_rels/document.xml.rels gives header1.xml.
    document +=
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "</w:sectPr></w:body></w:document>";
    std::string header = decl + "<w:hdr " + ns + "><w:p>" + docx_runs(d.header) + "</w:p></w:hdr>";
    std::string notes = decl + "<w:footnotes " + ns +
                        "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                        "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                        "</w:r></w:p></w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:rPr><w:vertAlign "
                        "w:val=\"superscript\"/></w:rPr><w:footnoteRef/></w:r>" +
                        docx_runs(d.note) + "</w:p></w:footnote></w:footnotes>";
    // Overrides give the main, header and footnote parts their content types; other .xml parts,
    // such as docProps/app.xml, fall back to the xml default.
    std::string types = decl +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
        "<Override PartName=\"/word/footnotes.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>"
        "</Types>";
    std::string rels = decl +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>";
    // Links the header and footnotes parts to the main document; rIdF is not referenced from
    // document.xml itself.
    std::string doc_rels = decl +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
        "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" Target=\"footnotes.xml\"/>"
        "</Relationships>";
    return make_zip({{"[Content_Types].xml", types},
                     {"_rels/.rels", rels},
                     {"word/document.xml", document},
                     {"word/_rels/document.xml.rels", doc_rels},
                     {"word/header1.xml", header},
                     {"word/footnotes.xml", notes},
                     {"docProps/app.xml", decl + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"/>"}});
}

// OpenDocument: one automatic text style per font and emphasis.
struct OdtStyles {
    // Style keys in first-seen order; the key at index i is the style named F(i+1).
    std::vector<std::string> keys;
    std::string name_of(const Run& r) {
        // Key is the font, then "|b" or "|", then "i" if italic: a bold upright run in Latha gives
        // "Latha|b", and a plain italic one gives "Latha|i".
        std::string key = r.font + (r.bold ? "|b" : "|") + (r.italic ? "i" : "");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // A repeated key returns its existing name, so runs with the same font and emphasis
            // share one style.
            if (keys[i] == key) return "F" + std::to_string(i + 1);
        }
        keys.push_back(key);
        return "F" + std::to_string(keys.size());
    }
    std::string declarations() const {
        std::string out;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The font is the text before the first '|'. Bold is the "|b" marker, and italic is a
            // final 'i', which only the italic flag adds, since a key otherwise ends in '|' or
            // 'b'.
            std::string font = keys[i].substr(0, keys[i].find('|'));
            out += "<style:style style:name=\"F" + std::to_string(i + 1) +
                   "\" style:family=\"text\"><style:text-properties style:font-name=\"" + font + "\"";
            if (keys[i].find("|b") != std::string::npos) out += " fo:font-weight=\"bold\"";
            if (keys[i].back() == 'i') out += " fo:font-style=\"italic\"";
            out += "/></style:style>";
        }
        return out;
    }
};

inline std::string odt_runs(const Paragraph& p, OdtStyles& styles) {
    std::string out;
    // Each run becomes its own span, naming a style that name_of adds to `styles` when new.
    // declarations must therefore be taken after every run of a part has been written.
    for (const Run& r : p) out += "<text:span text:style-name=\"" + styles.name_of(r) + "\">" + xml_escaped(r.text) + "</text:span>";
    return out;
}

inline std::string make_odt(const Document& d) {
    const std::string ns =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\"";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string faces = "<office:font-face-decls>";
    // Faces are declared for the English font and the document's Tamil font only, and the same
    // list goes into both content.xml and styles.xml.
    for (const std::string& f : {std::string(ENGLISH_FONT), d.font}) {
        faces += "<style:font-face style:name=\"" + f + "\" svg:font-family=\"'" + f + "'\"/>";
    }
    faces += "</office:font-face-decls>";

    // One style set serves the opening, the table and the footnote, all of which sit in
    // content.xml.
    OdtStyles body_styles;
    std::string body = "<text:p>" + odt_runs(d.opening, body_styles) + "</text:p>";
    body += "<table:table table:name=\"Table1\"><table:table-column table:number-columns-repeated=\"2\"/><table:table-row>";
    for (const Paragraph* cell : {&d.cell_english, &d.cell_tamil}) {
        body += "<table:table-cell office:value-type=\"string\"><text:p>" + odt_runs(*cell, body_styles) +
                "</text:p></table:table-cell>";
    }
    body += "</table:table-row></table:table>";
    body += "<text:p>" + odt_runs(d.with_note, body_styles) +
            "<text:note text:id=\"ftn1\" text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
            "<text:note-body><text:p>" + odt_runs(d.note, body_styles) + "</text:p></text:note-body></text:note></text:p>";
    // declarations() runs here, after every body run is written, so each style name used in body
    // is declared.
    std::string content = decl + "<office:document-content " + ns + ">" + faces + "<office:automatic-styles>" +
                          body_styles.declarations() + "</office:automatic-styles><office:body><office:text>" + body +
                          "</office:text></office:body></office:document-content>";

    // The header lives in styles.xml, whose automatic styles are separate from content.xml's, so
    // it gets its own set, numbered again from F1.
    OdtStyles header_styles;
    std::string header = "<text:p>" + odt_runs(d.header, header_styles) + "</text:p>";
    std::string styles = decl + "<office:document-styles " + ns + ">" + faces +
                         "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties "
                         "style:font-name=\"" + std::string(ENGLISH_FONT) + "\"/></style:default-style></office:styles>"
                         "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:header-style/>"
                         "</style:page-layout>" + header_styles.declarations() + "</office:automatic-styles>"
                         "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
                         "<style:header>" + header + "</style:header></style:master-page></office:master-styles>"
                         "</office:document-styles>";
    std::string manifest = decl +
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // mimetype comes first and uncompressed, as OpenDocument packages require.
    return make_zip({{"mimetype", "application/vnd.oasis.opendocument.text", true},
                     {"content.xml", content},
                     {"styles.xml", styles},
                     {"META-INF/manifest.xml", manifest}});
}

// RTF text: ASCII as it is, the other characters of 8-bit text as \'hh, Unicode as \uN.
inline std::string rtf_text(std::string_view utf8_text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (char32_t c : utf8_to_chars(utf8_text)) {
        std::optional<std::uint8_t> b = c >= 0xF000 ? std::nullopt : byte_of_char(c);
        // Printable ASCII is written literally, with a backslash put before backslash and the
        // braces.
        if (b && *b >= 0x20 && *b < 0x80) {
            if (*b == '\\' || *b == '{' || *b == '}') out.push_back('\\');
            out.push_back(static_cast<char>(*b));
        } else if (b) {
            out += "\\'";
            out.push_back(HEX[*b >> 4]);
            out.push_back(HEX[*b & 15]);
        } else {
            out += "\\u" + std::to_string(c > 32767 ? static_cast<long>(c) - 65536 : static_cast<long>(c)) + "?";
        }
    }
    return out;
}

inline std::string rtf_runs(const Paragraph& p, const Document& d) {
    std::string out;
    for (const Run& r : p) {
        // Font 1 is the Tamil font and font 0 the English one, by make_rtf's font table. A run
        // counts as Tamil when its font equals the document's, and the space ends the control
        // words before the text.
        out += std::string("{") + (r.font == d.font ? "\\f1" : "\\f0") + (r.bold ? "\\b" : "") + (r.italic ? "\\i" : "") + " " +
               rtf_text(r.text) + "}";
    }
    return out;
}

inline std::string make_rtf(const Document& d) {
    // ansicpg1252 sets the code page the \'hh bytes are read in, and deff0 makes the English font
    // the default.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman " + std::string(ENGLISH_FONT) +
                      ";}{\\f1\\fnil " + d.font + ";}}\n";
    out += "{\\header\\pard\\plain " + rtf_runs(d.header, d) + "\\par}\n";
    out += "\\pard\\plain " + rtf_runs(d.opening, d) + "\\par\n";
    // One table row of two cells whose right edges are at 4000 and 8000 twips; each cell paragraph
    // is marked \intbl and ended by \cell.
    out += "\\trowd\\cellx4000\\cellx8000\n\\pard\\intbl " + rtf_runs(d.cell_english, d) + "\\cell\\pard\\intbl " +
           rtf_runs(d.cell_tamil, d) + "\\cell\\row\n";
    // \chftn prints the footnote mark, once at the reference and once inside the \footnote group,
    // whose runs are the note's text.
    out += "\\pard\\plain " + rtf_runs(d.with_note, d) + "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn}" +
           rtf_runs(d.note, d) + "}\\par\n}";
    return out;
}

// HTML in Windows-1252 (a legacy page): characters outside it as references.
inline std::string html_text(std::string_view utf8_text) {
    std::string out;
    for (char32_t c : utf8_to_chars(utf8_text)) {
        // Characters that have a byte are written as that byte, which the page's windows-1252
        // charset reads back. Characters without one, and all from 0xF000 up, become decimal
        // references, such as &#3000; for character 3000.
        std::optional<std::uint8_t> b = byte_of_char(c);
        if (c >= 0xF000) b.reset();
        if (!b) {
            out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
        } else if (*b == '&') {
            out += "&amp;";
        } else if (*b == '<') {
            out += "&lt;";
        } else if (*b == '>') {
            out += "&gt;";
        } else {
            out.push_back(static_cast<char>(*b));
        }
    }
    return out;
}

// Each paragraph shows one way of naming a font: a style attribute, a
// <font face>, a class of the style sheet.
enum class HtmlFontWay { Style, Face, Class };

inline std::string html_runs(const Paragraph& p, const Document& d, HtmlFontWay way) {
    std::string out;
    for (const Run& r : p) {
        std::string open, close;
        // Comparing fonts only picks the class, "ta" or "en"; the other two ways write the font
        // name itself.
        bool tamil = r.font == d.font;
        switch (way) {
            case HtmlFontWay::Style: open = "<span style=\"font-family: '" + r.font + "', serif\">"; close = "</span>"; break;
            case HtmlFontWay::Face: open = "<font face=\"" + r.font + "\">"; close = "</font>"; break;
            case HtmlFontWay::Class: open = std::string("<span class=\"") + (tamil ? "ta" : "en") + "\">"; close = "</span>"; break;
        }
        // Emphasis tags open inside the font element, and each close is prepended so nesting stays
        // proper: bold italic gives <b><i>...</i></b> inside the span or font.
        if (r.bold) { open += "<b>"; close = "</b>" + close; }
        if (r.italic) { open += "<i>"; close = "</i>" + close; }
        out += open + html_text(r.text) + close;
    }
    return out;
}

inline std::string make_html(const Document& d) {
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>Fixture</title>\n<style>\n"
                      "p { margin: 0 }\n.ta { font-family: \"" + d.font + "\"; }\n.en { font-family: \"" +
                      std::string(ENGLISH_FONT) + "\"; }\n</style></head>\n<body>\n";
    // The header and the note name fonts with <font face>, the opening with a style attribute, and
    // the table and footnoted paragraph with the classes of the style sheet above.
    out += "<p>" + html_runs(d.header, d, HtmlFontWay::Face) + "</p>\n";
    out += "<p>" + html_runs(d.opening, d, HtmlFontWay::Style) + "</p>\n";
    out += "<table><tr><td>" + html_runs(d.cell_english, d, HtmlFontWay::Class) + "</td><td>" +
           html_runs(d.cell_tamil, d, HtmlFontWay::Class) + "</td></tr></table>\n";
    // The footnote is a superscript mark here, with its text as a plain paragraph after it.
    out += "<p>" + html_runs(d.with_note, d, HtmlFontWay::Class) + "<sup>1</sup></p>\n";
    out += "<p>" + html_runs(d.note, d, HtmlFontWay::Face) + "</p>\n</body></html>\n";
    return out;
}

inline std::string make(DocumentKind kind, const Document& d) {
    switch (kind) {
        case DocumentKind::Docx: return make_docx(d);
        case DocumentKind::Odt: return make_odt(d);
        case DocumentKind::Rtf: return make_rtf(d);
        case DocumentKind::Html: return make_html(d);
        case DocumentKind::Text: break;
    }
    // Plain text has no document form, so asking for one throws; KINDS leaves Text out.
    throw std::logic_error("no fixture for plain text");
}

inline const char* extension(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Docx: return ".docx";
        case DocumentKind::Odt: return ".odt";
        case DocumentKind::Rtf: return ".rtf";
        case DocumentKind::Html: return ".html";
        case DocumentKind::Text: break;
    }
    // Text falls through to .txt.
    return ".txt";
}

inline constexpr DocumentKind KINDS[] = {DocumentKind::Docx, DocumentKind::Odt, DocumentKind::Rtf, DocumentKind::Html};

// The text of a paragraph in another format, as converting its plain text gives it.
inline std::string paragraph_text(const Paragraph& p, FormatCode from, FormatCode to) {
    std::string out, tamil;
    // Converts the Tamil gathered so far as one text and empties it; it does nothing when none is
    // waiting.
    auto flush = [&] {
        if (tamil.empty()) return;
        std::string bytes;
        if (from == FMT_UNICODE) {
            bytes = tamil;
        } else {
            // Legacy text is turned back into its bytes; byte_of_char is dereferenced unchecked,
            // so every character must have a byte.
            for (char32_t c : utf8_to_chars(tamil)) bytes.push_back(static_cast<char>(*byte_of_char(c)));
        }
        // When from and to are the same, the gathered text is kept as it is; otherwise the result
        // is stored the way a run in `to` holds it.
        out += to == from ? tamil : stored(to, convert_plain(from, to, bytes));
        tamil.clear();
    };
    // Only English runs end a Tamil stretch, so adjacent Tamil runs, such as the opening's three
    // split runs, convert together and the split syllable comes out whole.
    for (const Run& r : p) {
        if (r.tamil) {
            tamil += r.text;
        } else {
            flush();
            out += r.text;
        }
    }
    flush();
    return out;
}

// The paragraph with its Tamil text converted as plain text, each stretch
// of Tamil runs becoming one run.
inline Paragraph in_format(const Paragraph& p, FormatCode from, FormatCode to) {
    Paragraph out;
    for (const Run& r : p) {
        // A Tamil run that follows a Tamil run is appended to it and takes the first run's font
        // and emphasis: the opening's three Tamil runs become one bold run between the two English
        // ones.
        if (r.tamil && !out.empty() && out.back().tamil) {
            out.back().text += r.text;
        } else {
            out.push_back(r);
        }
    }
    for (Run& r : out) {
        // Each merged run is converted on its own through paragraph_text.
        if (r.tamil) r.text = paragraph_text({r}, from, to);
    }
    return out;
}

}  // namespace kaviron::fixtures
