// TAM, TAB and Bamini straight to UTF-8 on any bytes, in each encoding: the
// whole converter contract, and the same text as the reader followed by the
// Unicode writer.
#include "fuzz_checks.h"
#include "readers/legacy.h"
#include "readers/legacy_unicode.h"
#include "writers/unicode.h"

namespace {

// Builds the checked converter for one format. The streaming form carries FORMAT in its fresh
// state, while the one-call form is handed FORMAT directly, so check_converter compares the two
// paths for the same encoding.
template <kaviron::FormatCode FORMAT>
auto converter() {
    using namespace kaviron;
    LegacyUnicodeState fresh;
    fresh.format = FORMAT;
    return fuzzing::Converter{
        "convert_legacy_to_unicode", fresh,
        [](LegacyUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_legacy_to_unicode(s, i, o, l); },
        [](LegacyUnicodeState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return convert_legacy_to_unicode(i, o, FORMAT); },
        &convert_legacy_to_unicode_max_output};
}

// First runs every contract check, then rebuilds the text in two one-call steps: read_legacy into
// letter code, then write_unicode. Each buffer is sized by its max_output and then cut to the
// length actually written. Any difference from the direct converter's whole output aborts, with
// both outputs shown as hex.
template <class C>
void check(const C& c, kaviron::FormatCode format, kaviron::ByteSpan input) {
    using namespace kaviron;
    const std::string direct = fuzzing::check_converter(c, input);
    std::string letters(read_legacy_max_output(input.size()), '\0');
    letters.resize(read_legacy(input, MutableByteSpan(reinterpret_cast<std::uint8_t*>(letters.data()), letters.size()), format));
    std::string text(write_unicode_max_output(letters.size()), '\0');
    text.resize(write_unicode(fuzzing::bytes_of(letters), MutableByteSpan(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
    if (text != direct) {
        fuzzing::violated("convert_legacy_to_unicode", "format " + std::to_string(format) + " gives " +
                          fuzzing::as_hex(fuzzing::bytes_of(direct), 64) + " where reader and writer give " +
                          fuzzing::as_hex(fuzzing::bytes_of(text), 64), input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    // Static, so each converter is built once per process and not on every fuzz input.
    static const auto tam = converter<FMT_TAM>();
    static const auto tab = converter<FMT_TAB>();
    static const auto bamini = converter<FMT_BAMINI>();
    ByteSpan input(data, size);
    check(tam, FMT_TAM, input);
    check(tab, FMT_TAB, input);
    check(bamini, FMT_BAMINI, input);
    return 0;
}
