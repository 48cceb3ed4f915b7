// Every line of the corpus from Unicode to each target and back, as the
// pipeline chains the converters.  A line comes back unchanged unless a row
// of the table below explains each difference: its rewrite is applied to
// the line, and what comes back must equal the rewritten line exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "chain_testing.h"
#include "conversion/format_table.h"
#include "converter_testing.h"
#include "core/stream.h"

namespace kaviron {
namespace {

// One bit per target, so an Exception row can name several targets by OR-ing their bits.
enum TargetBit : unsigned {
    GLYPH_MODERN = 1u << 0,
    GLYPH_OLD = 1u << 1,
    GLYPH_PROPOSED = 1u << 2,
    MYLAI = 1u << 3,
    TYPEWRITER = 1u << 4,
    CDAC = 1u << 5,
    TSCII = 1u << 6,
    NELVI = 1u << 7,
    MADURAI = 1u << 8,
    TAM = 1u << 9,
    TAB = 1u << 10,
    BAMINI = 1u << 11,
};
// The glyph-font family; only the first row uses the whole set.
constexpr unsigned FROM_GLYPHS = GLYPH_MODERN | GLYPH_OLD | GLYPH_PROPOSED | MYLAI | TYPEWRITER | CDAC;
// Nelvi and Madurai, which share most of the reader rows below.
constexpr unsigned ROMANIZED = NELVI | MADURAI;

// Three targets share FMT_GLYPH and differ only in style, so the bit, not the format, tells them
// apart. The name keys the per-row counts, so each must be unique.
struct Target {
    const char* name;
    TargetBit bit;
    FormatCode format;
    StyleOption style;
};

constexpr Target TARGETS[] = {
    {"glyph font, modern", GLYPH_MODERN, FMT_GLYPH, STYLE_MODERN},
    {"glyph font, old", GLYPH_OLD, FMT_GLYPH, STYLE_OLD},
    {"glyph font, proposed", GLYPH_PROPOSED, FMT_GLYPH, STYLE_PROPOSED},
    {"Mylai", MYLAI, FMT_MYLAI, STYLE_MODERN},
    {"typewriter", TYPEWRITER, FMT_TYPEWRITER, STYLE_MODERN},
    {"C-DAC", CDAC, FMT_CDAC, STYLE_MODERN},
    {"TSCII", TSCII, FMT_TSCII, STYLE_MODERN},
    {"Nelvi", NELVI, FMT_NELVI, STYLE_MODERN},
    {"Madurai", MADURAI, FMT_MADURAI, STYLE_MODERN},
    {"TAM", TAM, FMT_TAM, STYLE_MODERN},
    {"TAB", TAB, FMT_TAB, STYLE_MODERN},
    {"Bamini", BAMINI, FMT_BAMINI, STYLE_MODERN},
};

// Where the target cannot give the Unicode text back.  `pattern` is an
// ECMAScript regex over the UTF-8 text (no bracket classes of Tamil
// letters: they are several bytes each; {C} stands for any consonant and
// {S} for any vowel sign but the pulli); every match is replaced by
// `becomes` in regex_replace's format, or, where `becomes` is null, by what
// the target's own reader makes of the matched bytes.  Rows apply in order.
struct Exception {
    // Bitmask of the TargetBit values the row applies to.
    unsigned targets;
    // Written with the {C} and {S} placeholders, which are expanded before compiling.
    const char* pattern;
    // Null means the matched bytes are run back through the target's own reader.
    const char* becomes;
    // Printed with the row's counts and used as the trace when the row is found unneeded.
    const char* reason;
};

// Each row works on the text as the earlier rows left it, so moving a row can change what a later
// pattern still finds. Every row must be needed by at least one line of each target it names, or
// the test fails.
const Exception EXCEPTIONS[] = {
    {FROM_GLYPHS, "்ி", "்?", "an i sign after the pulli has no glyph: the mask makes it \"?\""},
    {MYLAI, "'", " ", "Mylai's apostrophe is the glyph of e: the map writes a blank"},
    {MYLAI | TYPEWRITER, ";", ",", "the semicolon is a glyph position (Mylai's i, the typewriter's pulli): the map writes a comma"},
    {MYLAI | TYPEWRITER | CDAC, "[A-Za-z]+", nullptr,
     "these fonts draw Tamil on the ASCII letters: a Latin word reads back as the Tamil its bytes draw"},
    {TAM | BAMINI, "[A-Za-z]", "?", "TAM and Bamini draw Tamil on the ASCII letters: a Latin letter is written as \"?\""},
    {BAMINI, "'", "?", "Bamini's quote keys draw curly quotes: the straight apostrophe is written as \"?\""},
    {ROMANIZED, "ஃ(?!ஃ)", "", "an aytham is written only as the \"q\" of a pair: the pair comes back as one aytham"},
    {ROMANIZED, "ட்ர", "ற்ற", "\"tr\" is read as rra, pulli, rra"},
    {ROMANIZED, "ட்த", "த்த", "\"tth\" is read as ta, pulli, ta"},
    {ROMANIZED, "ஸ்ஹ", "ஷ", "\"SH\" is read as ssa"},
    {ROMANIZED, "ஸ்ரி", "ஸ்ரீ", "\"Sri\" is read as the sri ligature"},
    {ROMANIZED, "ன்ஷ", "ஞ்ச்க", "\"nsh\" is read as \"ns\", nya, pulli, ca, and \"h\", ka"},
    {NELVI, "ன்ங்க", "ங்ங", "both nasals before ka are written \"n\": \"nng\" is read as nga, pulli, nga"},
    {ROMANIZED, "ன்ங்", "ந்\xEF\xBF\xBDஃ",
     "\"nNG\" is read as \"nN\", dental na, and \"G\", a glyph code, after which the pulli is the aytham"},
    {ROMANIZED, "ன்ஜ", "ஞ்ஜ", "\"nj\" is read as nya, pulli, ja"},
    {ROMANIZED, "ன்ர", "ன்ற", "\"nr\" is read as alveolar na, pulli, rra"},
    {ROMANIZED, "ன்ண", "ந", "\"nN\" is read as dental na"},
    {ROMANIZED, "ன்ஞ", "ந்ய", "\"nNY\" is read as \"nN\", dental na, and \"Y\", ya"},
    {NELVI, "({S}|{C})ந({S})(?=த)", "$1ன$2",
     "a nasal before its own stop, a vowel between, is written \"n\", read as alveolar na"},
    {ROMANIZED, "ுஎ", "ுவெ", "\"ue\" is read as u, va, e"},
    {ROMANIZED, "ுஅ", "ுவ", "\"ua\" is read as u, va, a"},
    {ROMANIZED, "ிஆ", "ியஅ", "\"iaa\" is read as \"ia\", i, ya, a, and \"a\""},
    {ROMANIZED, "ிஎ", "ீ", "\"ie\" is read as ii"},
    {NELVI, "ண்ணி(?=ட)", "னி", "a nasal before its own stop, a vowel between, is written \"n\": \"Nn\" is read as alveolar na"},
    {NELVI, "([A-Za-z_\\\\@][ -~]*)ன", "$1ந",
     "after a roman passage the alveolar na is written \"n\", which the reader takes for a word-initial dental na"},
    {MADURAI, "ன்ற்ற", "ண்ட்ர", "\"ntr\" is read as \"nt\", nna, pulli, tta, and \"r\", ra"},
    {MADURAI, "ன்க", "ங்க", "alveolar na before a stop is written \"n\": \"nk\" is read as nga, pulli, ka"},
    {MADURAI, "ன்ச", "ஞ்ச", "alveolar na before a stop is written \"n\": \"ns\" is read as nya, pulli, ca"},
    {MADURAI, "ன்ட", "ண்ட", "alveolar na before a stop is written \"n\": \"nt\" is read as nna, pulli, tta"},
    {MADURAI, "ன்த", "ந்த", "alveolar na before a stop is written \"n\": \"nth\" is read as dental na, pulli, ta"},
    {MADURAI, "(^|[^\\x80-\\xFF])ன", "$1ந",
     "Madurai writes alveolar na as \"n\", which after a plain byte begins a word and is read as dental na"},
    {ROMANIZED, "கிரா(?:ண|ன)்", "கிறான்", "\"kiraan\" is read as a verb ending"},
    {ROMANIZED, "்அ", "", "a consonant with the pulli and the vowel a after it are read as one syllable"},
    {ROMANIZED, "்ஆ", "ா", "a consonant with the pulli and the vowel aa after it are read as one syllable"},
    {ROMANIZED, "்எ", "ெ", "a consonant with the pulli and the vowel e after it are read as one syllable"},
    {ROMANIZED, "்உ", "ு", "a consonant with the pulli and the vowel u after it are read as one syllable"},
    {ROMANIZED, "்ஈ", "ீ", "a consonant with the pulli and the vowel ii after it are read as one syllable"},
    {ROMANIZED, "்ஐ", "ை", "a consonant with the pulli and the vowel ai after it are read as one syllable"},
    {ROMANIZED, "({C}்{C}்)(?:{C}்)+(?!$)", "$1",
     "the reader keeps at most two consonants with the pulli before the next one (the text's last pulli is not capped)"},
    {ROMANIZED, "ர்(க|ட|ச)்$", "ர்$1்$1்",
     "\"rk\", \"rt\" and \"rch\" are read with a doubled stop, and the last pulli of the text is written without the cap"},
};

// One helper serves both directions and the reading of matched fragments for the null rows.
std::string convert(FormatCode from, FormatCode to, StyleOption style, const std::string& text) {
    return testing::convert_through(from, to, style, text, 0);
}

using testing::corpus_lines;

TEST(CorpusRoundTrip, EveryTargetGivesTheLineBackButForTheListedExceptions) {
    const std::vector<std::string> names = corpus_lines();
    const std::vector<std::string> ui = corpus_lines(KAVIRON_UI_CORPUS);
    // corpus_lines returns an empty vector when the file cannot be opened, so these floors turn a
    // missing or short corpus into a failure instead of a pass.
    ASSERT_GT(names.size(), 7000u);
    ASSERT_GT(ui.size(), 1500u);
    // Compiled once, in the same order as EXCEPTIONS, so patterns[k] belongs to row k.
    std::vector<std::regex> patterns;
    for (const Exception& e : EXCEPTIONS) {
        std::string pattern = e.pattern;
        for (auto [name, set] : {std::pair{"{C}", "(?:க|ங|ச|ஞ|ட|ண|த|ந|ப|ம|ய|ர|ல|வ|ழ|ள|ற|ன|ஷ|ஸ|ஜ|ஹ)"},
                                 std::pair{"{S}", "(?:ா|ி|ீ|ு|ூ|ெ|ே|ை|ொ|ோ|ௌ)"}}) {
            // Both placeholders are three characters long, hence the 3. The search restarts from
            // the start each time, which ends because the groups contain no placeholder.
            for (std::size_t at; (at = pattern.find(name)) != std::string::npos;) pattern.replace(at, 3, set);
        }
        patterns.emplace_back(pattern);
    }
    // Per row, per target: the lines that would fail without the row.
    std::vector<std::map<std::string, std::size_t>> needed(std::size(EXCEPTIONS));
    for (const Target& t : TARGETS) {
        // The user-interface text, Latin words and punctuation among the
        // Tamil, goes to the targets that hold ASCII as it is.
        std::vector<std::string> lines = names;
        // The interface lines go only to targets outside the five that draw Tamil on ASCII
        // letters; every target gets the names corpus.
        if (!(t.bit & (MYLAI | TYPEWRITER | CDAC | TAM | BAMINI))) lines.insert(lines.end(), ui.begin(), ui.end());
        std::size_t failures = 0, changed = 0, marked = 0, marked_back = 0;
        for (const std::string& line : lines) {
            // Unicode to the target and back, with the same style both ways.
            std::string back = convert(t.format, FMT_UNICODE, t.style, convert(FMT_UNICODE, t.format, t.style, line));
            // Underscores and backslashes are the user's characters: they all come back, in their places
            // among the ASCII of the line.
            if (line.find_first_of("_\\") != std::string::npos) {
                ++marked;
                marked_back += back == line;
                // Keeps only bytes below 0x80, dropping the multi-byte Tamil, so only the ASCII
                // and its order are compared.
                auto ascii = [](const std::string& text) {
                    std::string a;
                    for (char c : text)
                        if (static_cast<unsigned char>(c) < 0x80) a += c;
                    return a;
                };
                EXPECT_EQ(ascii(back), ascii(line)) << t.name << ": " << line;
            }
            // An unchanged line needs no row; every other line must be explained by the rows.
            if (back == line) continue;
            ++changed;
            // The line as the rows make it, leaving out row `skipped`; `used`
            // gets the rows that changed it.
            auto rewrite = [&](std::size_t skipped, std::vector<std::size_t>* used) {
                std::string text = line;
                for (std::size_t k = 0; k < std::size(EXCEPTIONS); ++k) {
                    if (k == skipped || !(EXCEPTIONS[k].targets & t.bit)) continue;
                    std::string before = text;
                    if (EXCEPTIONS[k].becomes) {
                        text = std::regex_replace(text, patterns[k], EXCEPTIONS[k].becomes);
                    } else {
                        // Copies each stretch between matches as it is and puts in what the
                        // target's reader makes of the match. For Mylai, a Latin word becomes the
                        // Tamil its bytes draw.
                        std::string read;
                        std::size_t from = 0;
                        for (std::sregex_iterator m(text.begin(), text.end(), patterns[k]), end; m != end; ++m) {
                            read += text.substr(from, static_cast<std::size_t>(m->position()) - from);
                            read += convert(t.format, FMT_UNICODE, t.style, m->str());
                            // `from` ends up past the last match, so the tail after it is appended
                            // unchanged.
                            from = static_cast<std::size_t>(m->position() + m->length());
                        }
                        text = read + text.substr(from);
                    }
                    // A row is credited only when it changed the text, so a pattern that matched
                    // nothing does not count as used.
                    if (used && text != before) used->push_back(k);
                }
                return text;
            };
            std::vector<std::size_t> used;
            // Passing the number of rows as `skipped` indexes no row, so every row applies.
            std::string expected = rewrite(std::size(EXCEPTIONS), &used);
            if (back != expected) {
                // Every failure is counted, but only the first 40 per target are printed, to keep
                // the log bounded.
                if (++failures <= 40) {
                    ADD_FAILURE() << t.name << ": " << line << "\n  back     " << back << "\n  expected " << expected;
                }
                continue;
            }
            for (std::size_t k : used) {
                // A row is needed for this line when leaving it out gives a different result. Only
                // lines that already match their rewrite are counted, and a row whose effect
                // another row repeats gets no credit.
                if (rewrite(k, nullptr) != back) ++needed[k][t.name];
            }
        }
        EXPECT_EQ(failures, 0u) << t.name;
        std::printf("%s: %zu of %zu lines come back changed; %zu of the %zu with \"_\" or \"\\\" come back unchanged\n",
                    t.name, changed, lines.size(), marked_back, marked);
    }
    for (std::size_t k = 0; k < std::size(EXCEPTIONS); ++k) {
        SCOPED_TRACE(EXCEPTIONS[k].reason);
        std::string counts;
        for (const Target& t : TARGETS) {
            if (!(EXCEPTIONS[k].targets & t.bit)) continue;
            // count() before at() reads the map without adding a zero entry for a target that
            // never needed the row.
            std::size_t n = needed[k].count(t.name) ? needed[k].at(t.name) : 0;
            counts += std::string(" ") + t.name + "=" + std::to_string(n);
            // A zero for any target the row names means no line of that target needs the row.
            EXPECT_GT(n, 0u) << "no longer needed for " << t.name;
        }
        // Prints each row's per-target counts with its reason, to show how much each row still
        // covers.
        std::printf("row %zu:%s  (%s)\n", k, counts.c_str(), EXCEPTIONS[k].reason);
    }
}

}  // namespace
}  // namespace kaviron
