// Characters a target cannot hold: "?" by default, nothing when the caller
// asks for them to be dropped; counted alike either way.
#include <gtest/gtest.h>

#include <random>

#include "chain_testing.h"
#include "conversion/format_names.h"
#include "conversion/format_table.h"

namespace kaviron {
namespace {

struct Outcome {
    std::string out;
    Diagnostics diagnostics;
};

// The text through the chain from Unicode to `target`, cut at `cuts`.
Outcome run(FormatCode target, Unwritable unwritable, std::string_view text, const std::vector<std::size_t>& cuts = {}) {
    Outcome r;
    Chain chain(std::move(*conversion_stages(FMT_UNICODE, target, STYLE_MODERN, unwritable)),
                [&](ByteSpan b) { r.out.append(reinterpret_cast<const char*>(b.data()), b.size()); });
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        chain.push(testing::bytes_of(text.substr(from, cut - from)));
        from = cut;
    }
    chain.push(testing::bytes_of(text.substr(from)));
    chain.finish();
    r.diagnostics = chain.diagnostics();
    return r;
}

std::string without_question_marks(std::string s) {
    std::erase(s, '?');
    return s;
}

// Texts without a "?" of their own, so every "?" in an output stands for a lost character.
const char* const TEXTS[] = {
    "café — 😀 ok",
    "தமிழ் é\nஸ்ரீ ó ஶ் ஶ",
    "Tamil தமிழ்\nnaïve → வணக்கம் ௰ ₹\n",
    "ஶ்ரீ ஶ ஶா ௐ ௴ ௵ ௸ ௧௦",
};

TEST(Unwritable, DroppedGivesTheMarkedOutputWithoutItsMarksAndTheSameCount) {
    for (const FormatName& f : format_names()) {
        if (f.code == FMT_UNICODE || !writer_stages(f.code, STYLE_MODERN)) continue;
        for (const char* text : TEXTS) {
            SCOPED_TRACE(std::string(f.name) + ": " + text);
            Outcome marked = run(f.code, Unwritable::QUESTION_MARK, text);
            Outcome dropped = run(f.code, Unwritable::DROPPED, text);
            EXPECT_EQ(dropped.diagnostics.lost, marked.diagnostics.lost);
            EXPECT_EQ(dropped.diagnostics.first_lost, marked.diagnostics.first_lost);
            EXPECT_EQ(dropped.diagnostics.first_lost_line, marked.diagnostics.first_lost_line);
            if (marked.diagnostics.lost == 0) {
                EXPECT_EQ(dropped.out, marked.out);
            } else {
                EXPECT_EQ(dropped.out, without_question_marks(marked.out));
                EXPECT_EQ(std::count(marked.out.begin(), marked.out.end(), '?'),
                          static_cast<std::ptrdiff_t>(marked.diagnostics.lost));
            }
        }
    }
}

TEST(Unwritable, SomeTargetLosesCharactersSoTheTestAboveMeansSomething) {
    for (FormatCode target : {FMT_GLYPH, FMT_MYLAI, FMT_TSCII}) {
        EXPECT_GT(run(target, Unwritable::DROPPED, TEXTS[1]).diagnostics.lost, 0u) << target;
    }
}

TEST(Unwritable, DroppedGivesTheSameBytesInAnyPieces) {
    std::mt19937 rng(5);
    for (FormatCode target : {FMT_GLYPH, FMT_MYLAI, FMT_CDAC, FMT_TSCII}) {
        for (const char* text : TEXTS) {
            std::string whole = run(target, Unwritable::DROPPED, text).out;
            for (int round = 0; round < 20; ++round) {
                std::string_view t(text);
                auto cuts = testing::random_cuts(t.size(), rng, 4);
                ASSERT_EQ(run(target, Unwritable::DROPPED, t, cuts).out, whole) << target << ": " << text;
            }
        }
    }
}

}  // namespace
}  // namespace kaviron
