// The Mylai re-encoder on any glyph-font bytes: the whole converter contract.
#include "fuzz_checks.h"
#include "writers/mylai.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto converter = KAVIRON_FUZZ_CONVERTER(reencode_mylai, MylaiState);
    fuzzing::check_converter(converter, ByteSpan(data, size));
    return 0;
}
