// The program as a stdin/stdout filter: a text cut at line ends, each piece
// converted by a process of its own, gives the same bytes as the whole text
// converted at once.  That is what lets a large corpus be converted by many
// processes or machines (GNU parallel, streaming jobs) and joined again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/format_table.h"
#include "core/letter_code.h"
#include "core/stream.h"
#include "program_runner.h"

namespace kaviron {
namespace {

using testing::run_program;

struct Format {
    const char* name;
    FormatCode code;
};

const Format FORMATS[] = {
    {"mylai", 1}, {"kaviron", 2}, {"typewriter", 3}, {"cdac", 4}, {"unicode", 5},
    {"tscii", 6}, {"university", 7}, {"nelvi", 8}, {"madurai", 9}, {"tam", 10}, {"tab", 11}, {"bamini", 12},
};

// Lines of Tamil words in letter code (syllables, lone consonants,
// independent vowels, digits), some with a Latin word in a roman passage that
// closes before the line ends.
std::string letter_code_lines(std::size_t lines) {
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text;
    for (std::size_t l = 0; l < lines; ++l) {
        for (int w = 1 + pick(6); w > 0; --w) {
            if (pick(12) == 0) {
                text += "\xB4Kaviron\xB3 ";
                continue;
            }
            for (int s = 1 + pick(4); s > 0; --s) {
                const int kind = pick(10);
                if (kind == 0) text += static_cast<char>('n' + pick(12));
                else if (kind == 1) text += static_cast<char>(FIRST_DIGIT + pick(10));
                else text += {static_cast<char>('A' + pick(24)), static_cast<char>('n' + pick(13))};
            }
            text += w > 1 ? " " : (pick(3) == 0 ? ".\r\n" : "\n");
        }
    }
    return text;
}

std::string write(FormatCode format, const std::string& letter_code) {
    std::string out;
    Chain chain(std::move(*writer_stages(format, STYLE_MODERN)),
                [&](ByteSpan b) { out.append(reinterpret_cast<const char*>(b.data()), b.size()); });
    chain.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(letter_code.data()), letter_code.size()));
    chain.finish();
    return out;
}

// Cuts `text` just after `n - 1` line ends picked with a fixed seed.
std::vector<std::string> split_at_line_ends(const std::string& text, std::size_t n) {
    std::vector<std::size_t> ends;
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) ends.push_back(i + 1);
    std::mt19937 random(11);
    std::vector<std::size_t> cuts;
    std::sample(ends.begin(), ends.end() - 1, std::back_inserter(cuts), n - 1, random);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        pieces.push_back(text.substr(from, cut - from));
        from = cut;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

TEST(FilterSplit, PiecesCutAtLineEndsConvertToTheWholeText) {
    const std::string letter_code = letter_code_lines(400);
    int pairs = 0;
    for (const Format& from : FORMATS) {
        // The source text is written by the program itself, so it is text
        // that the format's writer makes.
        if (!reader_stages(from.code) || !writer_stages(from.code, STYLE_MODERN)) continue;
        const std::string source = write(from.code, letter_code);
        const std::vector<std::string> pieces = split_at_line_ends(source, 5);
        ASSERT_EQ(pieces.size(), 5u);
        for (const Format& to : FORMATS) {
            if (!writer_stages(to.code, STYLE_MODERN)) continue;
            SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
            testing::RunResult whole = run_program({"-f", from.name, "-t", to.name}, source);
            ASSERT_EQ(whole.exit_code, 0) << whole.err;
            ASSERT_FALSE(whole.out.empty());
            std::string joined;
            for (const std::string& piece : pieces) {
                testing::RunResult r = run_program({"-f", from.name, "-t", to.name}, piece);
                ASSERT_EQ(r.exit_code, 0) << r.err;
                joined += r.out;
            }
            EXPECT_EQ(joined, whole.out);
            ++pairs;
        }
    }
    EXPECT_GE(pairs, 16);  // the four 8-bit encodings both ways at least
}

}  // namespace
}  // namespace kaviron
