/*
 * Turns the bytes of one XML part into a pugixml tree and back again. The constructor detects a
 * UTF-16 byte order mark and converts the part to UTF-8, or notes and skips a UTF-8 one. It then
 * runs check_xml_safety over the bytes, parses them in place inside bytes_, and walks the tree to
 * cap its nesting. save writes the tree back in the encoding it came in, with the byte order mark
 * it had, and prefix_of reads namespace bindings from the root element.
 */
#include "documents/xml_part.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "documents/document_error.h"

namespace kaviron {
namespace {

std::string where(std::string_view name, std::size_t offset) {
    return "in '" + std::string(name) + "' at byte " + std::to_string(offset);
}

bool starts_with_at(std::string_view s, std::size_t i, std::string_view what) {
    return s.compare(i, what.size(), what) == 0;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Unpaired surrogates become U+FFFD; the parser then sees well-formed UTF-8.
std::string utf16_to_utf8(std::string_view bytes, bool little_endian) {
    std::string out;
    auto unit = [&](std::size_t k) -> char32_t {
        auto b0 = static_cast<unsigned char>(bytes[k]), b1 = static_cast<unsigned char>(bytes[k + 1]);
        // Little-endian puts the first byte low: bytes 95 0B give U+0B95, and read big-endian they
        // would give U+950B.
        return little_endian ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
    };
    // Encodes one code point as UTF-8 in one to four bytes, chosen by range; U+0B95 (Tamil ka)
    // becomes E0 AE 95.
    auto put = [&](char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    // Reads two bytes per code unit, so a last odd byte is not read.
    for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
        char32_t c = unit(k);
        // A high surrogate joins the next unit only when a whole unit follows and that unit is a
        // low surrogate; D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (c >= 0xD800 && c < 0xDC00 && k + 3 < bytes.size()) {
            char32_t low = unit(k + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                put(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                k += 2;
                continue;
            }
        }
        put(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
    return out;
}

// Collects, chunk by chunk, what pugixml's save writes into one string.
class StringWriter : public pugi::xml_writer {
public:
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

void check_xml_safety(std::string_view s, std::string_view name) {
    // Two-byte encodings are checked after conversion by the caller; this
    // scan reads the ASCII-compatible ones.
    std::size_t i = 0;
    // An unterminated comment, CDATA section or processing instruction sends i to the end, which
    // ends the scan.
    auto skip_to = [&](std::string_view end) {
        std::size_t at = s.find(end, i);
        i = at == std::string_view::npos ? s.size() : at + end.size();
    };
    // Only '<' and '&' matter; the bytes between them are skipped a block at a time.
    const char* base = s.data();
    // These hold the last found positions of the next '<' and '&'. Each is searched for again only
    // once the scan has passed it, so no stretch is searched twice for the same character.
    const char* next_lt = nullptr;
    const char* next_amp = nullptr;
    auto next_special = [&]() -> std::size_t {
        const char* from = base + i;
        const char* end = base + s.size();
        if (next_lt < from) next_lt = static_cast<const char*>(std::memchr(from, '<', static_cast<std::size_t>(end - from)));
        if (next_lt == nullptr) next_lt = end;
        if (next_amp < from) next_amp = static_cast<const char*>(std::memchr(from, '&', static_cast<std::size_t>(end - from)));
        if (next_amp == nullptr) next_amp = end;
        return static_cast<std::size_t>(std::min(next_lt, next_amp) - base);
    };
    while (i < s.size()) {
        i = next_special();
        if (i >= s.size()) break;
        char c = s[i];
        if (c == '<') {
            // Most tags are elements: only "<!" and "<?" need a closer look.
            const char next = i + 1 < s.size() ? s[i + 1] : '\0';
            // Start and end tags move on by one byte only, so an '&' in their attribute values is
            // still checked.
            if (next != '!' && next != '?') {
                ++i;
            } else if (starts_with_at(s, i, "<!--")) {
                i += 4;
                skip_to("-->");
            } else if (starts_with_at(s, i, "<![CDATA[")) {
                i += 9;
                skip_to("]]>");
            } else if (starts_with_at(s, i, "<?")) {
                i += 2;
                skip_to("?>");
            } else if (starts_with_at(s, i, "<!")) {
                throw DocumentError("DOCTYPE or entity declaration " + where(name, i) +
                                    " (documents of this kind have none; it is not read)");
            } else {
                ++i;
            }
        } else if (c == '&') {
            std::size_t j = i + 1;
            bool ok = false;
            // A numeric reference needs at least one digit and a closing ';': "&#2965;" and
            // "&#xB95;" pass, while "&#;" and "&#65 " do not.
            if (j < s.size() && s[j] == '#') {
                ++j;
                bool hex = j < s.size() && s[j] == 'x';
                if (hex) ++j;
                std::size_t digits = j;
                while (j < s.size() && (hex ? is_hex(s[j]) : (s[j] >= '0' && s[j] <= '9'))) ++j;
                ok = j > digits && j < s.size() && s[j] == ';';
            } else {
                // A named reference passes only as one of the five predefined names, so "&nbsp;"
                // is refused.
                for (std::string_view e : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
                    if (starts_with_at(s, j, e)) ok = true;
                }
            }
            if (!ok) {
                std::size_t end = s.find_first_of("; <", i);
                // Quotes the reference up to and including its ';', space or '<', at most 24
                // bytes, or 12 bytes when none follows; in "&nbsp; x" the quoted part is "&nbsp;".
                std::string ref(s.substr(i, std::min<std::size_t>(end == std::string_view::npos ? 12 : end - i + 1, 24)));
                throw DocumentError("undefined entity reference '" + ref + "' " + where(name, i) +
                                    " (only the predefined ones are read)");
            }
            // For a numeric reference j sits on its ';', so the scan resumes after it. For a named
            // one the scan resumes two bytes on, and the rest of the name holds no '<' or '&'.
            i = j + 1;
        } else {
            ++i;
        }
    }
}

XmlPart::XmlPart(std::string bytes, std::string name) : bytes_(std::move(bytes)), name_(std::move(name)) {
    std::size_t start = 0;
    auto u8 = [](char c) { return static_cast<unsigned char>(c); };
    if (bytes_.size() >= 2 && ((u8(bytes_[0]) == 0xFF && u8(bytes_[1]) == 0xFE) || (u8(bytes_[0]) == 0xFE && u8(bytes_[1]) == 0xFF))) {
        // UTF-16: converted first, so the safety scan and the parser read UTF-8.
        encoding_ = u8(bytes_[0]) == 0xFF ? pugi::encoding_utf16_le : pugi::encoding_utf16_be;
        // The byte order mark is dropped by the conversion; encoding_ remembers it for save.
        bytes_ = utf16_to_utf8(std::string_view(bytes_).substr(2), encoding_ == pugi::encoding_utf16_le);
    } else if (bytes_.size() >= 3 && u8(bytes_[0]) == 0xEF && u8(bytes_[1]) == 0xBB && u8(bytes_[2]) == 0xBF) {
        bom_ = true;
        start = 3;
    }
    // Offsets in the errors count from after a UTF-8 byte order mark, and for a UTF-16 part they
    // count in the converted UTF-8.
    check_xml_safety(std::string_view(bytes_).substr(start), name_);
    // Whitespace-only text, the declaration, comments and processing instructions are kept as
    // nodes, so save writes them back.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                             pugi::parse_comments | pugi::parse_pi;
    pugi::xml_parse_result r =
        doc_.load_buffer_inplace(bytes_.data() + start, bytes_.size() - start, options, pugi::encoding_utf8);
    if (!r) {
        throw DocumentError("invalid XML " + where(name_, static_cast<std::size_t>(r.offset)) + ": " +
                            r.description());
    }
    // A part holding only a declaration, comments or whitespace has no element and is refused.
    if (!doc_.document_element()) throw DocumentError("no XML element in '" + name_ + "'");
    // The readers walk the tree recursively; documents never nest this deep.
    // Walked in document order by the nodes' own links, depth counted.
    const pugi::xml_node root = doc_.document_element();
    pugi::xml_node node = root;
    std::size_t depth = 1;
    // Visits the elements in pre-order without recursion. The root is depth 1, so reaching an
    // element at depth 2001 throws.
    while (node) {
        if (depth > MAX_XML_DEPTH) {
            throw DocumentError("XML nested deeper than " + std::to_string(MAX_XML_DEPTH) + " elements in '" + name_ + "'");
        }
        pugi::xml_node child = node.first_child();
        while (child && child.type() != pugi::node_element) child = child.next_sibling();
        if (child) {
            node = child;
            ++depth;
            continue;
        }
        // Up to the nearest element with an element after it.
        while (node != root) {
            pugi::xml_node next = node.next_sibling();
            while (next && next.type() != pugi::node_element) next = next.next_sibling();
            if (next) break;
            node = node.parent();
            --depth;
        }
        // Being back at the root means every element has been visited.
        if (node == root) break;
        node = node.next_sibling();
        while (node.type() != pugi::node_element) node = node.next_sibling();
    }
}

std::string XmlPart::save() const {
    StringWriter w;
    // Converted text is mostly longer (Tamil letters take three bytes in
    // UTF-8); room made once saves copying a large part again and again.
    w.text.reserve(2 * bytes_.size() + 4096);
    // No indentation is added, and pugixml writes no declaration of its own, because the parsed
    // declaration is already a node of the tree.
    unsigned flags = pugi::format_raw | pugi::format_no_declaration;
    // A UTF-16 part always gets its byte order mark back; a UTF-8 part gets one only if it had
    // one.
    if (bom_ || encoding_ != pugi::encoding_utf8) flags |= pugi::format_write_bom;
    doc_.save(w, "", flags, encoding_);
    return std::move(w.text);
}

// Takes the first xmlns: attribute of the root, in attribute order, whose value is any of the
// uris, and returns the name after "xmlns:". A plain xmlns default binding is not looked at.
std::string XmlPart::prefix_of(std::initializer_list<std::string_view> uris, std::string_view fallback) const {
    for (pugi::xml_attribute a : root().attributes()) {
        std::string_view n = a.name();
        if (n.rfind("xmlns:", 0) != 0) continue;
        for (std::string_view u : uris) {
            if (a.value() == u) return std::string(n.substr(6));
        }
    }
    return std::string(fallback);
}

}  // namespace kaviron
