// The romanized readers against their earlier, plainer engine
// (romanized_reader_reference.h): the same calls, with the same pieces and
// the same room, must read and write the same bytes and leave the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "chain_testing.h"
#include "converter_testing.h"
#include "readers/romanized.h"
#include "readers/university.h"
#include "romanized_reader_reference.h"

namespace kaviron {
namespace {

using ReadCall = Progress (*)(RomanizedState&, ByteSpan, MutableByteSpan, bool) noexcept;

Progress live_university(RomanizedState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    UniversityState s{state};
    Progress p = read_university(s, in, out, last);
    state = s.reader;
    return p;
}

struct Reader {
    const char* name;
    ReadCall live;
    ReadCall reference;
};

const Reader READERS[] = {
    {"romanized", read_romanized, testing::romanized_reference::read_romanized},
    {"university", live_university, testing::romanized_reference::read_university},
};

std::string state_text(const RomanizedState& s) {
    std::string held(reinterpret_cast<const char*>(s.held.bytes.data()), s.held.size);
    return testing::to_hex(held) + (s.tamil_mode ? " tamil" : " roman") + (s.in_command ? " command" : "") +
           (s.pending_pulli ? " pulli" : "") + (s.after_letter ? " letter" : "");
}

// Feeds `text` to both engines in the same random pieces, each call with
// the same random room (mostly small, so calls stop for room often), and
// stops at the first call that differs.  Returns "" when none does.
std::string first_difference(const Reader& reader, std::string_view text, std::mt19937& rng) {
    std::vector<std::size_t> cuts = testing::random_cuts(text.size(), rng, 1 + rng() % 6);
    cuts.push_back(text.size());
    std::uniform_int_distribution<std::size_t> small_room(STEP_ROOM, STEP_ROOM + 40);
    RomanizedState live{}, reference{};
    std::string in_hand;
    std::size_t fed = 0;
    int call = 0;
    auto compare = [&](Progress a, Progress b, const std::vector<std::uint8_t>& out_a,
                       const std::vector<std::uint8_t>& out_b) -> std::string {
        const std::string where = "call " + std::to_string(call) + " at input byte " + std::to_string(fed) + ": ";
        if (a.read != b.read || a.written != b.written) {
            return where + "read/written " + std::to_string(a.read) + "/" + std::to_string(a.written) + " against " +
                   std::to_string(b.read) + "/" + std::to_string(b.written);
        }
        if (!std::equal(out_a.begin(), out_a.begin() + a.written, out_b.begin())) return where + "different bytes";
        if (state_text(live) != state_text(reference)) {
            return where + "state " + state_text(live) + " against " + state_text(reference);
        }
        return "";
    };
    for (std::size_t cut : cuts) {
        in_hand += text.substr(fed, cut - fed);
        fed = cut;
        const bool last = fed == text.size();
        while (true) {
            const std::size_t room = rng() % 4 == 0 ? 4096 : small_room(rng);
            std::vector<std::uint8_t> out_a(room), out_b(room);
            const Progress a = reader.live(live, testing::bytes_of(in_hand), out_a, last);
            const Progress b = reader.reference(reference, testing::bytes_of(in_hand), out_b, last);
            ++call;
            if (std::string d = compare(a, b, out_a, out_b); !d.empty()) return d;
            in_hand.erase(0, a.read);
            if (in_hand.empty() || a.read == 0) break;
        }
        if (!last && in_hand.size() > MAX_LOOKAHEAD) return "more than the look-ahead left unread";
    }
    if (!in_hand.empty()) return "text left unread at the end";
    std::vector<std::uint8_t> out_a(STEP_ROOM), out_b(STEP_ROOM);
    const std::size_t a = finish(live, out_a), b = finish(reference, out_b);
    if (a != b || !std::equal(out_a.begin(), out_a.begin() + a, out_b.begin())) return "finish differs";
    return "";
}

// Pieces that mean something to the readers, to be strung together at random:
// every token start and the longer tokens, the mode switches, commands, the
// roman escape, blanks, punctuation and bytes no table names.
const char* const PIECES[] = {
    "a", "aa", "i", "ii", "u", "uu", "e", "E", "ee", "ai", "o", "O", "oo", "au", "ow", "A", "Aa", "Ai", "Au",
    "Ah", "Ee", "I", "Ii", "Oo", "OW", "U", "Uu", "q", "k", "g", "ng", "ngk", "ngg", "ngng", "nng", "c", "ch",
    "s", "sh", "S", "Sh", "Shri", "Sri", "SRI", "shri", "sri", "sree", "sr", "NY", "ny", "nych", "nyc", "nyj",
    "t", "d", "th", "tth", "tt", "tr", "dh", "T", "Th", "D", "Dh", "N", "Nn", "NG", "N2", "n", "nN", "nth",
    "ndh", "ndr", "nd", "nt", "nr", "n^", "nc", "nch", "nj", "nk", "ns", "p", "b", "ph", "P", "f", "F", "m",
    "y", "r", "R", "l", "L", "Lh", "L2", "lh", "v", "w", "z", "zh", "Z", "Zh", "j", "h", "H", "x", "X", "K",
    "Ks", "Ksh", "ks", "ksh", "kiraan", "kiraaL", "kiraar", "kiradhu", "kirEn", "kiraay", "kir", "kira",
    "giraan", "gira", "girEn", "rk", "rkk", "rch", "rchch", "rc", "rcc", "rt", "rth", "rthth", "rtt", "rtth",
    "rp", "rpp", "ea", "ei", "eu", "ia", "iu", "ua", "uo", "@", "@s", "@Om", "@OM", "@0", "@9", "@Naa", "@na",
    "@piLLaiyaar", "@piLLai", "@maadham", "@varudam", "@mElpadi", "\\", "\\rm", "\\rm ", "\\old ", "\\new ",
    "\\grantham ", "\\tamil ", "\\Tamil", "\\bt ", "\\roman ", "\\et ", "\\endtamil", "\\(ROMAN)", "\\(TAMIL)",
    "\\(ROMAN20)", "\\(TAMIL20)", "\\xyz ", "\\ta", "\xB5", "\xB5" "a", "\xB5\\", "\xB3", "\xB4", "\xAF",
    "\xC0", "\xE0\xAE\x95", " ", "  ", "\n", "\r\n", "\t", ".", ",", "-", "'", "(", ")", "1", "2", "^", "_",
    "[", "]", "`", "{", "}", "\x7F", "\x01", "\xFF",
};

std::string random_text(std::mt19937& rng, std::size_t pieces) {
    std::string text;
    for (std::size_t k = 0; k < pieces; ++k) {
        if (rng() % 16 == 0) {
            text += static_cast<char>(rng() % 256);
        } else {
            text += PIECES[rng() % std::size(PIECES)];
        }
    }
    return text;
}

// Real romanized text: the corpus written by the program's own writers.
std::vector<std::string> corpus_texts() {
    std::string unicode;
    for (const std::string& line : testing::corpus_lines()) unicode += line + "\n";
    return {testing::convert_through(FMT_UNICODE, FMT_NELVI, STYLE_MODERN, unicode),
            testing::convert_through(FMT_UNICODE, FMT_MADURAI, STYLE_MODERN, unicode)};
}

TEST(RomanizedReference, SameCallsOnTheCorpus) {
    const std::vector<std::string> texts = corpus_texts();
    std::mt19937 rng(7);
    for (const Reader& reader : READERS) {
        SCOPED_TRACE(reader.name);
        for (const std::string& text : texts) {
            ASSERT_GT(text.size(), 50000u);
            // Whole, then in slices of a few lines each, which start in the
            // middle of words and tokens.
            EXPECT_EQ(first_difference(reader, text, rng), "");
            for (std::size_t at = 0; at < text.size(); at += 1 + rng() % 4000) {
                const std::string slice = text.substr(at, rng() % 300);
                ASSERT_EQ(first_difference(reader, slice, rng), "") << testing::to_hex(slice);
            }
        }
    }
}

TEST(RomanizedReference, SameCallsOnRandomTokens) {
    std::mt19937 rng(11);
    for (const Reader& reader : READERS) {
        SCOPED_TRACE(reader.name);
        for (int round = 0; round < 20000; ++round) {
            const std::string text = random_text(rng, rng() % 60);
            ASSERT_EQ(first_difference(reader, text, rng), "") << testing::to_hex(text);
        }
    }
}

TEST(RomanizedReference, SameCallsOnRandomBytes) {
    std::mt19937 rng(13);
    for (const Reader& reader : READERS) {
        SCOPED_TRACE(reader.name);
        for (int round = 0; round < 10000; ++round) {
            std::string text(rng() % 200, '\0');
            // Mostly the token range, so random bytes still form tokens.
            for (char& c : text) c = static_cast<char>(rng() % 3 == 0 ? rng() % 256 : '@' + rng() % 59);
            ASSERT_EQ(first_difference(reader, text, rng), "") << testing::to_hex(text);
        }
    }
}

}  // namespace
}  // namespace kaviron
