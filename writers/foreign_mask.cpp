// Letter code to letter code: every foreign character becomes "?".
//
// Foreign characters sit in roman passages (0xB4 .. 0xB3) as UTF-8, with
// FOREIGN_B3 for the byte 0xB3 (core/letter_code.h).  In front of the
// glyph-font writer, and so of the Mylai, typewriter and C-DAC targets, this
// pass replaces each of them by "?" (or drops it, when asked) and counts
// them, with the character and line of the first, so the program can warn
// once.  Every other byte, and
// every byte in Tamil mode, passes unchanged: plain bytes 0x80 and above that
// form no UTF-8 sequence are the source's own and stay as they are.  A
// character cut by the end of a piece waits (up to three bytes) for the next.
#include "writers/foreign_mask.h"

#include "core/letter_code.h"
#include "core/utf8.h"

namespace kaviron {

Progress mask_foreign(ForeignMaskState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t i = 0;
    std::size_t w = 0;
    while (i < n && w < out.size()) {
        std::uint8_t c = p[i];
        if (c == '\n') ++s.lost.line;
        if (c == TAMIL_ON) s.roman = false;
        else if (c == ROMAN_ON) s.roman = true;
        else if (s.roman && c >= 0xC2) {
            int len = utf8::well_formed_length(p + i, n - i, true);
            if (len < 0 && !last) break;
            if (len > 0) {
                s.lost.lose(utf8::decode(p + i, len));
                if (!s.lost.drop) out[w++] = '?';
                i += static_cast<std::size_t>(len);
                continue;
            }
        }
        out[w++] = c;
        ++i;
    }
    return {i, w};
}

std::size_t finish(ForeignMaskState&, MutableByteSpan) noexcept { return 0; }

std::size_t mask_foreign(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(ForeignMaskState{}, in, out,
                         [](ForeignMaskState& s, ByteSpan i, MutableByteSpan o, bool l) { return mask_foreign(s, i, o, l); },
                         [](ForeignMaskState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
