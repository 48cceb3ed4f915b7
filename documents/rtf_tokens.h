#pragma once
// A small RTF tokenizer: groups, control words with their parameters,
// control symbols, hexadecimal bytes (\'hh), binary data (\binN) and plain
// text, each with its place in the file, so a document can be changed in
// place.  It checks what every reader of RTF relies on: the file begins
// with "{\rtf", every group closes, nothing breaks off in the middle.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kaviron {

struct RtfToken {
    enum class Kind {
        GroupStart,  // {
        GroupEnd,    // }
        Word,        // \word or \wordN (the delimiting blank belongs to the token)
        Symbol,      // \ and one character that is no letter (\~ \- \_ \* \\ \{ \} ...)
        Hex,         // \'hh
        Binary,      // \binN and its N bytes
        Text,        // bytes that stand for themselves (no line ends)
        LineEnd,     // CR or LF, which RTF ignores
    };
    Kind kind;
    std::size_t begin, end;  // byte range in the file
    std::string_view word;   // a control word's name, a symbol's character, or the text
    bool has_param = false;
    std::int32_t param = 0;  // a control word's parameter; a \'hh byte
};

// Throws DocumentError naming the byte offset of the fault: a file that
// does not begin with "{\rtf", unbalanced groups, a truncated escape or
// binary block, groups nested deeper than `max_depth`.
std::vector<RtfToken> tokenize_rtf(std::string_view rtf, std::size_t max_depth = 10000);

}  // namespace kaviron
