// The converters whose inner loops were rewritten for speed, held to every
// byte of the code they replaced (kept under tests/reference/): on the
// corpus in the converter's own format, on that text with random bytes
// mixed in, on runs of the bytes that take part in the rules, and on bytes
// of any value; whole, and cut into random pieces with the least room per
// call and with more.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chain_testing.h"
#include "converter_testing.h"
#include "readers/font_encoding.h"
#include "readers/legacy.h"
#include "readers/legacy/blocks.h"
#include "readers/tscii.h"
#include "reference/font_encoding_reader_before.h"
#include "reference/foreign_mask_before.h"
#include "reference/legacy_reader_before.h"
#include "reference/tscii_reader_before.h"
#include "reference/tscii_unicode_before.h"
#include "readers/tscii_unicode.h"
#include "reference/tscii_writer_before.h"
#include "reference/unicode_reader_before.h"
#include "reference/unicode_writer_before.h"
#include "writers/unicode.h"
#include "readers/unicode.h"
#include "writers/foreign_mask.h"
#include "writers/tscii.h"

namespace kaviron {
namespace {

using testing::to_hex;

// The corpus lines, each converted to the format under test.
template <class ToFormat>
std::vector<std::string> corpus_in(ToFormat to_format) {
    std::vector<std::string> lines;
    for (const std::string& line : testing::corpus_lines()) lines.push_back(to_format(line + "\n"));
    return lines;
}

// Texts that lean on real text in the format, and on `rule_bytes`.
class TextMaker {
public:
    TextMaker(std::vector<std::string> lines, std::vector<std::uint8_t> rule_bytes)
        : lines_(std::move(lines)), rule_bytes_(std::move(rule_bytes)) {}

