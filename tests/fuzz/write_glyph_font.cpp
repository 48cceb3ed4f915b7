// The glyph-font writer on any letter code, in each style: the whole
// converter contract.  And the round trip: clean letter code made from the
// same bytes, written in glyph font and read back, is the letter code again.
#include "clean_letter_code.h"
#include "fuzz_checks.h"
#include "readers/font_encoding.h"
#include "writers/glyph_font.h"

namespace {

// Builds one fuzzing::Converter for a style: a name, a fresh state with that style set, the
// stepwise call, finish, the one-call form and the output bound. The style is a template parameter
// because the one-call lambda captures nothing and can still use a compile-time constant.
template <kaviron::StyleOption STYLE>
auto writer() {
    using namespace kaviron;
    GlyphFontState fresh;
    fresh.style = STYLE;
    return fuzzing::Converter{
        "write_glyph_font", fresh,
        [](GlyphFontState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_glyph_font(s, i, o, l); },
        [](GlyphFontState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, STYLE); }, &write_glyph_font_max_output};
}

// Turns the fuzz bytes into clean letter code and writes it in one checked call with exactly
// write_glyph_font_max_output room. It then reads the glyph bytes back as FMT_GLYPH into a buffer
// sized by the reader's bound, trimmed to the count it returns. Any difference is reported with
// the style, both strings and the original fuzz bytes.
template <class W>
void check_round_trip(const W& writer, kaviron::StyleOption style, kaviron::ByteSpan data) {
    using namespace kaviron;
    std::string letters = fuzzing::clean_letter_code(data);
    ByteSpan in = fuzzing::bytes_of(letters);
    std::string glyphs = fuzzing::one_call_checked(writer, in, write_glyph_font_max_output(in.size()));
    std::string back(read_font_encoding_max_output(glyphs.size()), '\0');
    back.resize(read_font_encoding(fuzzing::bytes_of(glyphs), MutableByteSpan(reinterpret_cast<std::uint8_t*>(back.data()), back.size()), FMT_GLYPH));
    if (back != letters) {
        fuzzing::violated("write_glyph_font", "style " + std::to_string(style) + ": letter code " + letters + " reads back as " + back, data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    // These are static, so each of the three converters is built once per process rather than once
    // per input.
    static const auto modern = writer<STYLE_MODERN>();
    static const auto old = writer<STYLE_OLD>();
    static const auto proposed = writer<STYLE_PROPOSED>();
    ByteSpan input(data, size);
    fuzzing::check_converter(modern, input);
    fuzzing::check_converter(old, input);
    fuzzing::check_converter(proposed, input);
    check_round_trip(modern, STYLE_MODERN, input);
    check_round_trip(old, STYLE_OLD, input);
    check_round_trip(proposed, STYLE_PROPOSED, input);
    return 0;
}
