// The Python module's loops between UTF-8 and the code units of Python
// strings, the plain ones and the AVX2 and AVX-512 blocks alike, held to glibc's
// iconv: every character kind at every position of a block, the stops
// (a cut character, one beyond U+FFFF, ill-formed bytes), every room.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "python/avx2_text.h"
#include "python/avx512_text.h"
#include "python/utf8_text.h"

namespace kaviron::python {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// What iconv makes of `in` as UTF-8: the characters up to the first one it
// refuses or finds cut, and where that one starts.
struct Oracle {
    std::u32string chars;
    std::size_t stopped_at = 0;
    int error = 0;  // 0, EILSEQ (ill-formed) or EINVAL (cut by the end)
};

Oracle iconv_utf8(const Bytes& in) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    Oracle o;
    std::vector<char32_t> out(in.size() + 1);
    char* src = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    std::size_t src_left = in.size();
    char* dst = reinterpret_cast<char*>(out.data());
    std::size_t dst_left = out.size() * sizeof(char32_t);
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) o.error = errno;
    iconv_close(cd);
    o.chars.assign(out.data(), reinterpret_cast<char32_t*>(dst));
    o.stopped_at = in.size() - src_left;
    return o;
}

// The UTF-8 of UTF-32 text, by iconv.
Bytes iconv_encode(const std::u32string& text) {
    iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    Bytes out(4 * text.size() + 1);
    char* src = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t src_left = text.size() * sizeof(char32_t);
    char* dst = reinterpret_cast<char*>(out.data());
    std::size_t dst_left = out.size();
    EXPECT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<std::size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - dst_left);
    return out;
}

std::vector<Loops> loops_here() {
    std::vector<Loops> loops{Loops::PLAIN};
    if (avx2::available()) loops.push_back(Loops::AVX2);
    if (avx512::available()) loops.push_back(Loops::AVX512);
    return loops;
}

const char* name_of(Loops l) {
    return l == Loops::PLAIN ? "plain loops" : l == Loops::AVX2 ? "AVX2 blocks" : "AVX-512 blocks";
}

// Decodes `in` both ways and checks each against iconv.
void check_decoding(const Bytes& in) {
    const Oracle o = iconv_utf8(in);
    // UCS-2 stops at the first character beyond U+FFFF, before it.
    std::size_t wide_at = o.chars.size(), wide_byte = o.stopped_at;
    for (std::size_t i = 0, byte = 0; i < o.chars.size(); ++i) {
        if (o.chars[i] > 0xFFFF) {
            wide_at = i;
            wide_byte = byte;
            break;
        }
        byte += o.chars[i] < 0x80 ? 1 : o.chars[i] < 0x800 ? 2 : 3;
    }
    const Ucs2Decoded::Stop stop = wide_at < o.chars.size() ? Ucs2Decoded::WIDE
                                   : o.error == EILSEQ      ? Ucs2Decoded::INVALID
                                   : o.error == EINVAL      ? Ucs2Decoded::CUT
                                                            : Ucs2Decoded::END;
    bool latin1 = true;
    for (std::size_t i = 0; i < wide_at; ++i) latin1 = latin1 && o.chars[i] < 0x100;
    for (Loops loops : loops_here()) {
        SCOPED_TRACE(name_of(loops));
        std::vector<std::uint16_t> out(in.size() + 1, 0xABCD);
        Ucs2Decoded d = utf8_to_ucs2(in, out.data(), loops);
        ASSERT_EQ(d.stop, stop);
        ASSERT_EQ(d.read, wide_byte);
        ASSERT_EQ(d.written, wide_at);
        EXPECT_EQ(d.latin1, latin1);
        for (std::size_t i = 0; i < wide_at; ++i) ASSERT_EQ(out[i], o.chars[i]) << "unit " << i;
    }
}

