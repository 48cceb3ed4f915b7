/*
 * Decides a file's document kind from its name and content. sniff identifies content by its
 * leading bytes, opening data that starts with "PK" as a zip to look for word/document.xml or an
 * OpenDocument mimetype entry. document_kind reconciles that result with the extension from
 * kind_from_extension, returning a kind or throwing DocumentError worded by describe.
 * may_be_document is the cheap head-only test used before a file is read whole.
 */
#include "documents/document_kind.h"

#include <algorithm>
#include <cctype>

#include "documents/document_error.h"
#include "documents/zip_package.h"

namespace kaviron {
namespace {

constexpr std::string_view ODF_TEXT_MIMETYPE = "application/vnd.oasis.opendocument.text";
constexpr std::string_view COMPOUND_FILE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Skips a fixed three-byte prefix, then spaces, tabs and line breaks, so that markup after them
// still counts.
std::string_view skip_bom_and_blanks(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    while (!s.empty() && (s[0] == ' ' || s[0] == '\t' || s[0] == '\r' || s[0] == '\n')) s.remove_prefix(1);
    return s;
}

bool looks_like_html(std::string_view s) {
    s = skip_bom_and_blanks(s);
    if (s.empty() || s[0] != '<') return false;
    // Only the first 2048 bytes after the blanks are searched, case-insensitively, so "<!DOCTYPE
    // HTML>" matches.
    std::string head = lower(s.substr(0, 2048));
    // A leading "<" is not enough: markup without one of these marks stays text.
    for (std::string_view mark : {"<!doctype html", "<html", "<head", "<body"}) {
        if (head.find(mark) != std::string::npos) return true;
    }
    return false;
}

enum class Sniffed { Text, Docx, Odt, Rtf, Html, OtherZip, OtherOdf, Encrypted, BinaryWord, DamagedZip };

struct SniffResult {
    Sniffed what = Sniffed::Text;
    std::string detail;  // the mimetype of another OpenDocument, or why a zip cannot be read
};

SniffResult sniff(std::string_view bytes) {
    // Data starting with "PK" is opened as a zip; a failure to read it is caught below.
    if (bytes.substr(0, 2) == "PK") {
        try {
            ZipPackage zip(bytes);
            // A Word package is known by word/document.xml alone, before any mimetype entry is
            // looked at.
            if (zip.find("word/document.xml")) return {Sniffed::Docx, {}};
            // The mimetype entry is read only when it is under 256 bytes; a larger one leaves the
            // file a zip that is no document.
            if (std::optional<std::size_t> m = zip.find("mimetype"); m && zip.entries()[*m].size < 256) {
                std::string type = zip.read(*m);
                if (type == ODF_TEXT_MIMETYPE || type == std::string(ODF_TEXT_MIMETYPE) + "-template") {
                    return {Sniffed::Odt, {}};
                }
                return {Sniffed::OtherOdf, type};
            }
            return {Sniffed::OtherZip, {}};
        } catch (const DocumentError& e) {
            // An error whose message mentions encryption marks the file encrypted; any other error
            // becomes DamagedZip, with the message as detail.
            if (std::string_view(e.what()).find("encrypted") != std::string_view::npos) return {Sniffed::Encrypted, {}};
            return {Sniffed::DamagedZip, e.what()};
        }
    }
    if (bytes.substr(0, COMPOUND_FILE.size()) == COMPOUND_FILE) {
        // Office keeps an encrypted document in a compound file with this stream.
        constexpr char16_t stream[] = u"EncryptedPackage";
        // The stream name is searched for in 16-bit little-endian form: each ASCII byte followed
        // by a zero byte.
        std::string name;
        for (char16_t c : std::u16string_view(stream)) {
            name.push_back(static_cast<char>(c));
            name.push_back('\0');
        }
        if (bytes.find(name) != std::string_view::npos) return {Sniffed::Encrypted, {}};
        return {Sniffed::BinaryWord, {}};
    }
    if (bytes.substr(0, 5) == "{\\rtf") return {Sniffed::Rtf, {}};
    if (looks_like_html(bytes)) return {Sniffed::Html, {}};
    return {Sniffed::Text, {}};
}

std::string describe(const SniffResult& s) {
    switch (s.what) {
        case Sniffed::Text: return "plain text";
        case Sniffed::Docx: return "a Word document";
        case Sniffed::Odt: return "an OpenDocument text";
        case Sniffed::Rtf: return "an RTF document";
        case Sniffed::Html: return "an HTML document";
        case Sniffed::OtherZip: return "a zip archive that is no document";
        case Sniffed::OtherOdf: return "an OpenDocument of another kind (" + s.detail + ")";
        case Sniffed::Encrypted: return "an encrypted document";
        case Sniffed::BinaryWord: return "an old binary Word document (.doc)";
        case Sniffed::DamagedZip: return "a damaged zip archive";
    }
    return "unknown";
}

std::optional<DocumentKind> kind_of(Sniffed s) {
    switch (s) {
        case Sniffed::Docx: return DocumentKind::Docx;
        case Sniffed::Odt: return DocumentKind::Odt;
        case Sniffed::Rtf: return DocumentKind::Rtf;
        case Sniffed::Html: return DocumentKind::Html;
        default: return std::nullopt;
    }
}

}  // namespace

std::string_view kind_description(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Text: return "plain text";
        case DocumentKind::Docx: return "Word document";
        case DocumentKind::Odt: return "OpenDocument text";
        case DocumentKind::Rtf: return "RTF document";
        case DocumentKind::Html: return "HTML document";
    }
    return "document";
}

