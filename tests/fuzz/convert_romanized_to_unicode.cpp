// Nelvi, Madurai and University text straight to UTF-8 on any bytes, with
// each token table: the whole converter contract, and the same text as the
// romanized reader followed by the Unicode writer, as the program's chain
// sets them up.
#include "conversion/romanized_unicode.h"
#include "fuzz_checks.h"
#include "readers/romanized.h"
#include "readers/university.h"
#include "writers/unicode.h"

namespace {

using namespace kaviron;

// The fresh state carries FORMAT, and check later reads c.fresh.format back to choose the reader,
// so the format need not be passed separately.
template <FormatCode FORMAT>
auto converter() {
    RomanizedUnicodeState fresh;
    fresh.format = FORMAT;
    return fuzzing::Converter{
        "convert_romanized_to_unicode", fresh,
        [](RomanizedUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_romanized_to_unicode(s, i, o, l); },
        [](RomanizedUnicodeState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return convert_romanized_to_unicode(i, o, FORMAT); },
        &convert_romanized_to_unicode_max_output};
}

// The reader and the writer, one call each.
std::string by_reader_and_writer(ByteSpan input, FormatCode format) {
    // One UniversityState serves both paths: read_university takes the whole state, read_romanized
    // only its reader member. finish is called on that member in both cases.
    UniversityState reader;
    // STEP_ROOM beyond the reader's worst case leaves room for what finish writes after the main
    // call.
    std::string letters(read_romanized_max_output(input.size()) + STEP_ROOM, '\0');
    auto* l = reinterpret_cast<std::uint8_t*>(letters.data());
    const MutableByteSpan codes(l, letters.size());
    const Progress r = format == FMT_UNIVERSITY ? read_university(reader, input, codes, true)
                                                : read_romanized(reader.reader, input, codes, true);
    // finish writes right after the r.written bytes of the main call, so the letter code is both
    // parts joined.
    letters.resize(r.written + finish(reader.reader, codes.subspan(r.written)));
    UnicodeWriterState writer;
    // command_blanks is switched on here, so the direct converter must match a writer with this
    // setting, not a default one.
    writer.command_blanks = true;
    std::string text(write_unicode_max_output(letters.size()) + STEP_ROOM, '\0');
    auto* t = reinterpret_cast<std::uint8_t*>(text.data());
    // The writer reads only the letters actually produced, since letters was already cut to size.
    const Progress w = write_unicode(writer, fuzzing::bytes_of(letters), MutableByteSpan(t, text.size()), true);
    text.resize(w.written + finish(writer, MutableByteSpan(t + w.written, text.size() - w.written)));
    return text;
}

template <class C>
void check(const C& c, ByteSpan input) {
    const std::string direct = fuzzing::check_converter(c, input);
    const std::string text = by_reader_and_writer(input, c.fresh.format);
    if (direct != text) {
        fuzzing::violated(c.name, "gives " + fuzzing::as_hex(fuzzing::bytes_of(direct), 64) +
                                      " where reader and writer give " + fuzzing::as_hex(fuzzing::bytes_of(text), 64),
                          input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so both converters are built once per process. Each input is checked once as Nelvi
    // and once as University text.
    static const auto nelvi = converter<FMT_NELVI>();
    static const auto university = converter<FMT_UNIVERSITY>();
    const ByteSpan input(data, size);
    check(nelvi, input);
    check(university, input);
    return 0;
}