// Characters of each length and kind, and what no decoder may take.
const char* const TAMIL = "தமிழ்";  // three bytes each, E0 AE/AF
const std::vector<std::string> PIECES = {
    "a", " ", "\n", "\x7F", "\xC2\xA0", "\xC3\xBF", "\xC4\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xE0\xAE\x95",
    "\xE0\xAF\x8D", "\xE1\x80\x80", "\xE2\x80\x98", "\xEC\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBD",
    "\xEF\xBF\xBF",
};
const std::vector<std::string> ODD = {
    "\xF0\x9F\x98\x80",  // beyond U+FFFF
    "\xF4\x8F\xBF\xBF",  // U+10FFFF
    "\x80",              // a continuation byte alone
    "\xBF",
    "\xC0\x80",          // overlong
    "\xC1\xBF",
    "\xE0\x80\x80",      // overlong three-byte form
    "\xE0\x9F\xBF",
    "\xED\xA0\x80",      // surrogates
    "\xED\xBF\xBF",
    "\xF5\x80\x80\x80",  // no sequence at all
    "\xFF",
    "\xC3",              // a lead byte without its continuation bytes
    "\xE0\xAE",
    "\xE0\xAE\x41",
    "\xC3\xE0\xAE\x95",
};

TEST(PythonText, DecodesEachCharacterKindAtEveryPositionOfABlock) {
    for (const std::string& piece : PIECES) {
        for (std::size_t at = 0; at < 140; ++at) {
            SCOPED_TRACE(testing::Message() << "piece " << testing::PrintToString(piece) << " at " << at);
            std::string whole(at % 3, 'x');
            while (whole.size() < at) whole += TAMIL;
            whole += piece;
            while (whole.size() < 300) whole += TAMIL;
            check_decoding(bytes_of(whole));
        }
    }
}

TEST(PythonText, StopsWhereIconvStopsAtEveryPositionOfABlock) {
    for (const std::string& odd : ODD) {
        for (std::size_t at = 0; at < 140; ++at) {
            SCOPED_TRACE(testing::Message() << "odd " << testing::PrintToString(odd) << " at " << at);
            std::string text(at, 'x');
            text += odd;
            while (text.size() < 300) text += TAMIL;
            check_decoding(bytes_of(text));
            // The same between Tamil letters, and at the very end.
            std::string tamil;
            while (tamil.size() < at) tamil += TAMIL;
            check_decoding(bytes_of(tamil + odd + std::string(200, 'y')));
            check_decoding(bytes_of(tamil + odd));
        }
    }
}

TEST(PythonText, DecodesEveryLengthOfATextCutAnywhere) {
    std::string text;
    while (text.size() < 400) text += std::string(TAMIL) + " ab\xC3\xA9 ";
    for (std::size_t n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(n);
        check_decoding(bytes_of(text.substr(0, n)));
        check_decoding(bytes_of(text.substr(text.size() - n)));  // may start with continuation bytes
    }
}

TEST(PythonText, DecodesRandomMixturesLikeIconv) {
    std::mt19937 rng(18);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t length = rng() % 600;
        // Mostly well-formed characters, an odd one now and then.
        const auto odd_one_in = round % 3 == 0 ? 0 : 50 + rng() % 500;
        while (text.size() < length) {
            if (odd_one_in != 0 && rng() % odd_one_in == 0) {
                text += ODD[rng() % ODD.size()];
            } else if (rng() % 4 != 0) {
                text += TAMIL;
            } else {
                text += PIECES[rng() % PIECES.size()];
            }
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        check_decoding(bytes_of(text));
    }
}

TEST(PythonText, Latin1IsTrueOnlyWhenNoCharacterIsAboveU00FF) {
    // One character in any place of a text of ASCII, the last one run past
    // a block end included: those up to U+00FF keep it Latin-1, the others not.
    const std::pair<std::string, bool> characters[] = {
        {"\xC2\x80", true}, {"\xC3\xBF", true}, {"\xC4\x80", false}, {"\xDF\xBF", false}, {"\xE0\xAE\x95", false},
    };
    for (const auto& [character, latin1] : characters) {
        for (std::size_t at = 0; at < 200; ++at) {
            std::string text(250, 'a');
            text.replace(at, character.size(), character);
            for (Loops loops : loops_here()) {
                SCOPED_TRACE(testing::Message() << name_of(loops) << ", " << testing::PrintToString(character)
                                                << " at " << at);
                std::vector<std::uint16_t> out(text.size());
                EXPECT_EQ(utf8_to_ucs2(bytes_of(text), out.data(), loops).latin1, latin1);
            }
        }
    }
}

