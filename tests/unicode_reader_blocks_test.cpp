// The Unicode reader's blocks beside the reader before them (the frozen copy
// under tests/reference/), in each width: every pair of characters of the
// Tamil block (and a few others) at every place in a block, and every
// character after each unit that the character after it may change (o, oo,
// au; ksha, sri), with the codes written and the ill-formed input noticed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter_testing.h"
#include "core/utf8.h"
#include "readers/unicode.h"
#include "reference/unicode_reader_before.h"

namespace kaviron {
namespace {

using testing::to_hex;

struct Read {
    std::string codes;
    std::uint64_t invalid, first_invalid;
};

template <class Convert, class Finish>
Read read_whole(UnicodeReaderState state, const std::string& text, Convert convert, Finish finish) {
    Read r;
    r.codes = testing::convert_in_pieces_keeping(state, text, {}, convert, finish, read_unicode_max_output(text.size()) + STEP_ROOM);
    r.invalid = state.invalid;
    r.first_invalid = state.first_invalid;
    return r;
}

Read now(const std::string& text, UnicodeBlocks blocks) {
    UnicodeReaderState fresh;
    fresh.blocks = blocks;
    return read_whole(
        fresh, text, [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_unicode(s, i, o, l); },
        [](UnicodeReaderState& s, MutableByteSpan o) { return finish(s, o); });
}

Read before(const std::string& text) {
    return read_whole(
        UnicodeReaderState{}, text,
        [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return reference::unicode_reader::read_unicode_before(s, i, o, l); },
        [](UnicodeReaderState& s, MutableByteSpan o) { return reference::unicode_reader::finish_read_unicode_before(s, o); });
}

std::string utf8(char32_t c) {
    std::uint8_t b[4];
    return {reinterpret_cast<const char*>(b), utf8::encode(c, b)};
}

// `chars` after blanks that put them at each place of the first block (and,
// for 16 bytes, of the second), with plain text after them for the blocks
// to go on with.
void expect_as_before_at_every_place(const std::string& chars) {
    static const std::string after = "கடல் அலை கொண்டு வந்த மணல் 12, கடல் அலை.\n";
    for (std::size_t place = 0; place <= 33; ++place) {
        const std::string text = std::string(place, ' ') + chars + after;
        const Read expected = before(text);
        for (const UnicodeBlocks blocks : {UnicodeBlocks::AVX2, UnicodeBlocks::SSE2, UnicodeBlocks::NONE}) {
            const Read got = now(text, blocks);
            ASSERT_EQ(to_hex(got.codes), to_hex(expected.codes)) << to_hex(text) << ", blocks " << static_cast<int>(blocks);
            ASSERT_EQ(got.invalid, expected.invalid) << to_hex(text);
            ASSERT_EQ(got.first_invalid, expected.first_invalid) << to_hex(text);
        }
    }
}

std::vector<std::string> block_and_others() {
    std::vector<std::string> chars;
    for (char32_t c = 0x0B80; c <= 0x0BFF; ++c) chars.push_back(utf8(c));
    for (const char* other : {"a", "_", " ", "\n", "1", "é", "—", "\xFF", "\xE0\xAE", "😀"}) chars.emplace_back(other);
    return chars;
}

TEST(UnicodeReaderBlocks, EveryPairOfCharactersAtEveryPlace) {
    const std::vector<std::string> chars = block_and_others();
    for (const std::string& a : chars) {
        for (const std::string& b : chars) {
            expect_as_before_at_every_place(a + b);
            if (HasFatalFailure()) return;
        }
    }
}

// A consonant with e, ee or the pulli, and the vowel o, with every character
// after them, and the ii sign after that (sri).
TEST(UnicodeReaderBlocks, EveryCharacterAfterUnitsItMayChange) {
    const std::vector<std::string> chars = block_and_others();
    std::vector<std::string> units = {"ஒ"};
    for (char32_t c = 0x0B95; c <= 0x0BB9; ++c) {
        for (const char* sign : {"ெ", "ே", "்"}) units.push_back(utf8(c) + sign);
    }
    for (const std::string& unit : units) {
        for (const std::string& next : chars) {
            expect_as_before_at_every_place(unit + next + "ீ");
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace kaviron
