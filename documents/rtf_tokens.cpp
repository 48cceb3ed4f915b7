/*
 * Splits an RTF file into tokens in one left-to-right pass, each with its byte range, so a caller
 * can rewrite bytes in place. A depth counter enforces the nesting limit and balanced braces, and
 * scanning stops once the outermost group closes. Every malformed construct throws DocumentError
 * through fail, which appends the byte offset. shown keeps quoted input bytes printable.
 */
#include "documents/rtf_tokens.h"

#include <cctype>

#include "documents/document_error.h"

namespace kaviron {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Value of one hex digit, or -1 for any other character, which the \'hh branch rejects.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Input bytes quoted in a message: printable ASCII as it is, anything else
// as \xHH, so that a line end or a control byte cannot break the one-line
// message.
std::string shown(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
    }
    return out;
}

// Every tokenizer error goes through here, so each message ends with its offset, e.g. "truncated
// RTF escape \' at byte 17".
[[noreturn]] void fail(const std::string& what, std::size_t at) {
    throw DocumentError(what + " at byte " + std::to_string(at));
}

}  // namespace

// Apart from the \par made for a backslash before a line end, each token's word views `s`, so `s`
// must outlive the returned tokens.
std::vector<RtfToken> tokenize_rtf(std::string_view s, std::size_t max_depth) {
    if (s.substr(0, 5) != "{\\rtf") throw DocumentError("not an RTF document (it does not begin with \"{\\rtf\")");
    std::vector<RtfToken> tokens;
    tokens.reserve(s.size() / 8);  // a token every eight bytes or so in documents of text
    std::size_t depth = 0;
    std::size_t i = 0;
    using Kind = RtfToken::Kind;
    while (i < s.size()) {
        char c = s[i];
        if (c == '{') {
            // Depth is raised before the token is stored, so with max_depth 2 the third nested '{'
            // fails.
            if (++depth > max_depth) fail("RTF groups nested deeper than " + std::to_string(max_depth), i);
            tokens.push_back({Kind::GroupStart, i, i + 1, s.substr(i, 1)});
            ++i;
        } else if (c == '}') {
            if (depth == 0) fail("unbalanced RTF groups: a '}' closes no group", i);
            tokens.push_back({Kind::GroupEnd, i, i + 1, s.substr(i, 1)});
            ++i;
            // Bytes after this brace are never scanned, so trailing junk cannot raise an error.
            if (--depth == 0) {
                // The document ends with its outermost group; what follows
                // (NULs, blanks, a second copy) is not part of it.
                break;
            }
        } else if (c == '\r' || c == '\n') {
            tokens.push_back({Kind::LineEnd, i, i + 1, s.substr(i, 1)});
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= s.size()) fail("truncated RTF control word", i);
            char d = s[i + 1];
            if (is_letter(d)) {
                std::size_t k = i + 1;
                while (k < s.size() && is_letter(s[k]) && k - i <= 32) ++k;
                if (k - i > 32) fail("RTF control word longer than 32 letters", i);
                RtfToken t{Kind::Word, i, k, s.substr(i + 1, k - i - 1)};
                // A '-' is a sign only when a digit follows; in "\li-x" the '-' is left to the
                // text that comes after.
                bool negative = k < s.size() && s[k] == '-' && k + 1 < s.size() && is_digit(s[k + 1]);
                if (negative) ++k;
                if (k < s.size() && is_digit(s[k])) {
                    std::int64_t v = 0;
                    std::size_t digits = 0;
                    while (k < s.size() && is_digit(s[k])) {
                        // At most ten digits keeps v below 10^10, so the int64 cannot overflow;
                        // larger values are clamped, e.g. \fs9999999999 gives 2147483647.
                        if (++digits > 10) fail("RTF parameter too long", i);
                        v = v * 10 + (s[k] - '0');
                        ++k;
                    }
                    if (v > INT32_MAX) v = INT32_MAX;
                    t.has_param = true;
                    t.param = static_cast<std::int32_t>(negative ? -v : v);
                }
                // Only one blank is taken, and it lies inside [begin, end), so replacing a token
                // replaces its delimiter too.
                if (k < s.size() && s[k] == ' ') ++k;  // the delimiter
                t.end = k;
                // The N bytes of \binN are skipped unread, so braces or backslashes inside binary
                // data leave depth alone; a negative N or one running past the end fails.
                if (t.word == "bin" && t.has_param) {
                    if (t.param < 0 || static_cast<std::size_t>(t.param) > s.size() - k) {
                        fail("truncated RTF binary data (\\bin" + std::to_string(t.param) + ")", i);
                    }
                    t.kind = Kind::Binary;
                    t.end = k + static_cast<std::size_t>(t.param);
                }
                tokens.push_back(t);
                i = t.end;
            } else if (d == '\'') {
                if (i + 4 > s.size()) fail("truncated RTF escape \\'", i);
                int hi = hex_value(s[i + 2]), lo = hex_value(s[i + 3]);
                if (hi < 0 || lo < 0) fail("bad RTF escape \\'" + shown(s.substr(i + 2, 2)), i);
                RtfToken t{Kind::Hex, i, i + 4, s.substr(i, 4)};
                t.has_param = true;
                // For example \'e9 gives 14 * 16 + 9 = 233.
                t.param = hi * 16 + lo;
                tokens.push_back(t);
                i += 4;
            } else if (d == '\r' || d == '\n') {
                // "\" before a line end is a paragraph mark.
                tokens.push_back({Kind::Word, i, i + 2, "par"});
                i += 2;
            } else {
                // Any other character after a backslash, such as \{ or \~, makes a two-byte Symbol
                // whose word is that character.
                tokens.push_back({Kind::Symbol, i, i + 2, s.substr(i + 1, 1)});
                i += 2;
            }
        } else {
            std::size_t k = i;
            while (k < s.size() && s[k] != '\\' && s[k] != '{' && s[k] != '}' && s[k] != '\r' && s[k] != '\n') ++k;
            tokens.push_back({Kind::Text, i, k, s.substr(i, k - i)});
            i = k;
        }
    }
    // Reached only when the input ran out before the outermost group closed.
    if (depth != 0) {
        throw DocumentError("unbalanced RTF groups: " + std::to_string(depth) + " group" + (depth == 1 ? "" : "s") +
                            " not closed at the end of the file (truncated?)");
    }
    return tokens;
}

}  // namespace kaviron
