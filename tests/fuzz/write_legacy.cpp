// The TAM, TAB and Bamini writer on any letter code, in each encoding: the
// whole converter contract.  And the round trip: clean letter code made from
// the same bytes, written in the encoding and read back, is the letter code
// again.
#include "clean_letter_code.h"
#include "fuzz_checks.h"
#include "readers/legacy.h"
#include "writers/legacy.h"

namespace {

template <kaviron::FormatCode FORMAT>
auto writer() {
    using namespace kaviron;
    LegacyWriterState fresh;
    fresh.format = FORMAT;
    return fuzzing::Converter{
        "write_legacy", fresh,
        [](LegacyWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_legacy(s, i, o, l); },
        [](LegacyWriterState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return write_legacy(i, o, FORMAT); }, &write_legacy_max_output};
}

template <class W>
void check(const W& w, kaviron::FormatCode format, kaviron::ByteSpan data) {
    using namespace kaviron;
    fuzzing::check_converter(w, data);
    // Unicode's reading: the ksha and sri clusters fold as they do here.
    std::string letters = fuzzing::clean_letter_code(data, fuzzing::Reader::Unicode);
    // Sha is the one consonant none of the three has.
    for (char& c : letters) {
        if (c == 'S') c = 'U';
    }
    const std::string bytes = fuzzing::one_call_checked(w, fuzzing::bytes_of(letters), write_legacy_max_output(letters.size()));
    std::string back(read_legacy_max_output(bytes.size()), '\0');
    back.resize(read_legacy(fuzzing::bytes_of(bytes), MutableByteSpan(reinterpret_cast<std::uint8_t*>(back.data()), back.size()), format));
    if (back != letters) {
        fuzzing::violated("write_legacy", "format " + std::to_string(format) + ": letter code " + letters + " reads back as " + back, data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto tam = writer<FMT_TAM>();
    static const auto tab = writer<FMT_TAB>();
    static const auto bamini = writer<FMT_BAMINI>();
    ByteSpan input(data, size);
    check(tam, FMT_TAM, input);
    check(tab, FMT_TAB, input);
    check(bamini, FMT_BAMINI, input);
    return 0;
}
