// The font-encoding reader on any bytes, in each of its four encodings: the
// whole converter contract; and the one pass from these encodings straight
// to UTF-8, its contract and the same text as the reader followed by the
// Unicode writer.
#include "conversion/font_unicode.h"
#include "fuzz_checks.h"
#include "readers/font_encoding.h"
#include "writers/unicode.h"

namespace {

// FORMAT is a template parameter, so the captureless one-call lambda can name it. The fresh state
// carries the same format for the streaming calls.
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

// This has the same shape as reader, but for the pass from font encoding straight to UTF-8.
template <kaviron::FormatCode FORMAT>
auto one_pass() {
    using namespace kaviron;
    FontUnicodeState fresh;
    fresh.format = FORMAT;
    return fuzzing::Converter{
        "convert_font_to_unicode", fresh,
        [](FontUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_font_to_unicode(s, i, o, l); },
        [](FontUnicodeState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return convert_font_to_unicode(i, o, FORMAT); },
        &convert_font_to_unicode_max_output};
}

// Both contracts are checked on the same input. The reader's output is then run through
// write_unicode, and the result must equal the direct pass byte for byte.
template <class R, class U>
void check(const R& r, const U& u, kaviron::FormatCode format, kaviron::ByteSpan input) {
    using namespace kaviron;
    const std::string letters = fuzzing::check_converter(r, input);
    const std::string direct = fuzzing::check_converter(u, input);
    // The buffer is sized by write_unicode_max_output for the reader's output length, then cut
    // down to the count write_unicode returns.
    std::string text(write_unicode_max_output(letters.size()), '\0');
    text.resize(write_unicode(fuzzing::bytes_of(letters), MutableByteSpan(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
    // On a mismatch, both texts are reported in hex along with the format number.
    if (text != direct) {
        fuzzing::violated("convert_font_to_unicode", "format " + std::to_string(format) + " gives " +
                          fuzzing::as_hex(fuzzing::bytes_of(direct), 64) + " where reader and writer give " +
                          fuzzing::as_hex(fuzzing::bytes_of(text), 64), input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    // The statics are built on the first call only and reused for every later input.
    static const auto mylai = reader<FMT_MYLAI>();
    static const auto glyph = reader<FMT_GLYPH>();
    static const auto typewriter = reader<FMT_TYPEWRITER>();
    static const auto cdac = reader<FMT_CDAC>();
    static const auto mylai_unicode = one_pass<FMT_MYLAI>();
    static const auto glyph_unicode = one_pass<FMT_GLYPH>();
    static const auto typewriter_unicode = one_pass<FMT_TYPEWRITER>();
    static const auto cdac_unicode = one_pass<FMT_CDAC>();
    ByteSpan input(data, size);
    // Every input is tried in all four encodings, each pairing its reader with its one-pass
    // converter.
    check(mylai, mylai_unicode, FMT_MYLAI, input);
    check(glyph, glyph_unicode, FMT_GLYPH, input);
    check(typewriter, typewriter_unicode, FMT_TYPEWRITER, input);
    check(cdac, cdac_unicode, FMT_CDAC, input);
    return 0;
}
