/*
 * Tests mask_foreign, which takes letter code and replaces foreign characters with '?' or an ASCII
 * look-alike, tallying each kind in state.losses with the first character and its line. The masked
 * helper runs one whole call. The table test checks the output bytes and both tallies for each
 * case. The mixed test converts real UTF-8 in with read_unicode and back out with write_unicode.
 * The split test checks that cutting the input anywhere gives the same bytes as one whole run.
 */
#include <gtest/gtest.h>

#include <random>

#include "converter_testing.h"
#include "core/letter_code.h"
#include "readers/unicode.h"
#include "writers/foreign_mask.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::to_hex;

// Adapters giving mask_foreign and finish the callable shape that the testing helpers take, so the
// same pair serves every split check below.
auto convert = [](ForeignMaskState& s, ByteSpan i, MutableByteSpan o, bool l) { return mask_foreign(s, i, o, l); };
auto end = [](ForeignMaskState& s, MutableByteSpan o) { return finish(s, o); };

// Makes one call with last set and room for the input size plus STEP_ROOM, and expects every input
// byte to be read. The output is put into out, and the state is returned so the caller can inspect
// the loss tallies.
ForeignMaskState masked(std::string_view code, std::string& out) {
    ForeignMaskState state;
    std::vector<std::uint8_t> buf(code.size() + STEP_ROOM);
    Progress p = mask_foreign(state, testing::bytes_of(code), buf, true);
    EXPECT_EQ(p.read, code.size());
    out.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(p.written));
    return state;
}

TEST(MaskForeign, ReplacesForeignCharactersAndCountsThem) {
    struct Tally {
        std::uint64_t count = 0;
        char32_t first = 0;
        std::uint64_t line = 0;
    };
    const struct {
        const char* name;
        std::string in, out;
        Tally lost, approximated;
    } cases[] = {
        {"Tamil and plain bytes pass", "AnAz 1.\xAF\xA0\xE9", "AnAz 1.\xAF\xA0\xE9", {}, {}},
        {"roman ASCII passes", "\xB4Latin text\xB3" "An", "\xB4Latin text\xB3" "An", {}, {}},
        {"foreign characters", "An\n\xB4\xC3\xA9t\xE2\x80\x94\xF0\x9F\x98\x80\xB3" "An", "An\n\xB4?t--?\xB3" "An",
         {2, 0xE9, 2}, {1, 0x2014, 2}},
        {"0xB3 stand-in is part of the character", "\xB4\xC3\xC0", "\xB4?", {1, 0xF3, 1}, {}},
        {"bytes that form no character stay", "\xB4\xE9t\xC3", "\xB4\xE9t\xC3", {}, {}},
        {"UTF-8 in Tamil mode is not foreign", "\xC3\xA9", "\xC3\xA9", {}, {}},
        // Typographic punctuation: its ASCII look-alike, counted apart.
        {"ellipsis", "\xB4\xE2\x80\xA6", "\xB4...", {}, {1, 0x2026, 1}},
        {"double quotes", "\xB4\xE2\x80\x9Cx\xE2\x80\x9D", "\xB4\"x\"", {}, {2, 0x201C, 1}},
        {"single quotes", "\xB4\xE2\x80\x98x\xE2\x80\x99", "\xB4'x'", {}, {2, 0x2018, 1}},
        {"dashes", "\xB4\xE2\x80\x93\n\xE2\x80\x94", "\xB4-\n--", {}, {2, 0x2013, 1}},
        {"no-break space", "\n\n\xB4\xC2\xA0", "\n\n\xB4 ", {}, {1, 0xA0, 3}},
        {"both kinds", "\xB4\xC3\xA9\n\xE2\x80\xA6\xC3\xA9", "\xB4?\n...?", {2, 0xE9, 1}, {1, 0x2026, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ForeignMaskState state = masked(c.in, out);
        EXPECT_EQ(to_hex(out), to_hex(c.out));
        // Pairs each tally in the state with the one its case expects. The first character and
        // first_line are compared only when a nonzero count is expected, so a case given {}
        // demands only a zero count.
        for (const auto& [tally, expected] : {std::pair{state.losses.lost, c.lost}, std::pair{state.losses.approximated, c.approximated}}) {
            EXPECT_EQ(tally.count, expected.count);
            if (expected.count != 0) {
                EXPECT_EQ(tally.first, expected.first);
                EXPECT_EQ(tally.first_line, expected.line);
            }
        }
    }
}

TEST(MaskForeign, MixedTextKeepsTamilAndLatin) {
    std::string text = "Tamil தமிழ்\ncafé — 😀 ஸ்ரீ ó";
    std::string code(read_unicode_max_output(text.size()), '\0');
    code.resize(read_unicode(testing::bytes_of(text), MutableByteSpan(reinterpret_cast<std::uint8_t*>(code.data()), code.size())));
    std::string out;
    ForeignMaskState state = masked(code, out);
    // No foreign byte is left for an 8-bit writer to take for a sign.
    for (char ch : out) {
        auto b = static_cast<std::uint8_t>(ch);
        EXPECT_FALSE(b >= 0x80 && !is_sign_code(b)) << to_hex(out);
    }
    std::string back(write_unicode_max_output(out.size()), '\0');
    back.resize(write_unicode(testing::bytes_of(out), MutableByteSpan(reinterpret_cast<std::uint8_t*>(back.data()), back.size())));
    EXPECT_EQ(back, "Tamil தமிழ்\ncaf? -- ? ஸ்ரீ ?");
    EXPECT_EQ(state.losses.lost.count, 3u);
    EXPECT_EQ(state.losses.approximated.count, 1u);
    EXPECT_EQ(state.losses.lost.first, U'é');
    EXPECT_EQ(state.losses.lost.first_line, 2u);
}

TEST(MaskForeign, AnySplitGivesTheWholeOutput) {
    // Expects first_split_difference to report nothing for a fixed input built from bytes used in
    // the table cases.
    EXPECT_EQ(testing::first_split_difference(ForeignMaskState{}, "A\xB4\xC3\xC0x\xF0\x9F\x98\x80\xB3\xC3\xA9\xB4\xE2\x80", convert, end), "");
    // The fixed seed makes every run draw the same 300 texts, each shorter than 30 bytes. Their
    // alphabet mixes ASCII, a newline and bytes from the table cases, so random texts land on
    // partial sequences.
    std::mt19937 rng(2);
    const std::uint8_t alphabet[] = {'A', 'n', ' ', '\n', 0xB3, 0xB4, 0xC3, 0xC0, 0xA9, 0xE2, 0x80, 0x94, 0xA6, 0xF0, 0x9F};
    for (int round = 0; round < 300; ++round) {
        std::string text(rng() % 30, '\0');
        for (char& c : text) c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
        ForeignMaskState whole_state, cut_state;
        std::string whole = testing::convert_in_pieces(whole_state, text, {}, convert, end);
        // The same text is cut where random_cuts chooses, with only STEP_ROOM of room per call,
        // and must give exactly the bytes of the uncut run. The uncut output must also stay within
        // mask_foreign_max_output.
        std::string cut = testing::convert_in_pieces(cut_state, text, testing::random_cuts(text.size(), rng, 4), convert, end, STEP_ROOM);
        ASSERT_EQ(to_hex(cut), to_hex(whole)) << to_hex(text);
        ASSERT_LE(whole.size(), mask_foreign_max_output(text.size()));
    }
}

}  // namespace
}  // namespace kaviron
