// The Unicode writer on any letter code: the whole converter contract.  And
// the round trip: clean letter code made from the same bytes, written as
// UTF-8 and read back, is the letter code again.
#include "clean_letter_code.h"
#include "fuzz_checks.h"
#include "readers/unicode.h"
#include "writers/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto converter = KAVIRON_FUZZ_CONVERTER(write_unicode, UnicodeWriterState);
    ByteSpan input(data, size);
    fuzzing::check_converter(converter, input);

    std::string letters = fuzzing::clean_letter_code(input, fuzzing::Reader::Unicode);
    std::string text = fuzzing::one_call_checked(converter, fuzzing::bytes_of(letters), write_unicode_max_output(letters.size()));
    std::string back(read_unicode_max_output(text.size()), '\0');
    back.resize(read_unicode(fuzzing::bytes_of(text), MutableByteSpan(reinterpret_cast<std::uint8_t*>(back.data()), back.size())));
    if (back != letters) fuzzing::violated("write_unicode", "letter code " + letters + " reads back as " + back, input);
    return 0;
}
