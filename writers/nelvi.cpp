// Letter code to Nelvi romanized Tamil.
//
// Letter codes 'A'..'Z', 'a'..'z' and the sign codes 0xA0..0xB8 become
// tokens; every other byte is copied.  On top of the shared tables Nelvi
// looks at the word around a code: a nasal before its own stop is "n", the
// alveolar na is "Nn" at the start of a word, "n_" before a stop with the
// pulli and "n" elsewhere, ca and the dental na have word-initial forms, and
// e + lla + a is written "au".  Flags carried: Tamil mode, inside a command,
// the hard flag, the start of a word, and the last bytes written (held back
// for the au rule).
#include "writers/nelvi.h"

namespace kaviron {
namespace {

inline constexpr romanized::Scheme NELVI = {
    .word_rules = true,
    .tamil_on = "\\tamil ",
    .roman_on = "\\roman ",
};
inline constexpr auto NELVI_TABLES = romanized::build_tables<true>(NELVI);

}  // namespace

Progress write_nelvi(NelviState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    return romanized::write_romanized<true, NELVI_TABLES>(state, in, out, last);
}

std::size_t finish(NelviState& state, MutableByteSpan out) noexcept {
    return romanized::finish_romanized(state, out);
}

std::size_t write_nelvi(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(NelviState{}, in, out,
                         [](NelviState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_nelvi(s, i, o, l); },
                         [](NelviState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
