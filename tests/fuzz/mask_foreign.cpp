// mask_foreign on any bytes: the whole converter contract, as it stands in
// front of the glyph-font writer and as it stands before the typewriter's,
// which also turns the letters and signs that font lacks into "?".
#include "fuzz_checks.h"
#include "writers/foreign_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto converter = KAVIRON_FUZZ_CONVERTER(mask_foreign, ForeignMaskState);
    static const auto for_typewriter = fuzzing::Converter{
        "mask_foreign for the typewriter", foreign_mask_for(FMT_TYPEWRITER),
        [](ForeignMaskState& s, ByteSpan i, MutableByteSpan o, bool l) { return mask_foreign(s, i, o, l); },
        [](ForeignMaskState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return mask_foreign(i, o, FMT_TYPEWRITER); }, &mask_foreign_max_output};
    fuzzing::check_converter(converter, ByteSpan(data, size));
    fuzzing::check_converter(for_typewriter, ByteSpan(data, size));
    return 0;
}
