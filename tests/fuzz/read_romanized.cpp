// read_romanized on any bytes: the whole converter contract.
#include "fuzz_checks.h"
#include "readers/romanized.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto converter = KAVIRON_FUZZ_CONVERTER(read_romanized, RomanizedState);
    fuzzing::check_converter(converter, ByteSpan(data, size));
    return 0;
}