// Encodes `units` into `room` bytes both ways; checks against iconv.
template <class Unit>
void check_encoding(const std::vector<Unit>& units, std::size_t room, Surrogates surrogates) {
    // What the whole text should give: iconv's UTF-8 of the characters, with
    // each lone surrogate replaced or left out, up to the first when stopping.
    std::u32string chars;
    std::size_t surrogate_at = SIZE_MAX;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (surrogates == Surrogates::STOP) {
                surrogate_at = i;
                break;
            }
            if (surrogates == Surrogates::REPLACE) chars += U'\uFFFD';
            continue;
        }
        chars += c;
    }
    const Bytes whole = iconv_encode(chars);
    for (Loops loops : loops_here()) {
        SCOPED_TRACE(testing::Message() << name_of(loops) << ", room " << room);
        Bytes out(room + 1, 0xEE);
        UnitsEncoded e =
            encode_units(units.data(), units.size(), MutableByteSpan(out.data(), room), surrogates, loops);
        ASSERT_LE(e.written, room);
        ASSERT_EQ(out[room], 0xEE) << "written past the room";
        // Whole characters, a prefix of the whole output, as many as fit.
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(e.written), whole.begin()));
        if (e.surrogate) {
            ASSERT_EQ(e.read, surrogate_at);
            ASSERT_EQ(e.written, whole.size());
        } else if (e.read < units.size() && e.read != surrogate_at) {
            // Stopped for room: the next character did not fit (one above
            // U+007F always asks for four bytes of room).
            ASSERT_GE(e.written + (units[e.read] < 0x80 ? 1 : 4), room + 1);
        } else {
            ASSERT_EQ(e.read, std::min(units.size(), surrogate_at));
            ASSERT_EQ(e.written, whole.size());
        }
    }
}

template <class Unit>
std::vector<Unit> units_of(const std::u32string& text) {
    return std::vector<Unit>(text.begin(), text.end());
}

TEST(PythonText, EncodesStringsOfEachUnitSizeInEveryRoom) {
    std::u32string tamil;
    while (tamil.size() < 100) tamil += U"வணக்கம் தமிழ் a";
    std::u32string latin;
    while (latin.size() < 100) latin += U"café naïve ß ";
    std::u32string wide = tamil;
    wide[37] = U'\U0001F600';
    for (Surrogates s : {Surrogates::STOP, Surrogates::REPLACE, Surrogates::DROP}) {
        for (std::size_t room = 0; room <= 400; ++room) {
            check_encoding(units_of<std::uint8_t>(latin), room, s);
            check_encoding(units_of<std::uint16_t>(tamil), room, s);
            check_encoding(units_of<std::uint32_t>(wide), room, s);
        }
    }
}

TEST(PythonText, EncodesLoneSurrogatesAtEveryPositionOfABlock) {
    for (char16_t surrogate : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF'}) {
        for (std::size_t at = 0; at < 70; ++at) {
            std::u32string text;
            while (text.size() < 120) text += U"தமிழ் ab";
            text[at] = surrogate;
            for (Surrogates s : {Surrogates::STOP, Surrogates::REPLACE, Surrogates::DROP}) {
                SCOPED_TRACE(testing::Message() << "at " << at);
                check_encoding(units_of<std::uint16_t>(text), 1000, s);
                check_encoding(units_of<std::uint32_t>(text), 1000, s);
            }
        }
    }
}

TEST(PythonText, EncodesRandomStringsLikeIconv) {
    std::mt19937 rng(1818);
    const std::u32string alphabet =
        U"aZ \n\x7F\u00A0\u00E9\u00FF\u0100\u07FF\u0800\u0B95\u0BCD\uD7FF\uE000\uFFFD\uFFFF";
    for (int round = 0; round < 2000; ++round) {
        std::u32string text;
        const std::size_t length = rng() % 300;
        while (text.size() < length) text += alphabet[rng() % alphabet.size()];
        SCOPED_TRACE(round);
        check_encoding(units_of<std::uint16_t>(text), rng() % 1000, Surrogates::STOP);
        check_encoding(units_of<std::uint32_t>(text), 4 * text.size(), Surrogates::STOP);
    }
}

}  // namespace
}  // namespace kaviron::python
