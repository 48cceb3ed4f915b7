// Characters a target cannot hold: "?" or an ASCII look-alike by default,
// nothing when the caller asks for them to be dropped; counted alike either
// way.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "chain_testing.h"
#include "conversion/format_names.h"
#include "conversion/format_table.h"

namespace kaviron {
namespace {

// The output bytes and the diagnostics of one run, kept together so a test can compare both from
// the same run.
struct Outcome {
    std::string out;
    Diagnostics diagnostics;
};

// The text through the chain from Unicode to `target`, cut at `cuts`.
Outcome run(FormatCode target, Unwritable unwritable, std::string_view text, const std::vector<std::size_t>& cuts = {}) {
    Outcome r;
    // The optional from conversion_stages is dereferenced unchecked, so every target passed to run
    // must have a conversion from Unicode.
    Chain chain(std::move(*conversion_stages(FMT_UNICODE, target, STYLE_MODERN, unwritable)),
                [&](ByteSpan b) { r.out.append(reinterpret_cast<const char*>(b.data()), b.size()); });
    std::size_t from = 0;
    // Cuts are offsets into the whole text and must ascend. Each push sends the bytes since the
    // previous cut, and the rest goes after the last cut.
    for (std::size_t cut : cuts) {
        chain.push(testing::bytes_of(text.substr(from, cut - from)));
        from = cut;
    }
    chain.push(testing::bytes_of(text.substr(from)));
    chain.finish();
    // The diagnostics are read only after finish, once every stage has had its end.
    r.diagnostics = chain.diagnostics();
    return r;
}

// Lost and approximated counts are summed, so a character counts once whether it became "?" or a
// look-alike; each FOREIGN character alone should give 1.
std::uint64_t unwritten(const Diagnostics& d) { return d.lost + d.approximated; }

// Characters that no 8-bit target holds as they stand: lost ("?") or
// written as look-alikes ("--", "...").
const char* const FOREIGN[] = {"é", "😀", "₹", "—", "…"};

// Texts with those characters between Tamil and Latin text, and the same
// texts without them.
const std::pair<const char*, const char*> TEXTS[] = {
    {"café — 😀 ok", "caf   ok"},
    {"தமிழ் é\nஸ்ரீ ₹ …", "தமிழ் \nஸ்ரீ  "},
    {"Tamil தமிழ்\nnaive… வணக்கம்—₹\n", "Tamil தமிழ்\nnaive வணக்கம்\n"},
};

// Every named format that has writer stages, except Unicode and the two romanized schemes, which
// the tests treat as holding everything.
std::vector<FormatCode> eight_bit_targets() {
    std::vector<FormatCode> targets;
    for (const FormatName& f : format_names()) {
        if (f.code != FMT_UNICODE && f.code != FMT_NELVI && f.code != FMT_MADURAI && writer_stages(f.code, STYLE_MODERN)) {
            targets.push_back(f.code);
        }
    }
    return targets;
}

// TAM and Bamini draw Tamil on the Latin letters' bytes: there the Latin
// letters are lost too.
bool holds_latin(FormatCode target) { return unwritten(run(target, Unwritable::QUESTION_MARK, "Latin").diagnostics) == 0; }

// Removes the ASCII letters, for targets on which the Latin letters themselves are unwritable and
// would also be dropped.
std::string without_latin(std::string s) {
    std::erase_if(s, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    return s;
}

TEST(Unwritable, NoEightBitTargetHoldsTheForeignCharactersOfTheseTests) {
    for (FormatCode target : eight_bit_targets()) {
        for (const char* c : FOREIGN) {
            EXPECT_EQ(unwritten(run(target, Unwritable::QUESTION_MARK, c).diagnostics), 1u) << target << " " << c;
        }
    }
}

// DROPPED must give the bytes of a marked run over the text with the foreign characters taken out,
// while the counts and first positions stay as with QUESTION_MARK. For example, "café — 😀 ok"
// dropped must equal "caf   ok" marked.
TEST(Unwritable, DroppedIsTheTextWithoutThemCountedAsWithThem) {
    for (FormatCode target : eight_bit_targets()) {
        for (auto [text, without] : TEXTS) {
            SCOPED_TRACE(std::to_string(target) + ": " + text);
            Outcome marked = run(target, Unwritable::QUESTION_MARK, text);
            Outcome dropped = run(target, Unwritable::DROPPED, text);
            EXPECT_GT(unwritten(marked.diagnostics), 0u);
            EXPECT_EQ(dropped.diagnostics.lost, marked.diagnostics.lost);
            EXPECT_EQ(dropped.diagnostics.approximated, marked.diagnostics.approximated);
            EXPECT_EQ(dropped.diagnostics.first_lost, marked.diagnostics.first_lost);
            EXPECT_EQ(dropped.diagnostics.first_lost_line, marked.diagnostics.first_lost_line);
            // On targets that lose Latin letters, those letters vanish from the dropped output
            // too, so they are removed from the comparison text as well.
            const std::string rest = holds_latin(target) ? std::string(without) : without_latin(without);
            EXPECT_EQ(dropped.out, run(target, Unwritable::QUESTION_MARK, rest).out);
        }
    }
}

TEST(Unwritable, ALostSyllableGoesWhole) {
    int lacking = 0;
    for (FormatCode target : eight_bit_targets()) {
        // Only targets that lose sha on its own take part.
        if (run(target, Unwritable::QUESTION_MARK, "ஶா").diagnostics.lost == 0) continue;
        SCOPED_TRACE(target);
        ++lacking;
        // Dropping removes the whole syllable, aa sign included, and leaves both blanks around it.
        EXPECT_EQ(run(target, Unwritable::DROPPED, "க ஶா கெ").out, run(target, Unwritable::QUESTION_MARK, "க  கெ").out);
    }
    EXPECT_GE(lacking, 2);  // TSCII, the typewriter and C-DAC have no sha
}

TEST(Unwritable, RomanizedTextDropsTheBackslashOfATamilSwitchSpeltInALatinPassage) {
    const char* text = "Latin \\tamil here தமிழ்";
    for (FormatCode target : {FMT_NELVI, FMT_MADURAI}) {
        Outcome marked = run(target, Unwritable::QUESTION_MARK, text);
        Outcome dropped = run(target, Unwritable::DROPPED, text);
        // The marked run must hold exactly one "?", and the dropped run must be that output with
        // the "?" erased and the same one loss counted.
        ASSERT_EQ(marked.diagnostics.lost, 1u) << marked.out;
        std::string expected = marked.out;
        expected.erase(expected.find('?'), 1);
        EXPECT_EQ(dropped.out, expected);
        EXPECT_EQ(dropped.diagnostics.lost, 1u);
    }
}

TEST(Unwritable, TargetsThatHoldEverythingAreUnchanged) {
    // On targets that hold every character, the two settings must give the same bytes.
    for (FormatCode target : {FMT_UNICODE, FMT_NELVI, FMT_MADURAI}) {
        for (auto [text, without] : TEXTS) {
            EXPECT_EQ(run(target, Unwritable::DROPPED, text).out, run(target, Unwritable::QUESTION_MARK, text).out);
        }
    }
}

TEST(Unwritable, DroppedGivesTheSameBytesInAnyPieces) {
    // A fixed seed gives twenty repeatable cuttings per text, each of up to four cuts.
    std::mt19937 rng(5);
    for (FormatCode target : eight_bit_targets()) {
        for (auto [text, without] : TEXTS) {
            std::string whole = run(target, Unwritable::DROPPED, text).out;
            for (int round = 0; round < 20; ++round) {
                std::string_view t(text);
                ASSERT_EQ(run(target, Unwritable::DROPPED, t, testing::random_cuts(t.size(), rng, 4)).out, whole)
                    << target << ": " << text;
            }
        }
    }
}

}  // namespace
}  // namespace kaviron
