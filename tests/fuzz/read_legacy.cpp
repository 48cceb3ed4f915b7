// The TAM, TAB and Bamini reader on any bytes, in each encoding: the whole
// converter contract.
#include "fuzz_checks.h"
#include "readers/legacy.h"

namespace {

// FORMAT as a template parameter lets the captureless one-call lambda pass the encoding. The fresh
// state carries the same encoding for the streaming calls.
template <kaviron::FormatCode FORMAT>
auto reader() {
    using namespace kaviron;
    LegacyReaderState fresh;
    fresh.format = FORMAT;
    return fuzzing::Converter{
        "read_legacy", fresh,
        [](LegacyReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_legacy(s, i, o, l); },
        [](LegacyReaderState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return read_legacy(i, o, FORMAT); }, &read_legacy_max_output};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    // These are built once, on the first input.
    static const auto tam = reader<FMT_TAM>();
    static const auto tab = reader<FMT_TAB>();
    static const auto bamini = reader<FMT_BAMINI>();
    ByteSpan input(data, size);
    // The same bytes go through each of the three encodings.
    fuzzing::check_converter(tam, input);
    fuzzing::check_converter(tab, input);
    fuzzing::check_converter(bamini, input);
    return 0;
}
