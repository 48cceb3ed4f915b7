// mask_foreign on any bytes: the whole converter contract.
#include "fuzz_checks.h"
#include "writers/foreign_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto converter = KAVIRON_FUZZ_CONVERTER(mask_foreign, ForeignMaskState);
    fuzzing::check_converter(converter, ByteSpan(data, size));
    return 0;
}
