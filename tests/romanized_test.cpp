/*
 * Tests read_romanized, the reader that turns romanized Tamil text into letter codes. The case
 * tables at the top each pass a whole input through `read` in one call and compare hex. The
 * randomized tests feed the stateful overload through the shared `convert` and `end` lambdas in
 * pieces and with small output rooms, and expect the same bytes as one call within
 * read_romanized_max_output. The last part drives token_table_fault and expansion_table_fault on
 * doctored copies of a plain table, both in static_asserts and at run time, so that each malformed
 * entry is named by its own message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "converter_testing.h"
#include "readers/romanized.h"
#include "readers/romanized_tokens.h"
#include "writers/glyph_font.h"

namespace kaviron {
namespace {

using testing::to_hex;

std::string read(std::string_view text) {
    // One call with the worst-case room for the input length, so the output is never cut short by
    // lack of room.
    return testing::one_call(read_romanized, text, read_romanized_max_output(text.size()));
}

// The expected output is the raw letter-code string; cases with high bytes split literals so that
// a hex escape does not swallow the following letter.
struct Case {
    const char* name;
    std::string_view in;
    std::string_view out;
};

void check(const Case* cases, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        SCOPED_TRACE(cases[k].name);
        // Compares in hex so that high bytes and control codes are visible in a failure; the raw
        // output is appended as a second view.
        EXPECT_EQ(to_hex(read(cases[k].in)), to_hex(cases[k].out)) << read(cases[k].in);
    }
}

using namespace std::string_view_literals;

// Cases for the closing pulli, plain bytes, whole words, verb endings and the sri sign. "k" alone
// gives "Az", since a consonant with nothing after it gets the pulli at the end. "srI" is not the
// sri sign and reads as two pulli consonants and a letter.
TEST(ReadRomanized, LettersPulliAndPlainBytes) {
    const Case cases[] = {
        {"empty", "", ""},
        {"a", "a", "n"},
        {"closing pulli", "k", "Az"},
        {"pulli before a stop", "ka.", "An."},
        {"pulli before a digit", "k1", "Az1"},
        {"pulli before a blank", "k ", "Az "},
        {"pulli before a high byte", "k\xE9", "Az\xE9"},
        {"vaNakkam", "vaNakkam", "NnFnAzAnJz"},
        {"thamizh", "thamizh", "GnJpOz"},
        {"kaNNan", "kaNNan", "AnFzFnRz"},
        {"pon", "pon", "IwRz"},
        {"aana", "aana", "oRn"},
        {"kiraan", "kiraan", "ApQoRz"},
        {"kiradhu", "kiradhu", "ApQnGr"},
        {"giraay", "giraay", "ApQoKz"},
        {"ei", "ei", "tKz"},
        {"ia", "ia", "pKn"},
        {"f", "f", "zIz"},
        {"ff", "ff", "zIzIz"},
        {"kf", "kf", "AzIz"},
        {"q", "q", "z"},
        {"kq", "kq", "Az"},
        {"aq", "aq", "nz"},
        {"Sri", "Sri", "\xAF"},
        {"shri", "shri", "\xAF"},
        {"sree", "sree", "\xAF"},
        {"srI", "srI", "CzLq"},
        {"KS", "KS", "AzUz"},
        {"ksha", "ksha", "Xn"},
        {"frka", "frka", "zIzLzAzAn"},
    };
    check(cases, std::size(cases));
}

// A "n" opening a word reads as the dental na ("H"), as after a digit or a blank. Inside a word it
// reads as the alveolar na ("R"), as in "anaan" -> "nRoRz".
TEST(ReadRomanized, WordInitialNa) {
    const Case cases[] = {
        {"naan", "naan", "HoRz"},
        {"anaan", "anaan", "nRoRz"},
        {"Nnaan", "Nnaan", "RoRz"},
        {"1naan", "1naan", "1HoRz"},
        {"ndru", "ndru", "HzQr"},
        {"nandri", "nandri", "HnRzQp"},
        {"nanRi", "nanRi", "HnRzQp"},
        {"vetri", "vetri", "NtQzQp"},
        {"after a blank", "pon naan", "IwRz HoRz"},
    };
    check(cases, std::size(cases));
}

// At most two pulli consonants stay before the next consonant. In "akkkka" the third "k" is
// dropped, giving "nAzAzAn". A third one is kept when the text ends ("akkk") and is dropped when a
// non-letter follows ("akkk.").
TEST(ReadRomanized, ClusterCap) {
    const Case cases[] = {
        {"akkkka", "akkkka", "nAzAzAn"},
        {"rkkpa", "rkkpa", "LzAzIn"},
        {"rkkka", "rkkka", "LzAzAn"},
        {"two pullis stay", "akka", "nAzAn"},
        {"the cap needs five codes", "kkk", "AzAzAz"},
        {"a stop takes the third consonant's place", "akkk.", "nAzAz."},
        {"the end keeps the third consonant", "akkk", "nAzAzAz"},
    };
    check(cases, std::size(cases));
}

// An "@" that starts no known token is copied, and the rest is read as ordinary letters: "@x" ->
// "@Xz". A token cut short by the end of the text is not completed.
TEST(ReadRomanized, AtSignTokens) {
    const Case cases[] = {
        {"Om", "@Om", "\xAE"},
        {"digit", "@9", "\xA9"},
        {"digit then ASCII", "@10", "\xA1" "0"},
        {"no token", "@x", "@Xz"},
        {"alone", "@", "@"},
        {"pillaiyar suzhi", "@piLLaiyaar ", "\xAA "},
        {"sha", "@sa", "Sn"},
        {"old ligatures", "@Naa@Raa@naa", "\xB0\xB1\xB2"},
        {"a token cut short by the end", "@piLLaiyaa", "@IpPzPvKo"},
    };
    check(cases, std::size(cases));
}

// The mode bytes B3 and B4 pass through unchanged. A roman passage copies text, backslashes
// included, until a Tamil switch. An unknown command is copied up to a blank, digit or "@", after
// which Tamil reading resumes.
TEST(ReadRomanized, ModesAndCommands) {
    const Case cases[] = {
        {"roman passage", "\\roman text \\tamil", "\xB4 text \xB3"},
        {"empty roman passage", "\\roman\\tamil", "\xB4\xB3"},
        {"a command matches as a prefix", "\\etc ka", "\xB4" "c ka"},
        {"tamil switch", "\\tamil ka", "\xB3 An"},
        {"unknown command", "\\foo bar", "\\foo InLz"},
        {"pulli before a command", "k\\foo", "Az\\foo"},
        {"lone backslash", "\\", "\\"},
        {"at sign ends a command", "\\foo@x ka", "\\foo@Xz An"},
        {"at token does not end a command", "\\foo@Om ka", "\\foo@Om An"},
        {"digit ends a command", "\\foo1ka", "\\foo1An"},
        {"unknown spelling", "\\TAMIL ka", "\\TAMIL An"},
        // A backslash in a roman passage is text: only a Tamil switch ends the passage.
        {"backslash word in a roman passage", "\\roman a\\foo\\tamil ka", "\xB4 a\\foo\xB3 An"},
        {"path in a roman passage", "\\roman C:\\x\\\\tamil ka", "\xB4 C:\\x\\\xB3 An"},
        {"switch inside a copied command", "\\foo\\roman a\\tamil ka", "\\foo\\roman a\xB3 An"},
        {"byte B3", "\xB3ka", "\xB3" "An"},
        {"bytes B4 and B3", "ka\xB4ka\xB3ka", "An\xB4ka\xB3" "An"},
        {"old and new", "\\old \\new \\grantham", "\xB6 \xB7 \xB8"},
        {"rm is the roman command, not a letter", "\\rm x", "\xB5 Xz"},
        {"rm after a consonant", "k\\rm", "Az\xB5"},
    };
    check(cases, std::size(cases));
}

// The source byte 0xB5 wraps the byte after it in a roman passage.
TEST(ReadRomanized, RomanEscape) {
    // The escape byte wraps the next byte in B4 and B3 after closing any pending pulli. At the end
    // of the text it wraps itself.
    const Case cases[] = {
        {"escapes a letter", "\xB5x", "\xB4x\xB3"},
        {"in a word", "ka\xB5xka", "An\xB4x\xB3" "An"},
        {"closes the pulli first", "k\xB5x", "Az\xB4x\xB3"},
        {"takes nothing back", "akkk\xB5x", "nAzAzAz\xB4x\xB3"},
        {"escapes a backslash", "\xB5\\ka", "\xB4\\\xB3" "An"},
        {"escapes a mode byte", "\xB5\xB3ka", "\xB4\xB3\xB3" "An"},
        {"escapes itself", "\xB5\xB5", "\xB4\xB5\xB3"},
        {"the next word starts afresh", "\xB5xnaan", "\xB4x\xB3" "HoRz"},
        {"at the end it escapes itself", "ka\xB5", "An\xB4\xB5\xB3"},
        {"copied in a roman passage", "\\roman \xB5x\\tamil", "\xB4 \xB5x\xB3"},
        {"copied in a command", "\\foo\xB5x ka", "\\foo\xB5x An"},
    };
    check(cases, std::size(cases));
}

// The whole way from a romanized word to the font's bytes.
TEST(ReadRomanized, FeedsTheGlyphFontWriter) {
    // Letter codes from the reader go straight into the glyph-font writer with the modern style.
    std::string codes = read("vaNakkam");
    std::string glyphs(write_glyph_font_max_output(codes.size()), '\0');
    std::size_t n = write_glyph_font(testing::bytes_of(codes),
                                     MutableByteSpan(reinterpret_cast<std::uint8_t*>(glyphs.data()), glyphs.size()),
                                     STYLE_MODERN);
    EXPECT_EQ(to_hex(glyphs.substr(0, n)), "AE A6 A1 DC A1 AA DB");
}

// Only the first byte of "nga" is passed. The result "Hz" shows the reader did not look at the
// following "g", which would have made the token "ng".
TEST(ReadRomanized, NeverReadsPastTheLength) {
    std::string buffer = "nga";
    std::string out(16, '\0');
    std::size_t n = read_romanized(testing::bytes_of(buffer).first(1),
                                   MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    EXPECT_EQ(out.substr(0, n), "Hz");
}

// Text made of the pieces where reading depends on what came before or
// comes after: clusters, long tokens, modes, commands and escapes.
std::string random_romanized(std::mt19937& rng, std::size_t pieces) {
    // Pieces chosen because their reading depends on neighbours, so random concatenations cross
    // token, cluster and mode boundaries.
    static const char* const parts[] = {
        "a", "k", "n", "N", "Nn", "ndr", "rkk", "th", "zh", "@Om", "@9", "@piLLaiyaar", "@", "\\roman ",
        "\\tamil ", "\\foo", "\\rm ", "\\et", " ", ".", "\xB5", "\xB3", "\xB4", "kiradhu", "ei", "f", "q", "S",
        "Sri", "\n", "kk", "aa", "giraa", "\\(TAMIL20)", "\xE9", "1",
    };
    std::string text;
    for (std::size_t k = 0; k < pieces; ++k) text += parts[rng() % std::size(parts)];
    return text;
}

// Lambdas pick the stateful overload of read_romanized and finish, since an overloaded function
// name cannot be passed to a template parameter.
auto convert = [](RomanizedState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_romanized(s, i, o, l); };
auto end = [](RomanizedState& s, MutableByteSpan o) { return finish(s, o); };

// Short texts are checked against every split by first_split_difference. Long texts are checked
// with random cuts and an output room of STEP_ROOM, so calls often stop for room.
TEST(ReadRomanized, AnySplitGivesTheWholeOutput) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string text = random_romanized(rng, 1 + rng() % 8);
        std::string whole = read(text);
        EXPECT_EQ(testing::convert_in_pieces(RomanizedState{}, text, {}, convert, end), whole) << to_hex(text);
        EXPECT_EQ(testing::first_split_difference(RomanizedState{}, text, convert, end), "") << to_hex(text);
    }
    for (int round = 0; round < 100; ++round) {
        std::string text = random_romanized(rng, 200);
        std::vector<std::size_t> cuts = testing::random_cuts(text.size(), rng, 1 + rng() % 40);
        EXPECT_EQ(testing::convert_in_pieces(RomanizedState{}, text, cuts, convert, end, STEP_ROOM), read(text))
            << to_hex(text);
    }
}

// Any bytes at all, half of them from the ones that switch modes, open
// commands or escape, so that every state meets every byte.
TEST(ReadRomanized, AnyBytesSplitAnywhereGiveTheWholeOutput) {
    // The reader's special bytes plus common letters; half the bytes of each text come from here,
    // the rest are arbitrary.
    const std::uint8_t lively[] = {0xB3, 0xB4, 0xB5, '\\', '@', 'n', 'k', 'r', 'a', ' ', 'z', 'N'};
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        std::string text(1 + rng() % 30, '\0');
        for (char& c : text) c = static_cast<char>(rng() % 2 ? lively[rng() % std::size(lively)] : rng() % 256);
        std::string whole = read(text);
        // The worst-case bound must hold for arbitrary bytes, not only for well-formed text.
        EXPECT_LE(whole.size(), read_romanized_max_output(text.size()));
        EXPECT_EQ(testing::first_split_difference(RomanizedState{}, text, convert, end), "") << to_hex(text);
    }
}

TEST(ReadRomanized, NeverWritesPastTheRoomAndCutsToAPrefix) {
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        std::string text = random_romanized(rng, 30);
        std::string whole = read(text);
        ASSERT_LE(whole.size(), read_romanized_max_output(text.size()));
        // Each room size is tried on the same text; the output must stay within the room and be a
        // prefix of the whole result.
        testing::expect_prefix_in_every_room(read_romanized, text, whole);
    }
}

TEST(ReadRomanized, StaysWithinTheWorstCaseSize) {
    // Inputs with a high ratio of codes to bytes: "rk" gives six codes from two bytes, and "k\xB5"
    // gives "Az" plus the three-byte escape wrap.
    const char* const dense[] = {"rk", "f", "\xB5x", "frka", "k\xB5", "nr", "krk", "@9", "ei", "ph"};
    std::mt19937 rng(3);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int k = 0, count = 1 + static_cast<int>(rng() % 12); k < count; ++k) text += dense[rng() % std::size(dense)];
        EXPECT_LE(read(text).size(), read_romanized_max_output(text.size())) << to_hex(text);
    }
    // The bound is reached: a two-byte token of five codes with its closing pulli.
    EXPECT_EQ(read("rk").size(), 6u);
    // Five codes from two bytes: the closing pulli on "k" ("Az"), then the escape wrapping itself
    // (B4 B5 B3).
    EXPECT_EQ(read("k\xB5").size(), 5u);
}

// The checks that keep a malformed token table out of the build.
using romanized::TOKEN_ENTRIES;

// A table that token_table_fault accepts: entry e points at the e-th two-byte slot of `singles`, a
// one-character string starting from "@". Being constexpr, it can feed the static_asserts below.
constexpr std::array<const char*, TOKEN_ENTRIES> plain_table() {
    // Every byte alone stands for itself.
    constexpr const char* singles =
        "@\0A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0M\0N\0O\0P\0Q\0R\0S\0T\0U\0V\0W\0X\0Y\0Z\0[\0\\\0]\0^\0_\0`\0"
        "a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0p\0q\0r\0s\0t\0u\0v\0w\0x\0y\0z";
    std::array<const char*, TOKEN_ENTRIES> t{};
    for (std::size_t e = 0; e < TOKEN_ENTRIES; ++e) t[e] = singles + 2 * e;
    return t;
}

constexpr std::string_view fault_with(char byte, const char* entry) {
    auto t = plain_table();
    // The entry is indexed by the byte's offset from FIRST_TOKEN_BYTE, so only bytes in the token
    // range can be replaced.
    t[static_cast<std::uint8_t>(byte) - romanized::FIRST_TOKEN_BYTE] = entry;
    return romanized::token_table_fault(t);
}

static_assert(romanized::token_table_fault(plain_table()).empty());
// "ngg" before "ng" is accepted. The reverse order below is rejected because a longer alternative
// may not follow its own shorter beginning.
static_assert(fault_with('n', "ngg,ng,R\xCC\xCC").empty());
static_assert(!fault_with('n', "ng,ngg,R\xCC\xCC").empty());

TEST(TokenTableCheck, NamesEachFault) {
    struct Row {
        const char* name;
        char byte;
        const char* entry;
        std::string_view fault;
    };
    // Each row replaces one entry of the plain table. An empty fault means the entry is well
    // formed, as with the first two rows.
    const Row rows[] = {
        {"sound entry", 'n', "ngg,ng,nd,R\xCC\xCC\xD1", ""},
        {"sound expansion code", 'f', "\xCA", ""},
        {"one code too few", 'n', "ng,nd,R\xCC", "the codes are not one more than the alternatives"},
        {"one code too many", 'a', "aa,noo", "the codes are not one more than the alternatives"},
        {"code past the expansions", 'f', "\xDF", "a code is out of range"},
        {"plain code below the table", 'a', "aa,n!", "a code is out of range"},
        {"alternative of one byte", 'a', "a,no", "an alternative is shorter than two bytes"},
        {"alternative of another byte", 'a', "ba,no", "an alternative does not begin with its entry's byte"},
        {"alternative too long", 'a', "aaaaaaaaaaaa,no", "an alternative is too long"},
        {"shorter alternative first", 'r', "rk,rkk,L\xD4\xD4",
         "an alternative follows a shorter one that is its own beginning"},
        {"same alternative twice", 't', "th,th,EGG", "an alternative follows a shorter one that is its own beginning"},
        {"non-ASCII alternative", 'a', "a\xE9,no", "an alternative is not ASCII"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fault_with(row.byte, row.entry), row.fault);
    }
}

TEST(ExpansionTableCheck, NamesEachFault) {
    struct Row {
        const char* name;
        const char* entry;
        std::string_view fault;
    };
    const Row rows[] = {
        {"sound", "LzAzA", ""},
        {"one code", "A", "an expansion is not two to six codes long"},
        {"seven codes", "ApQnGrz", "an expansion is not two to six codes long"},
        {"glyph code", "Aa", "an expansion code is not a letter code"},
        {"plain byte", "A.", "an expansion code is not a letter code"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every slot holds "An", a valid two-code expansion, so any fault reported comes from the
        // row's entry placed at index 5.
        std::array<const char*, romanized::EXPANSION_ENTRIES> t{};
        t.fill("An");
        t[5] = row.entry;
        EXPECT_EQ(romanized::expansion_table_fault(t), row.fault);
    }
}

}  // namespace
}  // namespace kaviron
