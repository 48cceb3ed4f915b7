// Inputs the fuzz targets found, each a row: what went wrong, the input, and
// the property.  Rows whose fault is still open are DISABLED_ until fixed.
#include <gtest/gtest.h>

#include "converter_testing.h"
#include "fuzz/clean_letter_code.h"
#include "readers/font_encoding.h"
#include "readers/unicode.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::bytes_of;

std::string letters_through_unicode(const std::string& letters) {
    std::string text(write_unicode_max_output(letters.size()), '\0');
    text.resize(write_unicode(bytes_of(letters), MutableByteSpan(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
    std::string back(read_unicode_max_output(text.size()), '\0');
    back.resize(read_unicode(bytes_of(text), MutableByteSpan(reinterpret_cast<std::uint8_t*>(back.data()), back.size())));
    return back;
}

// Clean letter code must come back from UTF-8 as it went in; sha, pulli, ra,
// ii is the second spelling of sri, so it is not clean.
TEST(FuzzRegression, CleanLetterCodeSurvivesUnicode) {
    struct Row {
        const char* name;
        std::string letters;
    };
    const Row rows[] = {
        {"runs of consonants with the pulli", fuzzing::clean_letter_code(bytes_of(testing::hex("00 01 AD DF E0 E1 E2 E3 E4 E5 9E 9F E6 E7 E8 E9 01 18 EA EB EC F3 F4 00 00 00 00 F5 F6 08 00 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 01 18 EA EB EC F3 F4 00 00 00 00 00 00 00 55 00 00 F5 49 49 49 49 49 49 49 49 00 F5 F6 49 49 49 49 49 49 49 49 EA EB EC F3 F4 00 00 00 00 00 00 00 55 00 00 F5 49 49 49 49 49 49 49 49 00 F5 F6 49 49 49 49 49 49 49 49 49 31 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 49 01 18 EA EB EC F3 F4 00 00 00 41 6E 63 00 00 B4 41 6E")), fuzzing::Reader::Unicode)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(letters_through_unicode(row.letters), row.letters);
    }
}

// Under the sanitize preset: the fast path took back a code by index
// arithmetic past zero (size_t k -= 1, then p[k]), which UBSan reports as
// pointer overflow.
TEST(FuzzRegression, FontReaderTakeBackAtTheStartOfAPiece) {
    for (FormatCode format : {FMT_MYLAI, FMT_GLYPH, FMT_TYPEWRITER, FMT_CDAC}) {
        SCOPED_TRACE(format);
        std::string in = "T_";
        std::string out(read_font_encoding_max_output(in.size()), '\0');
        std::size_t n = read_font_encoding(bytes_of(in), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size()), format);
        EXPECT_LE(n, out.size());
    }
}

}  // namespace
}  // namespace kaviron
