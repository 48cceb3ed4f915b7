// read_unicode on any bytes: the whole converter contract.
#include "fuzz_checks.h"
#include "readers/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto converter = KAVIRON_FUZZ_CONVERTER(read_unicode, UnicodeReaderState);
    fuzzing::check_converter(converter, ByteSpan(data, size));
    return 0;
}
