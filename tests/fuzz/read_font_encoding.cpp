// The font-encoding reader on any bytes, in each of its four encodings: the
// whole converter contract.
#include "fuzz_checks.h"
#include "readers/font_encoding.h"

namespace {

template <kaviron::FormatCode FORMAT>
auto reader() {
    using namespace kaviron;
    FontEncodingState fresh;
    fresh.format = FORMAT;
    return fuzzing::Converter{
        "read_font_encoding", fresh,
        [](FontEncodingState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_font_encoding(s, i, o, l); },
        [](FontEncodingState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, FORMAT); }, &read_font_encoding_max_output};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto mylai = reader<FMT_MYLAI>();
    static const auto glyph = reader<FMT_GLYPH>();
    static const auto typewriter = reader<FMT_TYPEWRITER>();
    static const auto cdac = reader<FMT_CDAC>();
    ByteSpan input(data, size);
    fuzzing::check_converter(mylai, input);
    fuzzing::check_converter(glyph, input);
    fuzzing::check_converter(typewriter, input);
    fuzzing::check_converter(cdac, input);
    return 0;
}