    std::string operator()(std::mt19937& rng, std::size_t size) const {
        std::string t;
        const unsigned kind = rng() % 4;
        while (t.size() < size) {
            if (kind == 0) {
                t += lines_[rng() % lines_.size()];  // real text only
            } else if (kind == 1) {
                t += lines_[rng() % lines_.size()];  // real text, a few bytes changed
                for (int k = 0; k < 3; ++k) t[rng() % t.size()] = static_cast<char>(pick(rng));
            } else if (kind == 2) {
                t += static_cast<char>(pick(rng));  // the bytes of the rules
            } else {
                t += static_cast<char>(rng());  // anything at all
            }
        }
        t.resize(size);
        return t;
    }

private:
    std::uint8_t pick(std::mt19937& rng) const { return rule_bytes_[rng() % rule_bytes_.size()]; }
    std::vector<std::string> lines_;
    std::vector<std::uint8_t> rule_bytes_;
};

// The new converter against the old one: the whole corpus at once, then many
// texts whole and in pieces.
template <class State, class New, class NewFinish, class Old, class OldFinish>
void expect_same_as_before(State fresh, New now, NewFinish now_finish, Old before, OldFinish before_finish,
                           const TextMaker& make_text) {
    std::mt19937 rng(20261212);
    for (int round = 0; round < 600; ++round) {
        const std::size_t size = round < 300 ? rng() % 40 : rng() % 3000;
        const std::string text = make_text(rng, size);
        const std::string old_whole = testing::convert_in_pieces(fresh, text, {}, before, before_finish, 1 << 16);
        ASSERT_EQ(to_hex(testing::convert_in_pieces(fresh, text, {}, now, now_finish, 1 << 16)), to_hex(old_whole))
            << "round " << round << ": " << to_hex(text);
        const auto cuts = testing::random_cuts(text.size(), rng, 1 + rng() % 30);
        // The least room per call, then room for a few blocks of a fast loop.
        for (const std::size_t room : {STEP_ROOM + rng() % 64, STEP_ROOM + rng() % 1024}) {
            ASSERT_EQ(to_hex(testing::convert_in_pieces(fresh, text, cuts, now, now_finish, room)), to_hex(old_whole))
                << "round " << round << ", room " << room << ": " << to_hex(text);
        }
    }
}

TEST(FastLoops, ReadTsciiAsBefore) {
    const auto lines = corpus_in([](const std::string& line) {
        return testing::convert_through(FMT_UNICODE, FMT_TSCII, STYLE_MODERN, line);
    });
    ASSERT_GT(lines.size(), 1000u);
    std::string all;
    for (const std::string& line : lines) all += line;
    auto now = [](TsciiReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_tscii(s, i, o, l); };
    auto now_finish = [](TsciiReaderState& s, MutableByteSpan o) { return finish(s, o); };
    auto before = [](TsciiReaderState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return reference::tscii_reader::read_tscii_before(s, i, o, l);
    };
    auto before_finish = [](TsciiReaderState& s, MutableByteSpan o) { return reference::tscii_reader::finish_tscii_before(s, o); };
    EXPECT_EQ(testing::one_call(read_tscii, all, read_tscii_max_output(all.size())),
              testing::one_call(reference::tscii_reader::read_tscii_before, all, read_tscii_max_output(all.size())));
    // Prebase signs before and after consonants, the o/oo/au parts, ksha and
    // sri from their parts, the Grantha u and uu, Latin, foreign and blanks.
    const TextMaker make_text(lines, {0xA6, 0xA7, 0xA8, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xAA, 0x82, 0x83, 0x84, 0x85,
                                      0x87, 0x89, 0x8A, 0x8B, 0x8C, 0xB4, 0xB8, 0xC3, 0xCC, 0xD5, 0xEC, 0xF7, 0xFE,
                                      0x91, 0xA0, 0x20, 0x0A, 'a', '\\', '@'});
    expect_same_as_before(TsciiReaderState{}, now, now_finish, before, before_finish, make_text);
}

TEST(FastLoops, TsciiToUnicodeAsBefore) {
    const auto lines = corpus_in([](const std::string& line) {
        return testing::convert_through(FMT_UNICODE, FMT_TSCII, STYLE_MODERN, line);
    });
    auto now = [](TsciiUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_tscii_to_unicode(s, i, o, l); };
    auto now_finish = [](TsciiUnicodeState& s, MutableByteSpan o) { return finish(s, o); };
    auto before = [](TsciiUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return reference::tscii_unicode::convert_tscii_to_unicode_before(s, i, o, l);
    };
    auto before_finish = [](TsciiUnicodeState& s, MutableByteSpan o) {
        return reference::tscii_unicode::finish_tscii_to_unicode_before(s, o);
    };
    const TextMaker make_text(lines, {0xA6, 0xA7, 0xA8, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xAA, 0x82, 0x83, 0x84, 0x85,
                                      0x87, 0x89, 0x8A, 0x8B, 0x8C, 0xB4, 0xB8, 0xC3, 0xCC, 0xD5, 0xEC, 0xF7, 0xFE,
                                      0x91, 0xA0, 0x20, 0x0A, 'a'});
    expect_same_as_before(TsciiUnicodeState{}, now, now_finish, before, before_finish, make_text);
}

// UTF-8 with the Tamil characters of every rule, broken sequences and
// sequences of other lengths mixed in; and what is ill-formed, counted.
TEST(FastLoops, ReadUnicodeAsBefore) {
    std::vector<std::string> lines;
    for (const std::string& line : testing::corpus_lines()) lines.push_back(line + "\n");
    auto now = [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_unicode(s, i, o, l); };
    auto now_finish = [](UnicodeReaderState& s, MutableByteSpan o) { return finish(s, o); };
    auto before = [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return reference::unicode_reader::read_unicode_before(s, i, o, l);
    };
    auto before_finish = [](UnicodeReaderState& s, MutableByteSpan o) {
        return reference::unicode_reader::finish_read_unicode_before(s, o);
    };
    const TextMaker make_text(lines, {0xE0, 0xE0, 0xE0, 0xAE, 0xAF, 0x95, 0xB7, 0xB8, 0xB0, 0x8D, 0x80, 0x83, 0x86,
                                      0x92, 0x97, 0x8A, 0xBE, 0xBF, 0xC0, 0xC6, 0xC1, 0xEF, 0xBB, 0xBF, 0xC3, 0xA9,
                                      0xF0, 0x9F, 0x20, 0x0A, 'a', '_'});
    expect_same_as_before(UnicodeReaderState{}, now, now_finish, before, before_finish, make_text);
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        const std::string text = make_text(rng, rng() % 3000);
        std::vector<std::uint8_t> out(read_unicode_max_output(text.size()) + STEP_ROOM);
        UnicodeReaderState a, b;
        ASSERT_EQ(read_unicode(a, testing::bytes_of(text), out, true).read, text.size());
        ASSERT_EQ(reference::unicode_reader::read_unicode_before(b, testing::bytes_of(text), out, true).read, text.size());
        ASSERT_EQ(a.invalid, b.invalid);
        ASSERT_EQ(a.first_invalid, b.first_invalid);
    }
}

// TAM, TAB and Bamini text, with the bytes of every rule mixed in.
TEST(FastLoops, ReadLegacyAsBefore) {
    const struct {
        FormatCode format;
        std::vector<std::uint8_t> rule_bytes;
    } formats[] = {
        {FMT_TAM, {0xAA, 0xAB, 0xAC, 0xE8, 0xF7, 0xE5, 0xA3, 0xA2, 0xA4, 0xA7, 0x82, 0xFB, 0xF3, 0x76, 0xA6, 0xFE,
                   0x41, 0x67, 0x98, 0xB0, 0x20, 0x0A, 0x80, 0x91, 0xA0, 0x40}},
        {FMT_TAB, {0xAA, 0xAB, 0xAC, 0xE8, 0xF7, 0xE5, 0xA3, 0xA2, 0xA4, 0xA6, 0xA7, 0xFA, 0xFB, 0xF3, 0xFE, 0xB0,
                   0xBC, 0x20, 0x0A, 0x80, 0x91, 'a', '\\', '@'}},
        {FMT_BAMINI, {'n', 'N', 'i', 'f', 's', 'x', 'h', 'p', 'P', ';', '{', '_', '+', '}', 'A', 'U', 'H', '[', '\\',
                      ']', 'u', ' ', '\n', 0x80, 0xA7, 0xA0, '5', '"', 0xFF}},
    };
#if KAVIRON_LEGACY_BLOCKS
    // The blocks with AVX's forms and with SSSE3's: both are held to the reader before them.
    for (const auto level : {legacy::blocks::Level::Avx, legacy::blocks::Level::Ssse3})
#endif
    for (const auto& f : formats) {
        SCOPED_TRACE(static_cast<int>(f.format));
#if KAVIRON_LEGACY_BLOCKS
        SCOPED_TRACE(level == legacy::blocks::Level::Avx ? "AVX" : "SSSE3");
        legacy::blocks::ceiling() = level;
#endif
        const FormatCode format = f.format;
        const auto lines = corpus_in([format](const std::string& line) {
            return testing::convert_through(FMT_UNICODE, format, STYLE_MODERN, line);
        });
        std::string all;
        for (const std::string& line : lines) all += line;
        auto one_now = [format](ByteSpan i, MutableByteSpan o) { return read_legacy(i, o, format); };
        auto one_before = [format](ByteSpan i, MutableByteSpan o) {
            LegacyReaderState fresh;
            fresh.format = format;
            return convert_whole(fresh, i, o,
                                 [](LegacyReaderState& s, ByteSpan in, MutableByteSpan out, bool l) {
                                     return reference::legacy_reader::read_legacy_before(s, in, out, l);
                                 },
                                 [](LegacyReaderState& s, MutableByteSpan out) { return reference::legacy_reader::finish_legacy_before(s, out); });
        };
        ASSERT_EQ(to_hex(testing::one_call(one_now, all, read_legacy_max_output(all.size()))),
                  to_hex(testing::one_call(one_before, all, read_legacy_max_output(all.size()))));

        LegacyReaderState fresh;
        fresh.format = format;
        auto now = [](LegacyReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_legacy(s, i, o, l); };
        auto now_finish = [](LegacyReaderState& s, MutableByteSpan o) { return finish(s, o); };
        auto before = [](LegacyReaderState& s, ByteSpan i, MutableByteSpan o, bool l) {
            return reference::legacy_reader::read_legacy_before(s, i, o, l);
        };
        auto before_finish = [](LegacyReaderState& s, MutableByteSpan o) { return reference::legacy_reader::finish_legacy_before(s, o); };
        expect_same_as_before(fresh, now, now_finish, before, before_finish, TextMaker(lines, f.rule_bytes));
        // And what is counted as untrusted.
        std::mt19937 rng(5);
        const TextMaker make_text(lines, f.rule_bytes);
        for (int round = 0; round < 100; ++round) {
            const std::string text = make_text(rng, rng() % 3000);
            std::vector<std::uint8_t> out(read_legacy_max_output(text.size()) + STEP_ROOM);
            LegacyReaderState a = fresh, b = fresh;
            ASSERT_EQ(read_legacy(a, testing::bytes_of(text), out, true).read, text.size());
            ASSERT_EQ(reference::legacy_reader::read_legacy_before(b, testing::bytes_of(text), out, true).read, text.size());
            ASSERT_EQ(a.untrusted.count, b.untrusted.count);
            ASSERT_EQ(a.untrusted.first_offset, b.untrusted.first_offset);
        }
    }
#if KAVIRON_LEGACY_BLOCKS
    legacy::blocks::ceiling() = legacy::blocks::Level::Avx;
#endif
}

// Mylai, glyph-font, typewriter and C-DAC text.
TEST(FastLoops, ReadFontEncodingAsBefore) {
    for (const FormatCode format : {FMT_MYLAI, FMT_GLYPH, FMT_TYPEWRITER, FMT_CDAC}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto lines = corpus_in([format](const std::string& line) {
            return testing::convert_through(FMT_UNICODE, format, STYLE_MODERN, line);
        });
        ASSERT_GT(lines.size(), 1000u);
        std::string all;
        for (const std::string& line : lines) all += line;
        std::vector<std::uint8_t> now_out(read_font_encoding_max_output(all.size()));
        std::vector<std::uint8_t> before_out(now_out.size());
        ASSERT_EQ(read_font_encoding(testing::bytes_of(all), now_out, format),
                  reference::font_encoding_reader::read_font_encoding_before(testing::bytes_of(all), before_out, format));
        ASSERT_EQ(now_out, before_out);

        FontEncodingState fresh;
        fresh.format = format;
        auto now = [](FontEncodingState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_font_encoding(s, i, o, l); };
        auto now_finish = [](FontEncodingState& s, MutableByteSpan o) { return finish(s, o); };
        auto before = [](FontEncodingState& s, ByteSpan i, MutableByteSpan o, bool l) {
            return reference::font_encoding_reader::read_font_encoding_before(s, i, o, l);
        };
        auto before_finish = [](FontEncodingState& s, MutableByteSpan o) {
            return reference::font_encoding_reader::finish_font_encoding_before(s, o);
        };
        // Every byte value takes part in some chart's rules; the text maker
        // mixes in any byte at all, so the rule bytes are the real text's own.
        std::vector<std::uint8_t> rule_bytes;
        for (const std::string& line : lines)
            for (const char c : line) rule_bytes.push_back(static_cast<std::uint8_t>(c));
        rule_bytes.resize(std::min<std::size_t>(rule_bytes.size(), 4000));
        expect_same_as_before(fresh, now, now_finish, before, before_finish, TextMaker(lines, rule_bytes));
    }
}

// Letter code as the readers write it, with the codes of every rule mixed
// in: mode switches, commands, the separator, characters TSCII lacks (sha,
// glyph codes, signs), foreign characters (quotes, dashes, the ellipsis)
// and line ends, which number the lines of what is lost.
TEST(FastLoops, WriteTsciiAsBefore) {
    const auto lines = corpus_in([](const std::string& line) {
        return testing::one_call(read_unicode, line, read_unicode_max_output(line.size()));
    });
    auto now = [](TsciiWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_tscii(s, i, o, l); };
    auto now_finish = [](TsciiWriterState& s, MutableByteSpan o) { return finish(s, o); };
    auto before = [](TsciiWriterState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return reference::tscii_writer::write_tscii_before(s, i, o, l);
    };
    auto before_finish = [](TsciiWriterState& s, MutableByteSpan o) {
        return reference::tscii_writer::finish_write_tscii_before(s, o);
    };
    const TextMaker make_text(lines, {'A', 'B', 'S', 'T', 'U', 'X', 'E', 'L', 'n', 'o', 'p', 'r', 's', 't', 'w', 'y', 'z',
                                      ' ', '\n', 'Y', 0xA0, 0xAA, 0xAF, 0xB0, 0xB3, 0xB4, 0xB5, 0xB7, '\\', '_', 0xC3,
                                      0xE2, 0x80, 0x98, 0xAD, 0x94, 0xA6});
    for (const bool blanks : {false, true}) {
        TsciiWriterState fresh;
        fresh.command_blanks = blanks;
        expect_same_as_before(fresh, now, now_finish, before, before_finish, make_text);
        // What is lost, and on which line.
        std::mt19937 rng(7);
        for (int round = 0; round < 200; ++round) {
            const std::string text = make_text(rng, rng() % 2000);
            std::vector<std::uint8_t> out(write_tscii_max_output(text.size()) + STEP_ROOM);
            TsciiWriterState a = fresh, b = fresh;
            const Progress pa = write_tscii(a, testing::bytes_of(text), out, true);
            ASSERT_EQ(pa.read, text.size());
            finish(a, MutableByteSpan(out).subspan(pa.written));
            const Progress pb = reference::tscii_writer::write_tscii_before(b, testing::bytes_of(text), out, true);
            ASSERT_EQ(pb.read, text.size());
            reference::tscii_writer::finish_write_tscii_before(b, MutableByteSpan(out).subspan(pb.written));
            ASSERT_EQ(a.losses.lost.count, b.losses.lost.count);
            ASSERT_EQ(a.losses.lost.first, b.losses.lost.first);
            ASSERT_EQ(a.losses.lost.first_line, b.losses.lost.first_line);
            ASSERT_EQ(a.losses.approximated.count, b.losses.approximated.count);
            ASSERT_EQ(a.losses.approximated.first, b.losses.approximated.first);
            ASSERT_EQ(a.losses.approximated.first_line, b.losses.approximated.first_line);
            ASSERT_EQ(a.losses.line, b.losses.line);
        }
    }
}

// Letter code, as for the TSCII writer.
TEST(FastLoops, WriteUnicodeAsBefore) {
    const auto lines = corpus_in([](const std::string& line) {
        return testing::one_call(read_unicode, line, read_unicode_max_output(line.size()));
    });
    auto now = [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_unicode(s, i, o, l); };
    auto now_finish = [](UnicodeWriterState& s, MutableByteSpan o) { return finish(s, o); };
    auto before = [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return reference::unicode_writer::write_unicode_before(s, i, o, l);
    };
    auto before_finish = [](UnicodeWriterState& s, MutableByteSpan o) {
        return reference::unicode_writer::finish_write_unicode_before(s, o);
    };
    const TextMaker make_text(lines, {'A', 'B', 'S', 'T', 'U', 'X', 'E', 'L', 'n', 'o', 'p', 'r', 's', 't', 'w', 'y', 'z',
                                      ' ', '\n', 'Y', 0xA0, 0xAA, 0xAF, 0xB0, 0xB3, 0xB4, 0xB5, 0xB7, '\\', '_', 0xC3,
                                      0xE2, 0x80, 0x98, 0xAD});
    for (const bool blanks : {false, true}) {
        UnicodeWriterState fresh;
        fresh.command_blanks = blanks;
        expect_same_as_before(fresh, now, now_finish, before, before_finish, make_text);
    }
}

// Letter code with the codes the mask looks at mixed in: what each target
// lacks, foreign and typographic characters in roman passages (cut anywhere),
// commands, switches and line ends, written as "?" and look-alikes or
// dropped; the counts and lines of what is lost too.
TEST(FastLoops, MaskForeignAsBefore) {
    const auto lines = corpus_in([](const std::string& line) {
        return testing::one_call(read_unicode, line, read_unicode_max_output(line.size()));
    });
    auto now = [](ForeignMaskState& s, ByteSpan i, MutableByteSpan o, bool l) { return mask_foreign(s, i, o, l); };
    auto now_finish = [](ForeignMaskState& s, MutableByteSpan o) { return finish(s, o); };
    auto before = [](ForeignMaskState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return reference::foreign_mask::mask_foreign_before(s, i, o, l);
    };
    auto before_finish = [](ForeignMaskState& s, MutableByteSpan o) {
        return reference::foreign_mask::finish_mask_foreign_before(s, o);
    };
    const TextMaker make_text(lines, {'A', 'S', 'T', 'U', 'X', 'n', 'o', 'z', 'Y', 'Z', 'a', 'h', 'm', '[', '_', '\\',
                                      ' ', '\n', 0xA3, 0xA5, 0xAB, 0xAE, 0xAF, 0xB3, 0xB4, 0xB4, 0xB6, 0xC3, 0xC0,
                                      0xA9, 0xE2, 0x80, 0x94, 0xA6, 0x9C, 0xF0, 0x9F, 0x98, 0xE9});
    for (const FormatCode target : {FMT_GLYPH, FMT_MYLAI, FMT_TYPEWRITER, FMT_CDAC})
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(static_cast<int>(target));
        SCOPED_TRACE(drop ? "dropped" : "replaced");
        ForeignMaskState fresh = foreign_mask_for(target);
        fresh.losses.drop = drop;
        expect_same_as_before(fresh, now, now_finish, before, before_finish, make_text);
        // What is lost or approximated, and on which line, in pieces.
        std::mt19937 rng(5);
        for (int round = 0; round < 300; ++round) {
            const std::string text = make_text(rng, rng() % 3000);
            const auto cuts = testing::random_cuts(text.size(), rng, 1 + rng() % 20);
            ForeignMaskState a = fresh, b = fresh;
            auto run = [&](ForeignMaskState& s, auto convert, auto end) {
                std::vector<std::uint8_t> out(STEP_ROOM + rng() % 512);
                std::string pending, result;
                std::size_t start = 0;
                for (std::size_t k = 0; k <= cuts.size(); ++k) {
                    const bool last = k == cuts.size();
                    const std::size_t to = last ? text.size() : cuts[k];
                    pending += text.substr(start, to - start);
                    start = to;
                    std::size_t pos = 0;
                    while (pos < pending.size()) {
                        const Progress p = convert(s, testing::bytes_of(pending).subspan(pos), out, last);
                        result.append(reinterpret_cast<const char*>(out.data()), p.written);
                        pos += p.read;
                        if (p.read == 0 && p.written == 0) break;
                    }
                    pending.erase(0, pos);
                }
                result.append(reinterpret_cast<const char*>(out.data()), end(s, out));
                return result;
            };
            ASSERT_EQ(to_hex(run(a, now, now_finish)), to_hex(run(b, before, before_finish))) << to_hex(text);
            ASSERT_EQ(a.losses.lost.count, b.losses.lost.count);
            ASSERT_EQ(a.losses.lost.first, b.losses.lost.first);
            ASSERT_EQ(a.losses.lost.first_line, b.losses.lost.first_line);
            ASSERT_EQ(a.losses.approximated.count, b.losses.approximated.count);
            ASSERT_EQ(a.losses.approximated.first, b.losses.approximated.first);
            ASSERT_EQ(a.losses.approximated.first_line, b.losses.approximated.first_line);
            ASSERT_EQ(a.losses.line, b.losses.line);
        }
    }
}

}  // namespace
}  // namespace kaviron
