// Letter code to Madurai romanized Tamil.
//
// Letter codes 'A'..'Z', 'a'..'z' and the sign codes 0xA0..0xB8 become
// tokens; every other byte is copied.  Each code is written by its table
// token alone, chosen only by the hard flag: no word-position rules, and
// the alveolar na is always "n".  Flags carried: Tamil mode, inside a
// command, the hard flag.
#include "writers/madurai.h"

namespace kaviron {
namespace {

inline constexpr romanized::Scheme MADURAI = {
    .word_rules = false,
    .tamil_on = "\\bt ",
    .roman_on = "\\et ",
};
inline constexpr auto MADURAI_TABLES = romanized::build_tables<false>(MADURAI);

}  // namespace

Progress write_madurai(MaduraiState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    return romanized::write_romanized<false, MADURAI_TABLES>(state, in, out, last);
}

std::size_t finish(MaduraiState& state, MutableByteSpan out) noexcept {
    return romanized::finish_romanized(state, out);
}

std::size_t write_madurai(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(
        MaduraiState{}, in, out,
        [](MaduraiState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_madurai(s, i, o, l); },
        [](MaduraiState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
