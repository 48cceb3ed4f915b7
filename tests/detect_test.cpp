// detect_format as a library: what its answers always are (a distribution
// over the candidates, the best first), what it reads (the sample and no
// more), and the texts the issue names: Tamil with lines of English, text in
// other scripts, binary data, nothing at all.  Also the training's own
// pieces that the measurements rely on: the University spelling and the
// reproducible model.
#include "detect/detect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "conversion/format_names.h"
#include "conversion/format_table.h"
#include "core/stream.h"
#include "detect/readings.h"
#include "detect/training/model_building.h"
#include "detect/training/ngram_training.h"
#include "detect/training/texts.h"

namespace kaviron {
namespace {

// The span points into the string's own bytes, so it is valid only while that string lives and
// stays unchanged.
ByteSpan bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

const training::Corpus& corpus() {
    // Loaded once on first use and shared by every test in this file.
    static const training::Corpus c = training::load_project_corpus(KAVIRON_SOURCE_DIR);
    return c;
}

// Held-out lines of every Tamil part, and of the English.
std::vector<std::string> held_out_tamil() {
    std::vector<std::string> out;
    for (const training::CorpusPart& p : corpus().tamil) {
        std::vector<std::string> lines = training::lines_of(p.lines, training::Fold::HELD_OUT);
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}
std::vector<std::string> held_out_english() { return training::lines_of(corpus().english, training::Fold::HELD_OUT); }

// Builds the stages from one format to the other in modern style, with a sink that appends to out;
// finish() after the single push flushes what the stages still hold. The pair must have stages, as
// the result is dereferenced without a check.
std::string convert(FormatCode from, FormatCode to, const std::string& text) {
    std::string out;
    Chain chain(std::move(*conversion_stages(from, to, STYLE_MODERN)),
                [&](ByteSpan b) { out.append(reinterpret_cast<const char*>(b.data()), b.size()); });
    chain.push(bytes_of(text));
    chain.finish();
    return out;
}

struct Input {
    std::string name;
    std::string bytes;
};

// Texts of every kind detection meets.
std::vector<Input> assorted_inputs() {
    // Covers 40 held-out lines in each source format, whole, cut to 40 bytes and cut to 3 bytes
    // (the cuts may split a multi-byte letter), plus 3000 bytes of English, one letter, a blank
    // line, 100 zero bytes and 5000 random bytes from a fixed seed.
    std::vector<Input> in;
    const std::vector<std::string> held_out = held_out_tamil();
    const std::string tamil = training::joined({held_out.begin(), held_out.begin() + 40});
    for (const training::SourceText& s : training::source_texts()) {
        const std::string text = training::written_in(s.format, tamil);
        in.push_back({format_name(s.format), text});
        in.push_back({format_name(s.format) + ", 40 bytes", text.substr(0, 40)});
        in.push_back({format_name(s.format) + ", 3 bytes", text.substr(0, 3)});
    }
    in.push_back({"english", training::joined(held_out_english()).substr(0, 3000)});
    in.push_back({"one letter", "a"});
    in.push_back({"blank line", "\n"});
    in.push_back({"zero bytes", std::string(100, '\0')});
    std::mt19937 random(17);
    std::string noise(5000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    in.push_back({"random bytes", noise});
    return in;
}

// For every input the candidates must be exactly the candidates of every format with reader stages
// plus NOT_TAMIL, each named once. They must be sorted by falling confidence in [0, 1], sum to 1
// within 1e-9, and be mirrored by best and runner_up.
TEST(DetectFormat, ConfidencesAreADistributionOverTheCandidates) {
    std::set<FormatCode> readable;
    for (const FormatName& f : format_names()) {
        // Several formats can share one candidate, so the set holds candidate_of of each readable
        // format rather than the format itself.
        if (reader_stages(f.code)) readable.insert(training::candidate_of(f.code));
    }
    for (const Input& input : assorted_inputs()) {
        SCOPED_TRACE(input.name);
        const Detection d = detect_format(bytes_of(input.bytes));
        EXPECT_FALSE(d.empty);
        double sum = 0.0;
        std::set<FormatCode> seen;
        for (std::size_t i = 0; i < d.candidates.size(); ++i) {
            const Candidate& c = d.candidates[i];
            EXPECT_GE(c.confidence, 0.0);
            EXPECT_LE(c.confidence, 1.0);
            if (i > 0) {
                EXPECT_LE(c.confidence, d.candidates[i - 1].confidence);
            }
            EXPECT_TRUE(seen.insert(c.format).second) << "named twice: " << c.format;
            EXPECT_NE(c.format, FMT_MADURAI) << "Madurai text is read by the Nelvi reader and named so";
            sum += c.confidence;
        }
        EXPECT_NEAR(sum, 1.0, 1e-9);
        std::set<FormatCode> expected = readable;
        expected.insert(NOT_TAMIL);
        EXPECT_EQ(seen, expected);
        // At least two candidates are needed for runner_up to be the second entry.
        ASSERT_GE(d.candidates.size(), 2u);
        EXPECT_EQ(d.best.format, d.candidates[0].format);
        EXPECT_EQ(d.best.confidence, d.candidates[0].confidence);
        EXPECT_EQ(d.runner_up.format, d.candidates[1].format);
        EXPECT_EQ(d.runner_up.confidence, d.candidates[1].confidence);
    }
}

// Empty input is the one case that gives no distribution: the empty flag is set and every
// confidence, including the best, is 0.
TEST(DetectFormat, NothingToReadIsNotTamilWithNoConfidence) {
    const Detection d = detect_format({});
    EXPECT_TRUE(d.empty);
    EXPECT_EQ(d.best.format, NOT_TAMIL);
    EXPECT_EQ(d.best.confidence, 0.0);
    for (const Candidate& c : d.candidates) EXPECT_EQ(c.confidence, 0.0);
    EXPECT_EQ(candidate_name(NOT_TAMIL), "not-tamil");
    EXPECT_EQ(candidate_name(FMT_MYLAI), "mylai");
}

TEST(DetectFormat, DataAndOtherScriptsAreNotTamil) {
    std::mt19937 random(5);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // Reads the whole program executable; only its first 30000 bytes are used.
    std::ifstream program(KAVIRON_BINARY, std::ios::binary);
    std::string executable((std::istreambuf_iterator<char>(program)), {});
    const Input inputs[] = {
        {"random bytes", noise},
        {"the program itself", executable.substr(0, 30000)},
        {"zero bytes", std::string(4096, '\0')},
        {"Russian", "Все люди рождаются свободными и равными в своём достоинстве и правах.\n"},
        {"Hindi", "सभी मनुष्यों को गौरव और अधिकारों के मामले में जन्मजात स्वतन्त्रता प्राप्त है।\n"},
        {"Malayalam", "മനുഷ്യരെല്ലാവരും തുല്യാവകാശങ്ങളോടും അന്തസ്സോടും സ്വാതന്ത്ര്യത്തോടുംകൂടി ജനിച്ചിട്ടുള്ളവരാണ്.\n"},
        {"French in Latin-1", "Tous les \xEAtres humains naissent libres et \xE9gaux en dignit\xE9 et en droits.\n"},
        {"English", training::joined(held_out_english()).substr(0, 2000)},
    };
    // Each of these must be named not-tamil, and with at least the -f auto threshold, so that -f
    // auto refuses it outright.
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const Detection d = detect_format(bytes_of(input.bytes));
        EXPECT_EQ(d.best.format, NOT_TAMIL) << candidate_name(d.best.format) << " " << d.best.confidence;
        EXPECT_GE(d.best.confidence, AUTO_THRESHOLD);
    }
}

TEST(DetectFormat, TamilWithLinesOfEnglishIsItsTamilFormat) {
    // Pages of held-out Tamil with an English line after every Tamil line,
    // and after every third: in the font encodings the English comes out as
    // ASCII, which their readers turn into Tamil of no sense.
    const std::vector<std::string> tamil = held_out_tamil();
    const std::vector<std::string> english = held_out_english();
    // First an English line after every Tamil line, then after every third.
    for (std::size_t every : {1, 3}) {
        const std::string mixed = training::mixed_text(tamil, english, every);
        for (const training::SourceText& s : training::source_texts()) {
            SCOPED_TRACE(format_name(s.format) + ", an English line after every " + std::to_string(every));
            std::size_t right = 0, total = 0;
            // Cuts the mixed text into PAGE_LENGTH pages and checks at most the first 40. There
            // must be at least 20, and every page checked must be named the right candidate.
            for (const std::string& page :
                 training::pages(training::written_in(s.format, mixed), training::PAGE_LENGTH)) {
                if (total == 40) break;
                ++total;
                right += detect_format(bytes_of(page)).best.format == s.candidate ? 1 : 0;
            }
            ASSERT_GE(total, 20u);
            EXPECT_EQ(right, total);
        }
    }
}

TEST(DetectFormat, BaminiTextIsNamedTypewriterWhoseReaderReadsItsLetters) {
    // Detection names Bamini text typewriter (same keyboard layout); that
    // holds because the typewriter reader reads every letter Bamini writes:
    // every syllable, and every line of the corpus that is Tamil and blanks,
    // with no sign after a sign, and comes back through Bamini.
    std::vector<std::string> lines;
    // The empty sign gives the consonant with no sign after it, so each consonant has 13 forms.
    const char* const signs[] = {"", "ா", "ி", "ீ", "ு", "ூ", "ெ", "ே", "ை", "ொ", "ோ", "ௌ", "்"};
    for (const char* consonant : {"க", "ங", "ச", "ஞ", "ட", "ண", "த", "ந", "ப", "ம", "ய", "ர", "ல", "வ", "ழ",
                                  "ள", "ற", "ன", "ஜ", "ஷ", "ஸ", "ஹ"}) {
        // 22 consonants times 13 signs, each between அ and ம, give 286 lines; the 13 vowel lines
        // below bring the syllables to 299.
        for (const char* sign : signs) lines.push_back(std::string("அ") + consonant + sign + "ம");
    }
    for (const char* vowel : {"அ", "ஆ", "இ", "ஈ", "உ", "ஊ", "எ", "ஏ", "ஐ", "ஒ", "ஓ", "ஔ", "ஃ"}) {
        lines.push_back(std::string(vowel) + "ம");
    }
    // Lines before this index are the syllables, which are always compared; corpus lines come
    // after it and are compared only when Bamini itself reads them back.
    const std::size_t syllables = lines.size();
    for (const training::CorpusPart& part : corpus().tamil) {
        for (const std::string& line : part.lines) {
            // Tamil letters are E0 AE/AF xx; a blank is the only other byte
            // allowed.  Signs (U+0BBE..U+0BCD) come one after a letter.
            bool letters = !line.empty(), after_sign = false;
            for (std::size_t i = 0; letters && i < line.size();) {
                if (line[i] == ' ') {
                    after_sign = false;
                    ++i;
                    continue;
                }
                // i + 2 < size makes sure the whole three-byte sequence is there before its bytes
                // are read.
                letters = i + 2 < line.size() && line[i] == '\xE0' && (line[i + 1] == '\xAE' || line[i + 1] == '\xAF');
                if (!letters) break;
                // Decodes the letter from its last two bytes: E0 AE 95 gives 0x0B80 + 0 + (0x95 &
                // 0x3F = 0x15) = 0x0B95, and E0 AF 8D gives 0x0B80 + 0x40 + 0x0D = 0x0BCD.
                const unsigned code = 0x0B80 + (line[i + 1] == '\xAF' ? 0x40 : 0) + (static_cast<unsigned char>(line[i + 2]) & 0x3F);
                const bool sign = code >= 0x0BBE && code <= 0x0BCD;
                letters = !(sign && after_sign);
                after_sign = sign;
                i += 3;
            }
            if (letters) lines.push_back(line);
        }
    }
    // All the lines are written in Bamini once, then read back to Unicode by both the Bamini
    // reader and the typewriter reader.
    const std::string bamini = convert(FMT_UNICODE, FMT_BAMINI, training::joined(lines));
    // getline drops each '\n', so each part lines up with one line of the input.
    auto split = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    const std::vector<std::string> as_bamini = split(convert(FMT_BAMINI, FMT_UNICODE, bamini));
    const std::vector<std::string> as_typewriter = split(convert(FMT_TYPEWRITER, FMT_UNICODE, bamini));
    ASSERT_EQ(as_bamini.size(), lines.size());
    ASSERT_EQ(as_typewriter.size(), lines.size());
    std::size_t compared = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A corpus line that Bamini cannot carry through its own reader is not held against the
        // typewriter reader.
        if (i >= syllables && as_bamini[i] != lines[i]) continue;
        ++compared;
        EXPECT_EQ(as_typewriter[i], lines[i]);
    }
    // More than 5000 compared lines keeps the check from passing on an almost empty set.
    EXPECT_GT(compared, 5000u);
    EXPECT_EQ(training::candidate_of(FMT_BAMINI), FMT_TYPEWRITER);
}

TEST(DetectFormat, ReadsTheSampleAndNoMore) {
    std::string text = training::written_in(FMT_TSCII, training::joined(held_out_tamil()));
    while (text.size() < 2 * DETECT_SAMPLE) text += text;
    const Detection whole = detect_format(bytes_of(text));
    const Detection sample = detect_format(bytes_of(text.substr(0, DETECT_SAMPLE)));
    // The sample followed by as many zero bytes must give the same result as the whole text, to
    // the exact confidence, which shows that nothing past DETECT_SAMPLE bytes is read.
    const Detection spoilt = detect_format(bytes_of(text.substr(0, DETECT_SAMPLE) + std::string(DETECT_SAMPLE, '\0')));
    for (const Detection* d : {&sample, &spoilt}) {
        ASSERT_EQ(d->candidates.size(), whole.candidates.size());
        for (std::size_t i = 0; i < whole.candidates.size(); ++i) {
            EXPECT_EQ(d->candidates[i].format, whole.candidates[i].format);
            EXPECT_EQ(d->candidates[i].confidence, whole.candidates[i].confidence);
        }
    }
    EXPECT_EQ(whole.best.format, FMT_TSCII);
}

TEST(NgramModel, ProbabilitiesAfterAnyHistoryAddUpToOne) {
    // A model trained on part of the corpus: after any two symbols, seen
    // together or not, the costs of every next symbol are those of a
    // distribution (to within the rounding of costs to 1/16 nat).
    using namespace detection;
    std::vector<std::vector<Symbol>> texts;
    // Takes up to 500 training lines of the first Tamil part, each with its line end, plus 5000
    // bytes of English as one text, and trains an order-3 model on them.
    for (const std::string& line : training::lines_of(corpus().tamil[0].lines, training::Fold::TRAIN)) {
        texts.push_back(reading_symbols(bytes_of(line + "\n")));
        if (texts.size() == 500) break;
    }
    texts.push_back(reading_symbols(bytes_of(training::joined(held_out_english()).substr(0, 5000))));
    const training::TrainedNgram trained = training::train_ngram(texts, 3);
    const NgramTable table = trained.table();
    const NgramScorer scorer(table);
    // The cost of a symbol sequence scored as one line, taken from line_costs.
    auto cost = [&](const std::vector<Symbol>& symbols) { return scorer.line_costs(symbols).at(0); };
    const Symbol ka = reading_symbol(0x0B95), pulli = reading_symbol(0x0BCD), a = READING_ASCII['a'];
    // The histories mix pairs the training text has together with pairs it likely lacks, so both
    // the seen path and the backed-off path are checked.
    const std::vector<std::vector<Symbol>> histories = {{ka, pulli}, {BLANK, ka},          {a, READING_ASCII['n']},
                                                        {DIGIT, ka}, {REPLACEMENT, OTHER}, {READING_ASCII['q'], ka}};
    for (const std::vector<Symbol>& h : histories) {
        SCOPED_TRACE(::testing::Message() << int{h[0]} << " " << int{h[1]});
        double sum = 0.0;
        // exp(-(cost of h then s minus cost of h)) is the probability of s after h. Summed over
        // symbols 1 and up, it should come to 1 within the 0.04 that cost rounding allows.
        for (unsigned s = 1; s < SYMBOL_COUNT; ++s) {
            if (s == NEWLINE) continue;  // a line end closes the line: scored below
            sum += std::exp(-(cost({h[0], h[1], static_cast<Symbol>(s)}) - cost(h)));
        }
        sum += std::exp(-(cost({h[0], h[1], NEWLINE}) - cost(h)));
        EXPECT_NEAR(sum, 1.0, 0.04);
    }
}

TEST(UniversitySpelling, ReadsBackAsTheTextItWasMadeFrom) {
    // The University reader caps clusters of consonants, so a few names of
    // foreign sounds ("pikSlkaL") lose a letter; every other line comes back.
    std::size_t lines = 0, back = 0;
    for (const training::CorpusPart& part : corpus().tamil) {
        for (const std::string& line : part.lines) {
            // Lines the University spelling cannot write come back empty and are neither counted
            // nor compared.
            const std::string spelt = training::written_in(FMT_UNIVERSITY, line + "\n");
            if (spelt.empty()) continue;
            ++lines;
            back += convert(FMT_UNIVERSITY, FMT_UNICODE, spelt) == line + "\n" ? 1 : 0;
        }
    }
    // More than 11000 lines must be checked, and at least 99.5% must come back unchanged.
    EXPECT_GT(lines, 11000u);
    EXPECT_GE(static_cast<double>(back) / static_cast<double>(lines), 0.995) << back << " of " << lines;
}

TEST(DetectionModel, TrainingTwiceGivesTheSameTable) {
    // The process id in the file name keeps runs in parallel from writing the same temporary file.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("kaviron-detect-model-" + std::to_string(::getpid()) + ".cpp");
    // Runs the training program through the shell with the output path and the source folder,
    // discarding what it prints; it must exit with 0.
    const std::string command =
        std::string(KAVIRON_TRAIN_MODEL) + " " + out.string() + " " + KAVIRON_SOURCE_DIR + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string again = slurp(out);
    std::filesystem::remove(out);
    // The fresh table must equal the model source in use byte for byte, so training is
    // reproducible and the built model matches its data.
    EXPECT_EQ(again, slurp(KAVIRON_DETECT_MODEL_SOURCE));
}

}  // namespace
}  // namespace kaviron
