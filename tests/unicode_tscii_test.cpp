// UTF-8 to TSCII in one pass, beside the Unicode reader and the TSCII writer
// it stands for: every pair of characters of the Tamil block (and a few
// others), and every character after each unit it may change, at every place
// in a block of the fast steps; and the conversion the format table builds,
// which must give what the reader and writer stages give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chain_testing.h"
#include "conversion/format_table.h"
#include "conversion/unicode_tscii.h"
#include "core/utf8.h"
#include "converter_testing.h"
#include "readers/unicode.h"
#include "writers/tscii.h"

namespace kaviron {
namespace {

using testing::to_hex;

std::string by_reader_and_writer(const std::string& text) {
    const std::string letters = testing::one_call(read_unicode, text, read_unicode_max_output(text.size()) + STEP_ROOM);
    return testing::one_call(write_tscii, letters, write_tscii_max_output(letters.size()) + STEP_ROOM);
}

std::string in_one_pass(const std::string& text, UnicodeTsciiBlocks blocks) {
    return testing::one_call(
        [blocks](ByteSpan i, MutableByteSpan o) {
            UnicodeTsciiState fresh;
            fresh.blocks = blocks;
            return convert_whole(fresh, i, o,
                                 [](UnicodeTsciiState& s, ByteSpan in, MutableByteSpan out, bool l) { return convert_unicode_to_tscii(s, in, out, l); },
                                 [](UnicodeTsciiState& s, MutableByteSpan out) { return finish(s, out); });
        },
        text, convert_unicode_to_tscii_max_output(text.size()));
}

std::string utf8(char32_t c) {
    std::uint8_t b[4];
    return {reinterpret_cast<const char*>(b), utf8::encode(c, b)};
}

// The text against the reader and writer, in each width of the blocks, and
// within the documented size.
void expect_as_reader_and_writer(const std::string& text, const std::string& what) {
    const std::string expected = to_hex(by_reader_and_writer(text));
    for (const UnicodeTsciiBlocks blocks : {UnicodeTsciiBlocks::AVX2, UnicodeTsciiBlocks::SSE2, UnicodeTsciiBlocks::NONE}) {
        const std::string direct = in_one_pass(text, blocks);
        ASSERT_EQ(to_hex(direct), expected) << to_hex(what) << ", blocks " << static_cast<int>(blocks);
        ASSERT_LE(direct.size(), convert_unicode_to_tscii_max_output(text.size()));
    }
}

TEST(UnicodeToTscii, EveryPairOfCharactersAsReaderAndWriter) {
    std::vector<std::string> chars;
    for (char32_t c = 0x0B80; c <= 0x0BFF; ++c) chars.push_back(utf8(c));
    for (const char* other : {"a", " ", "\n", "é", "—", "\xFF", "😀"}) chars.emplace_back(other);
    // Plain text around them, long enough for the fast steps to have started,
    // and blanks to put the pair at every place of a block.
    const std::string padding = "கடல் அலை கடல் அலை ";
    std::size_t shift = 0;
    auto text_of = [&](const std::string& chars_in_it) {
        shift = (shift + 1) % 37;
        return padding + std::string(shift, ' ') + chars_in_it + padding;
    };
    for (const std::string& a : chars) {
        for (const std::string& b : chars) {
            expect_as_reader_and_writer(text_of(a + b), a + b);
            if (HasFatalFailure()) return;
        }
    }
    // Every character after the units that the character after them may
    // change: a consonant with e, ee or the pulli (o, oo, au; ksha, sri, with
    // the ii sign after ra), and the vowel o (au).
    std::vector<std::string> units = {"ஒ"};
    for (char32_t c = 0x0B95; c <= 0x0BB9; ++c) {
        for (const char* sign : {"ெ", "ே", "்"}) units.push_back(utf8(c) + sign);
    }
    for (const std::string& unit : units) {
        for (const std::string& next : chars) {
            expect_as_reader_and_writer(text_of(unit + next), unit + next);
            expect_as_reader_and_writer(text_of(unit + next + "ீ"), unit + next + "ீ");
            if (HasFatalFailure()) return;
        }
    }
}

std::string through(Stages stages, const std::string& text, Diagnostics& noticed) {
    std::string out;
    Chain chain(std::move(stages), [&](ByteSpan b) { out.append(reinterpret_cast<const char*>(b.data()), b.size()); });
    chain.push(testing::bytes_of(text));
    chain.finish();
    noticed = chain.diagnostics();
    return out;
}

// The format table's conversion is one stage, and gives the text and the
// diagnostics of the reader and writer stages, with unwritable characters
// replaced and dropped.
TEST(UnicodeToTscii, FormatTableGivesWhatReaderAndWriterGive) {
    std::string text;
    for (const std::string& line : testing::corpus_lines(KAVIRON_UI_CORPUS)) text += line + "\n";
    text += "க்ஷ ஶ — … “x” é 😀 \xFF ௐ\n";
    for (const Unwritable unwritable : {Unwritable::QUESTION_MARK, Unwritable::DROPPED}) {
        SCOPED_TRACE(unwritable == Unwritable::DROPPED ? "dropped" : "replaced");
        std::optional<Stages> one = conversion_stages(FMT_UNICODE, FMT_TSCII, STYLE_MODERN, unwritable);
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(one->size(), 1u);
        std::optional<Stages> two = reader_stages(FMT_UNICODE);
        std::optional<Stages> writer = writer_stages(FMT_TSCII, STYLE_MODERN, FMT_UNICODE, unwritable);
        ASSERT_TRUE(two && writer);
        for (auto& stage : *writer) two->push_back(std::move(stage));
        Diagnostics a, b;
        EXPECT_EQ(through(std::move(*one), text, a), through(std::move(*two), text, b));
        EXPECT_EQ(a.invalid_input, b.invalid_input);
        EXPECT_EQ(a.first_invalid_offset, b.first_invalid_offset);
        EXPECT_EQ(a.lost, b.lost);
        EXPECT_EQ(a.first_lost, b.first_lost);
        EXPECT_EQ(a.first_lost_line, b.first_lost_line);
        EXPECT_EQ(a.approximated, b.approximated);
        EXPECT_EQ(a.first_approximated, b.first_approximated);
        EXPECT_EQ(a.first_approximated_line, b.first_approximated_line);
        EXPECT_NE(a.lost, 0u);
        EXPECT_NE(a.approximated, 0u);
        EXPECT_EQ(a.invalid_input, 1u);
    }
}

}  // namespace
}  // namespace kaviron
