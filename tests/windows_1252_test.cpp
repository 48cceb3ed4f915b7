// Font-encoding bytes as Windows-1252 characters on the desktop clipboard.
#include <gtest/gtest.h>
#include <iconv.h>

#include "app/windows_1252.h"

namespace kaviron {
namespace {

// glibc's converter is the authority for the defined bytes.
std::string iconv_cp1252_to_utf8(char byte) {
    // The converter is opened afresh for each byte and closed before returning, so no state
    // carries from one byte to the next.
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no iconv)";
    char in[1] = {byte};
    char out[8];
    char* inp = in;
    char* outp = out;
    std::size_t inleft = 1, outleft = sizeof out;
    const std::size_t rc = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    // Neither marker can be mistaken for real output, since one byte converts to at most three
    // UTF-8 bytes.
    if (rc == static_cast<std::size_t>(-1)) return "(undefined)";
    return std::string(out, static_cast<std::size_t>(outp - out));
}

TEST(Windows1252, EveryDefinedByteAgreesWithIconv) {
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string expected = iconv_cp1252_to_utf8(static_cast<char>(b));
        ASSERT_NE(expected, "(no iconv)");
        const std::string ours = windows_1252_to_utf8(std::string(1, static_cast<char>(b)));
        if (expected == "(undefined)") {
            // The undefined bytes stand for the C1 control of the same value.
            ++undefined;
            // These bytes are checked through windows_1252_to_unicode, since iconv gives nothing
            // to compare the UTF-8 against.
            EXPECT_EQ(windows_1252_to_unicode(static_cast<std::uint8_t>(b)), static_cast<char32_t>(b));
        } else {
            EXPECT_EQ(ours, expected);
        }
    }
    // Exactly five of the 256 bytes have no character in glibc's table.
    EXPECT_EQ(undefined, 5);
}

TEST(Windows1252, EveryByteStringComesBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // All 256 bytes must survive the trip out to UTF-8 and back unchanged, undefined ones
    // included.
    EXPECT_EQ(utf8_to_windows_1252(windows_1252_to_utf8(all)), all);
    for (int b = 0; b < 256; ++b) {
        const char32_t c = windows_1252_to_unicode(static_cast<std::uint8_t>(b));
        // The byte-by-byte inverse: each byte's character maps back to that same byte.
        EXPECT_EQ(unicode_to_windows_1252(c), std::optional<std::uint8_t>(static_cast<std::uint8_t>(b))) << b;
    }
}

TEST(Windows1252, TextWithoutAByteBecomesQuestionMarks) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string bytes;
    };
    const Row rows[] = {
        {"ascii", "vaNakkam", "vaNakkam"},
        {"latin and cp1252 punctuation", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC", "caf\xE9 \x93q\x94 \x80"},
        {"tamil letter", "a\xE0\xAE\xA4z", "a?z"},
        {"astral character", "\xF0\x9F\x98\x80", "?"},
        {"stray continuation byte", "a\x80z", "a?z"},
        {"cut-off sequence at the end", "ab\xE2\x82", "ab??"},
        {"overlong form", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
    };
    // Invalid UTF-8 gives one '?' for each bad byte, such as three for the surrogate, while a
    // valid character that has no byte gives a single '?', as the astral and Tamil rows show.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(utf8_to_windows_1252(r.utf8), r.bytes);
    }
}

}  // namespace
}  // namespace kaviron
