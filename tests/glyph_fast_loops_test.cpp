// The glyph-font writer and the C-DAC re-encoder against their code before
// their loops were rewritten for speed (kept under tests/reference/): the
// same calls, with the same pieces and the same room, must read and write
// the same bytes and leave the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "chain_testing.h"
#include "converter_testing.h"
#include "readers/unicode.h"
#include "reference/cdac_before.h"
#include "reference/glyph_font_writer_before.h"
#include "writers/cdac.h"
#include "writers/glyph_font.h"

namespace kaviron {
namespace {

using testing::to_hex;

std::string state_text(const GlyphFontState& s) {
    return std::to_string(static_cast<int>(s.style)) + (s.tamil_mode ? " tamil" : " roman") +
           (s.in_command ? " command" : "");
}

std::string state_text(const CdacState& s) {
    return "held " + to_hex(std::string(reinterpret_cast<const char*>(s.held.bytes.data()), s.held.size));
}

template <class State>
using Call = Progress (*)(State&, ByteSpan, MutableByteSpan, bool) noexcept;

// Feeds `text` to the new and the old converter in the same random pieces,
// each call with the same random room (mostly small, so calls stop for room
// often), and stops at the first call that differs.  Returns "" when none does.
template <class State>
std::string first_difference(State fresh, Call<State> now, Call<State> before, std::string_view text,
                             std::mt19937& rng) {
    std::vector<std::size_t> cuts = testing::random_cuts(text.size(), rng, rng() % 8);
    cuts.push_back(text.size());
    std::uniform_int_distribution<std::size_t> small_room(STEP_ROOM, STEP_ROOM + 40);
    State a = fresh, b = fresh;
    std::string in_hand;
    std::size_t fed = 0;
    int call = 0;
    for (std::size_t cut : cuts) {
        in_hand += text.substr(fed, cut - fed);
        fed = cut;
        const bool last = fed == text.size();
        while (true) {
            const std::size_t room = rng() % 4 == 0 ? 8192 : small_room(rng);
            std::vector<std::uint8_t> out_a(room, 0xAA), out_b(room, 0x55);
            const Progress pa = now(a, testing::bytes_of(in_hand), out_a, last);
            const Progress pb = before(b, testing::bytes_of(in_hand), out_b, last);
            ++call;
            const std::string where = "call " + std::to_string(call) + " at input byte " + std::to_string(fed) + ": ";
            if (pa.read != pb.read || pa.written != pb.written) {
                return where + "read/written " + std::to_string(pa.read) + "/" + std::to_string(pa.written) +
                       " against " + std::to_string(pb.read) + "/" + std::to_string(pb.written);
            }
            if (!std::equal(out_a.begin(), out_a.begin() + pa.written, out_b.begin())) return where + "different bytes";
            if (state_text(a) != state_text(b)) return where + "state " + state_text(a) + " against " + state_text(b);
            in_hand.erase(0, pa.read);
            if (in_hand.empty() || pa.read == 0) break;
        }
    }
    if (!in_hand.empty()) return "text left unread at the end";
    std::vector<std::uint8_t> out_a(STEP_ROOM), out_b(STEP_ROOM);
    const std::size_t na = finish(a, out_a);
    State b_copy = b;
    const std::size_t nb = [&] {
        if constexpr (std::is_same_v<State, CdacState>) {
            return reference::cdac::finish_reencode_cdac_before(b_copy, out_b);
        } else {
            return reference::glyph_font_writer::finish_write_glyph_font_before(b_copy, out_b);
        }
    }();
    if (na != nb || !std::equal(out_a.begin(), out_a.begin() + na, out_b.begin())) return "finish differs";
    return "";
}

// Texts that lean on real text in the format and on `rule_bytes`: whole
// lines, lines with a few bytes changed, runs of rule bytes, any bytes.
std::string make_text(const std::vector<std::string>& lines, const std::vector<std::uint8_t>& rule_bytes,
                      std::mt19937& rng, std::size_t size) {
    std::string t;
    const unsigned kind = rng() % 4;
    while (t.size() < size) {
        if (kind == 0) {
            t += lines[rng() % lines.size()];
        } else if (kind == 1) {
            t += lines[rng() % lines.size()];
            for (int k = 0; k < 3; ++k) t[rng() % t.size()] = static_cast<char>(rule_bytes[rng() % rule_bytes.size()]);
        } else if (kind == 2) {
            t += static_cast<char>(rule_bytes[rng() % rule_bytes.size()]);
        } else {
            t += static_cast<char>(rng());
        }
    }
    t.resize(size);
    return t;
}

template <class State>
void expect_same_calls(State fresh, Call<State> now, Call<State> before, const std::vector<std::string>& lines,
                       const std::vector<std::uint8_t>& rule_bytes) {
    std::mt19937 rng(20261212);
    std::string all;
    for (const std::string& line : lines) all += line;
    ASSERT_GT(all.size(), 50000u);
    // The whole corpus, then slices of it that start anywhere.
    EXPECT_EQ(first_difference(fresh, now, before, all, rng), "");
    for (std::size_t at = 0; at < all.size(); at += 1 + rng() % 4000) {
        const std::string slice = all.substr(at, rng() % 300);
        ASSERT_EQ(first_difference(fresh, now, before, slice, rng), "") << to_hex(slice);
    }
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = round < 2000 ? rng() % 40 : rng() % 3000;
        const std::string text = make_text(lines, rule_bytes, rng, size);
        ASSERT_EQ(first_difference(fresh, now, before, text, rng), "") << "round " << round << ": " << to_hex(text);
    }
}

// Letter code as the readers write it, with the codes of every rule mixed
// in: consonants before vowels, the pulli and what is no vowel, the old-style
// syllables, mode and style switches, commands and the blanks that end them,
// the separator, glyph codes, digits and signs.
TEST(GlyphFastLoops, WriteGlyphFontAsBefore) {
    std::vector<std::string> lines;
    for (const std::string& line : testing::corpus_lines())
        lines.push_back(testing::one_call(read_unicode, line + "\n", read_unicode_max_output(line.size() + 1)));
    const std::vector<std::uint8_t> rule_bytes = {
        'A', 'B', 'F', 'K', 'M', 'P', 'Q', 'R', 'S', 'U', 'X', 'n', 'o', 'p', 'q', 'r', 's', 't', 'v', 'w', 'x', 'y',
        'z', 'Y', 'Z', 'a', 'm', ' ', '\n', '\t', 0x00, '\\', '_', TAMIL_ON, ROMAN_ON, CMD_OLD, CMD_NEW, CMD_RM,
        CMD_GRANTHAM, FIRST_DIGIT, OLD_NAA, 0xAA, 0xB5, 0xC3, 0xFF, '@', '1'};
    for (const StyleOption style : {STYLE_MODERN, STYLE_OLD, STYLE_PROPOSED}) {
        SCOPED_TRACE(static_cast<int>(style));
        GlyphFontState fresh;
        fresh.style = style;
        expect_same_calls<GlyphFontState>(fresh, write_glyph_font, reference::glyph_font_writer::write_glyph_font_before,
                                          lines, rule_bytes);
        // The one-call form, on the whole corpus.
        std::string all;
        for (const std::string& line : lines) all += line;
        std::vector<std::uint8_t> now_out(write_glyph_font_max_output(all.size()));
        std::vector<std::uint8_t> before_out(now_out.size());
        ASSERT_EQ(write_glyph_font(testing::bytes_of(all), now_out, style),
                  reference::glyph_font_writer::write_glyph_font_before(testing::bytes_of(all), before_out, style));
        EXPECT_EQ(now_out, before_out);
    }
}

// Glyph-font text from the corpus, with the bytes that map to combining
// markers (i and ii signs, pulli, uu tails) mixed in, alone and in runs, the
// bases they combine with (u forms, plain nga, ya, va, na and nu), and the
// old ligatures.
TEST(GlyphFastLoops, ReencodeCdacAsBefore) {
    std::vector<std::string> lines;
    for (const std::string& line : testing::corpus_lines())
        lines.push_back(testing::convert_through(FMT_UNICODE, FMT_GLYPH, STYLE_MODERN, line + "\n"));
    const std::vector<std::uint8_t> rule_bytes = {0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD,
                                                  0xDE, 0xE2, 0xEF, 0xEA, 0xBB, 0xBC, 0xBD, 0xA1, 0xA2, 0xA5, 0xAA,
                                                  0xAE, 0xB0, 0xB2, 0xB3, 0xC3, 0xCA, 0xD2, 0xEB, 0xF0, 0xE4, 0xE6,
                                                  0xE7, 0xE8, 0xFD, 0xFE, 0x20, 0x0A, 'a', 0x00, 0xFF};
    expect_same_calls<CdacState>(CdacState{}, reencode_cdac, reference::cdac::reencode_cdac_before, lines, rule_bytes);
    std::string all;
    for (const std::string& line : lines) all += line;
    EXPECT_EQ(testing::one_call(reencode_cdac, all, reencode_cdac_max_output(all.size())),
              testing::one_call(reference::cdac::reencode_cdac_before, all, reencode_cdac_max_output(all.size())));
}

}  // namespace
}  // namespace kaviron