std::optional<DocumentKind> kind_from_extension(std::string_view name) {
    // Only the last path component counts, with "/" or "\" as separators. A name that starts with
    // a dot, such as ".rtf", has no extension.
    std::size_t slash = name.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    // The comparison ignores case, so "Report.DOCX" names a Word document.
    std::string ext = lower(base.substr(dot + 1));
    if (ext == "docx") return DocumentKind::Docx;
    if (ext == "odt") return DocumentKind::Odt;
    if (ext == "rtf") return DocumentKind::Rtf;
    if (ext == "html" || ext == "htm" || ext == "xhtml") return DocumentKind::Html;
    if (ext == "txt") return DocumentKind::Text;
    return std::nullopt;
}

// The same tests as sniff, but without opening the zip: any head that starts with "PK" may be a
// document.
bool may_be_document(std::string_view head) {
    return head.substr(0, 2) == "PK" || head.substr(0, COMPOUND_FILE.size()) == COMPOUND_FILE ||
           head.substr(0, 5) == "{\\rtf" || looks_like_html(head);
}

DocumentKind document_kind(std::string_view name, std::string_view bytes) {
    std::optional<DocumentKind> by_name = kind_from_extension(name);
    // A .txt name wins over any content.
    if (by_name == DocumentKind::Text) return DocumentKind::Text;
    SniffResult s = sniff(bytes);
    std::optional<DocumentKind> by_content = kind_of(s.what);
    if (!by_name) {
        // No document extension: the content decides, and anything that is
        // no document of ours stays plain text, as it always was.
        if (s.what == Sniffed::Encrypted) throw DocumentError("the document is encrypted");
        // Zips that are no document, damaged zips and binary Word files all stay plain text here.
        return by_content.value_or(DocumentKind::Text);
    }
    if (by_content == by_name) return *by_name;
    // Any text may be a page: markup is not required to come first.
    if (by_name == DocumentKind::Html && s.what == Sniffed::Text) return DocumentKind::Html;
    // Any other mismatch, for example report.odt holding a Word package, gives "the name says
    // OpenDocument text but the content is a Word document".
    switch (s.what) {
        case Sniffed::Encrypted: throw DocumentError("the document is encrypted");
        case Sniffed::DamagedZip: throw DocumentError(s.detail);
        default: break;
    }
    throw DocumentError("the name says " + std::string(kind_description(*by_name)) + " but the content is " + describe(s));
}

}  // namespace kaviron
