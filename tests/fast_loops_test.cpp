// The converters whose inner loops were rewritten for speed, each held to
// every byte of what it replaced: a frozen copy of the code before (kept
// under tests/reference/), or, for a conversion that now runs in one pass,
// the reader and the writer it stands for.  One row a converter: on the
// corpus in the converter's own format, on that text with the pieces of its
// rules mixed in, on runs of those pieces, and on bytes of any value; whole,
// and cut into random pieces with the least room per call and with more.
// What the two noticed (ill-formed input, untrusted bytes, characters lost
// or approximated, and on which line) must agree as well.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "chain_testing.h"
#include "conversion/romanized_unicode.h"
#include "conversion/unicode_tscii.h"
#include "converter_testing.h"
#include "readers/font_encoding.h"
#include "readers/legacy.h"
#include "readers/legacy/blocks.h"
#include "readers/tscii.h"
#include "readers/tscii_unicode.h"
#include "readers/unicode.h"
#include "reference/font_encoding_reader_before.h"
#include "reference/foreign_mask_before.h"
#include "reference/legacy_reader_before.h"
#include "reference/tscii_reader_before.h"
#include "reference/tscii_unicode_before.h"
#include "reference/tscii_writer_before.h"
#include "reference/unicode_reader_before.h"
#include "reference/unicode_writer_before.h"
#include "writers/foreign_mask.h"
#include "writers/tscii.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::to_hex;

// What a converter made of a text, and what it noticed, written out.
struct Outcome {
    std::string out;
    std::string noticed;
};

// A converter over a text cut at `cuts`, with `room` bytes of output a call.
using Runner = std::function<Outcome(const std::string& text, const std::vector<std::size_t>& cuts, std::size_t room)>;

std::string describe(const Diagnostics& d) {
    return "invalid " + std::to_string(d.invalid_input) + " from " + std::to_string(d.first_invalid_offset) + ", lost " +
           std::to_string(d.lost) + " first U+" + std::to_string(d.first_lost) + " on " + std::to_string(d.first_lost_line) +
           ", approximated " + std::to_string(d.approximated) + " first U+" + std::to_string(d.first_approximated) + " on " +
           std::to_string(d.first_approximated_line) + ", untrusted " + std::to_string(d.untrusted_input) + " from " +
           std::to_string(d.first_untrusted_offset) + " byte " + std::to_string(d.first_untrusted_byte);
}

// What a state noticed: its diagnostics, and the line a writer counts its losses on.
template <class State>
std::string noticed(const State& s) {
    std::string text;
    if constexpr (requires(Diagnostics& d) { collect_diagnostics(s, d); }) {
        Diagnostics d;
        collect_diagnostics(s, d);
        text = describe(d);
    }
    if constexpr (requires { s.losses.line; }) text += ", line " + std::to_string(s.losses.line);
    return text;
}

// A converter from a fresh state, fed as the pipeline feeds it.
template <class State>
Runner runner(State fresh, std::type_identity_t<Progress (*)(State&, ByteSpan, MutableByteSpan, bool)> convert,
              std::type_identity_t<std::size_t (*)(State&, MutableByteSpan)> finish) {
    return [=](const std::string& text, const std::vector<std::size_t>& cuts, std::size_t room) {
        State state = fresh;
        Outcome r;
        r.out = testing::convert_in_pieces_keeping(state, text, cuts, convert, finish, room);
        r.noticed = noticed(state);
        return r;
    };
}

// Stages through the pipeline's chain, with buffers of `room` and the text pushed in the same pieces.
Runner chain_runner(std::function<Stages()> make) {
    return [=](const std::string& text, const std::vector<std::size_t>& cuts, std::size_t room) {
        Outcome r;
        Chain chain(make(), [&](ByteSpan b) { r.out.append(reinterpret_cast<const char*>(b.data()), b.size()); }, room);
        std::size_t start = 0;
        for (const std::size_t cut : cuts) {
            chain.push(testing::bytes_of(std::string_view(text).substr(start, cut - start)));
            start = cut;
        }
        chain.push(testing::bytes_of(std::string_view(text).substr(start)));
        chain.finish();
        r.noticed = describe(chain.diagnostics());
        return r;
    };
}

// Texts that lean on real text in the format, and on the pieces of its rules.
class TextMaker {
public:
    TextMaker(std::vector<std::string> lines, std::vector<std::string> rule_pieces)
        : lines_(std::move(lines)), rule_pieces_(std::move(rule_pieces)) {}

    std::string operator()(std::mt19937& rng, std::size_t size) const {
        std::string t;
        const unsigned kind = rng() % 4;
        while (t.size() < size) {
            if (kind == 0) {
                t += lines_[rng() % lines_.size()];  // real text only
            } else if (kind == 1) {
                t += lines_[rng() % lines_.size()];  // real text, a few bytes changed
                for (int k = 0; k < 3; ++k) {
                    const std::string& piece = pick(rng);
                    t.replace(rng() % t.size(), 1, piece);
                }
            } else if (kind == 2) {
                t += pick(rng);  // the pieces of the rules
            } else {
                t += static_cast<char>(rng());  // anything at all
            }
        }
        t.resize(size);
        return t;
    }

private:
    const std::string& pick(std::mt19937& rng) const { return rule_pieces_[rng() % rule_pieces_.size()]; }
    std::vector<std::string> lines_;
    std::vector<std::string> rule_pieces_;
};

std::vector<std::string> pieces_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> pieces;
    for (const std::uint8_t b : bytes) pieces.emplace_back(1, static_cast<char>(b));
    return pieces;
}

// The corpus lines, each with its line end, through `to_format`.
std::vector<std::string> corpus_in(const std::function<std::string(const std::string&)>& to_format,
                                   const char* corpus = KAVIRON_CORPUS) {
    std::vector<std::string> lines;
    for (const std::string& line : testing::corpus_lines(corpus)) lines.push_back(to_format(line + "\n"));
    return lines;
}

std::string same(const std::string& line) { return line; }
std::string unicode_to(FormatCode format, const std::string& line) {
    return testing::convert_through(FMT_UNICODE, format, STYLE_MODERN, line);
}
std::string letter_code_of(const std::string& line) {
    return testing::one_call(read_unicode, line, read_unicode_max_output(line.size()));
}

using Pieces = std::function<std::vector<std::string>(const std::vector<std::string>& lines)>;

struct Row {
    std::string name;
    Runner now, before;
    // Real text in the converter's format, and the pieces of its rules, made
    // when the row runs.
    std::function<std::vector<std::string>()> lines;
    Pieces rule_pieces;
};

// Rows show as their names in the test's messages.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

Pieces fixed(std::vector<std::string> pieces) {
    return [pieces](const std::vector<std::string>&) { return pieces; };
}

// Prebase signs before and after consonants, the o/oo/au parts, ksha and
// sri from their parts, the Grantha u and uu, Latin, foreign and blanks.
const std::vector<std::uint8_t> TSCII_RULE_BYTES = {0xA6, 0xA7, 0xA8, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xAA, 0x82, 0x83,
                                                     0x84, 0x85, 0x87, 0x89, 0x8A, 0x8B, 0x8C, 0xB4, 0xB8, 0xC3, 0xCC,
                                                     0xD5, 0xEC, 0xF7, 0xFE, 0x91, 0xA0, 0x20, 0x0A, 'a'};
// Letter code with the codes of every rule: mode switches, commands, the
// separator, characters TSCII lacks (sha, glyph codes, signs), foreign
// characters (quotes, dashes, the ellipsis) and line ends, which number the
// lines of what is lost.
const std::vector<std::uint8_t> LETTER_CODE_RULE_BYTES = {'A', 'B', 'S', 'T', 'U', 'X', 'E', 'L', 'n', 'o', 'p', 'r', 's',
                                                          't', 'w', 'y', 'z', ' ', '\n', 'Y', 0xA0, 0xAA, 0xAF, 0xB0,
                                                          0xB3, 0xB4, 0xB5, 0xB7, '\\', '_', 0xC3, 0xE2, 0x80, 0x98, 0xAD};

// UTF-8 whole and broken: the Tamil characters of every rule (the signs, o
// and oo in two parts, au, ksha and sri from their parts, sha, Om, the
// numbers, gaps of the block), foreign characters TSCII holds, has look-alikes
// for or lacks (é, ó with its byte 0xB3, quotes, dashes, the ellipsis, an
// emoji), the byte-order mark, the bytes that open a roman passage, and
// bytes that break a sequence.
std::vector<std::string> utf8_rule_pieces() {
    std::vector<std::string> pieces = {
        "க", "ச", "ஸ", "ஷ", "ர", "ட", "ஜ", "ஹ", "ஶ", "க்ஷ", "ஸ்ரீ", "ஶ்ரீ", "ஸ்ர", "க்", "ஸ்", "ஶ்", "ர", "ீ", "ொ", "ோ", "ௌ",
        "ெ", "ே", "ை", "ா", "ௗ", "்", "ு", "ூ", "ி", "ஒ", "ஔ", "ஃ", "௦", "௯", "ௐ", "௰", "௳", "௹", "\xE0\xAE\x96",
        "\xE0\xAF\x83", "\xE0\xAF\x89", "é", "ó", "‘", "’", "“", "”", "–", "—", "…", "\xC2\xA0", "©", "😀", "\xEF\xBB\xBF",
        "a", "Z", "\\", "_", "@", " ", "\n", "1", "\xE0", "\xE0\xAE", "\xE0\xAF", "\xAE", "\x80", "\xB3", "\xFF", "\xC3",
        "\xF0\x9F",
    };
    return pieces;
}

std::vector<Row> rows() {
    std::vector<Row> rows;
    rows.push_back({"ReadTscii",
                    runner(TsciiReaderState{}, [](TsciiReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_tscii(s, i, o, l); },
                           [](TsciiReaderState& s, MutableByteSpan o) { return finish(s, o); }),
                    runner(TsciiReaderState{}, reference::tscii_reader::read_tscii_before, reference::tscii_reader::finish_tscii_before),
                    [] { return corpus_in([](const std::string& l) { return unicode_to(FMT_TSCII, l); }); },
                    [](const std::vector<std::string>&) {
                        std::vector<std::string> p = pieces_of(TSCII_RULE_BYTES);
                        for (const char* more : {"\\", "@"}) p.emplace_back(more);
                        return p;
                    }});
    // In each width of the one pass's blocks.
    const std::pair<const char*, TsciiUnicodeBlocks> tscii_widths[] = {
        {"Avx512", TsciiUnicodeBlocks::AVX512}, {"Sse2", TsciiUnicodeBlocks::SSE2}, {"ByteByByte", TsciiUnicodeBlocks::NONE}};
    for (const auto& [name, blocks] : tscii_widths) {
        TsciiUnicodeState fresh;
        fresh.blocks = blocks;
        rows.push_back({std::string("TsciiToUnicode") + name,
                        runner(fresh,
                               [](TsciiUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_tscii_to_unicode(s, i, o, l); },
                               [](TsciiUnicodeState& s, MutableByteSpan o) { return finish(s, o); }),
                        runner(TsciiUnicodeState{}, reference::tscii_unicode::convert_tscii_to_unicode_before,
                               reference::tscii_unicode::finish_tscii_to_unicode_before),
                        [] { return corpus_in([](const std::string& l) { return unicode_to(FMT_TSCII, l); }); },
                        fixed(pieces_of(TSCII_RULE_BYTES))});
    }
    // UTF-8 with the Tamil characters of every rule, broken sequences and
    // sequences of other lengths mixed in, as single bytes and as whole
    // characters; in each width of the reader's blocks.
    const std::pair<const char*, UnicodeBlocks> reader_widths[] = {
        {"Avx2", UnicodeBlocks::AVX2}, {"Sse2", UnicodeBlocks::SSE2}, {"ByteByByte", UnicodeBlocks::NONE}};
    for (const auto& [name, blocks] : reader_widths) {
        UnicodeReaderState fresh;
        fresh.blocks = blocks;
        rows.push_back({std::string("ReadUnicode") + name,
                        runner(fresh, [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_unicode(s, i, o, l); },
                               [](UnicodeReaderState& s, MutableByteSpan o) { return finish(s, o); }),
                        runner(UnicodeReaderState{}, reference::unicode_reader::read_unicode_before,
                               reference::unicode_reader::finish_read_unicode_before),
                        [] { return corpus_in(same); },
                        [](const std::vector<std::string>&) {
                            std::vector<std::string> p = pieces_of({0xE0, 0xE0, 0xE0, 0xAE, 0xAF, 0x95, 0xB7, 0xB8, 0xB0, 0x8D,
                                                                    0x80, 0x83, 0x86, 0x92, 0x97, 0x8A, 0xBE, 0xBF, 0xC0, 0xC6,
                                                                    0xC1, 0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0xF0, 0x9F, 0x20, 0x0A,
                                                                    'a', '_'});
                            for (std::string& whole : utf8_rule_pieces()) p.push_back(std::move(whole));
                            return p;
                        }});
    }

    // TAM, TAB and Bamini text, with the bytes of every rule mixed in; with
    // the blocks in AVX's forms and in SSSE3's.
    const struct {
        const char* name;
        FormatCode format;
        std::vector<std::uint8_t> rule_bytes;
    } legacy_formats[] = {
        {"Tam", FMT_TAM, {0xAA, 0xAB, 0xAC, 0xE8, 0xF7, 0xE5, 0xA3, 0xA2, 0xA4, 0xA7, 0x82, 0xFB, 0xF3, 0x76, 0xA6, 0xFE,
                          0x41, 0x67, 0x98, 0xB0, 0x20, 0x0A, 0x80, 0x91, 0xA0, 0x40}},
        {"Tab", FMT_TAB, {0xAA, 0xAB, 0xAC, 0xE8, 0xF7, 0xE5, 0xA3, 0xA2, 0xA4, 0xA6, 0xA7, 0xFA, 0xFB, 0xF3, 0xFE, 0xB0,
                          0xBC, 0x20, 0x0A, 0x80, 0x91, 'a', '\\', '@'}},
        {"Bamini", FMT_BAMINI, {'n', 'N', 'i', 'f', 's', 'x', 'h', 'p', 'P', ';', '{', '_', '+', '}', 'A', 'U', 'H', '[', '\\',
                                ']', 'u', ' ', '\n', 0x80, 0xA7, 0xA0, '5', '"', 0xFF}},
    };
#if KAVIRON_LEGACY_BLOCKS
    const std::pair<const char*, legacy::blocks::Level> levels[] = {{"Avx", legacy::blocks::Level::Avx},
                                                                    {"Ssse3", legacy::blocks::Level::Ssse3}};
#else
    const std::pair<const char*, int> levels[] = {{"", 0}};
#endif
    for (const auto& f : legacy_formats) {
        for ([[maybe_unused]] const auto& [level_name, level] : levels) {
            LegacyReaderState fresh;
            fresh.format = f.format;
            const Runner now = runner(fresh, [](LegacyReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_legacy(s, i, o, l); },
                                      [](LegacyReaderState& s, MutableByteSpan o) { return finish(s, o); });
            const FormatCode format = f.format;
            rows.push_back({std::string("ReadLegacy") + f.name + level_name,
#if KAVIRON_LEGACY_BLOCKS
                            [now, level](const std::string& t, const std::vector<std::size_t>& c, std::size_t r) {
                                legacy::blocks::ceiling() = level;
                                Outcome run = now(t, c, r);
                                legacy::blocks::ceiling() = legacy::blocks::Level::Avx;
                                return run;
                            },
#else
                            now,
#endif
                            runner(fresh, reference::legacy_reader::read_legacy_before, reference::legacy_reader::finish_legacy_before),
                            [format] { return corpus_in([format](const std::string& l) { return unicode_to(format, l); }); },
                            fixed(pieces_of(f.rule_bytes))});
        }
    }

    // Mylai, glyph-font, typewriter and C-DAC text.  Every byte value takes
    // part in some chart's rules; the texts mix in any byte at all, so the
    // rule pieces are the real text's own bytes.
    const std::pair<const char*, FormatCode> font_formats[] = {
        {"Mylai", FMT_MYLAI}, {"Kaviron", FMT_GLYPH}, {"Typewriter", FMT_TYPEWRITER}, {"Cdac", FMT_CDAC}};
    for (const auto& [name, format] : font_formats) {
        FontEncodingState fresh;
        fresh.format = format;
        const FormatCode f = format;
        rows.push_back({std::string("ReadFontEncoding") + name,
                        runner(fresh, [](FontEncodingState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_font_encoding(s, i, o, l); },
                               [](FontEncodingState& s, MutableByteSpan o) { return finish(s, o); }),
                        runner(fresh, reference::font_encoding_reader::read_font_encoding_before,
                               reference::font_encoding_reader::finish_font_encoding_before),
                        [f] { return corpus_in([f](const std::string& l) { return unicode_to(f, l); }); },
                        [](const std::vector<std::string>& lines) {
                            std::vector<std::string> pieces;
                            for (const std::string& line : lines) {
                                for (const char c : line) {
                                    if (pieces.size() < 4000) pieces.emplace_back(1, c);
                                }
                            }
                            return pieces;
                        }});
    }

    // Letter code as the readers write it, into TSCII and into UTF-8, with
    // the blanks after mode switches dropped or kept.
    for (const bool blanks : {false, true}) {
        const std::string kept = blanks ? "CommandBlanks" : "";
        TsciiWriterState tscii;
        tscii.command_blanks = blanks;
        std::vector<std::string> tscii_pieces = pieces_of(LETTER_CODE_RULE_BYTES);
        for (const char* more : {"\x94", "\xA6"}) tscii_pieces.emplace_back(more);
        rows.push_back({"WriteTscii" + kept,
                        runner(tscii, [](TsciiWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_tscii(s, i, o, l); },
                               [](TsciiWriterState& s, MutableByteSpan o) { return finish(s, o); }),
                        runner(tscii, reference::tscii_writer::write_tscii_before, reference::tscii_writer::finish_write_tscii_before),
                        [] { return corpus_in(letter_code_of); }, fixed(tscii_pieces)});
        UnicodeWriterState unicode;
        unicode.command_blanks = blanks;
        rows.push_back({"WriteUnicode" + kept,
                        runner(unicode, [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_unicode(s, i, o, l); },
                               [](UnicodeWriterState& s, MutableByteSpan o) { return finish(s, o); }),
                        runner(unicode, reference::unicode_writer::write_unicode_before, reference::unicode_writer::finish_write_unicode_before),
                        [] { return corpus_in(letter_code_of); }, fixed(pieces_of(LETTER_CODE_RULE_BYTES))});
    }

    // Letter code with the codes the mask looks at mixed in: what each target
    // lacks, foreign and typographic characters in roman passages (cut
    // anywhere), commands, switches and line ends, written as "?" and
    // look-alikes or dropped.
    const std::pair<const char*, FormatCode> mask_targets[] = {
        {"Kaviron", FMT_GLYPH}, {"Mylai", FMT_MYLAI}, {"Typewriter", FMT_TYPEWRITER}, {"Cdac", FMT_CDAC}};
    for (const auto& [name, target] : mask_targets) {
        for (const bool drop : {false, true}) {
            ForeignMaskState fresh = foreign_mask_for(target);
            fresh.losses.drop = drop;
            rows.push_back({std::string("MaskForeign") + name + (drop ? "Dropped" : "Replaced"),
                            runner(fresh, [](ForeignMaskState& s, ByteSpan i, MutableByteSpan o, bool l) { return mask_foreign(s, i, o, l); },
                                   [](ForeignMaskState& s, MutableByteSpan o) { return finish(s, o); }),
                            runner(fresh, reference::foreign_mask::mask_foreign_before, reference::foreign_mask::finish_mask_foreign_before),
                            [] { return corpus_in(letter_code_of); },
                            fixed(pieces_of({'A', 'S', 'T', 'U', 'X', 'n', 'o', 'z', 'Y', 'Z', 'a', 'h', 'm', '[', '_', '\\',
                                             ' ', '\n', 0xA3, 0xA5, 0xAB, 0xAE, 0xAF, 0xB3, 0xB4, 0xB4, 0xB6, 0xC3, 0xC0,
                                             0xA9, 0xE2, 0x80, 0x94, 0xA6, 0x9C, 0xF0, 0x9F, 0x98, 0xE9}))});
        }
    }

    // UTF-8 to TSCII in one pass against the Unicode reader and the TSCII
    // writer, in each width of its blocks (the widest the processor has, at
    // most), with characters TSCII lacks written as "?" or dropped.
    const std::pair<const char*, UnicodeTsciiBlocks> widths[] = {
        {"Avx2", UnicodeTsciiBlocks::AVX2}, {"Sse2", UnicodeTsciiBlocks::SSE2}, {"ByteByByte", UnicodeTsciiBlocks::NONE}};
    for (const auto& [name, blocks] : widths) {
        for (const bool drop : {false, true}) {
            UnicodeTsciiState fresh;
            fresh.blocks = blocks;
            fresh.writer.losses.drop = drop;
            rows.push_back({std::string("UnicodeToTscii") + name + (drop ? "Dropped" : "Replaced"),
                            runner(fresh,
                                   [](UnicodeTsciiState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_unicode_to_tscii(s, i, o, l); },
                                   [](UnicodeTsciiState& s, MutableByteSpan o) { return finish(s, o); }),
                            chain_runner([drop] {
                                TsciiWriterState writer;
                                writer.losses.drop = drop;
                                Stages s;
                                s.push_back(make_stage<UnicodeReaderState, read_unicode, finish>());
                                s.push_back(make_stage<TsciiWriterState, write_tscii, finish>(writer));
                                return s;
                            }),
                            [] {
                                std::vector<std::string> lines = corpus_in(same);
                                for (std::string& line : corpus_in(same, KAVIRON_UI_CORPUS)) lines.push_back(std::move(line));
                                return lines;
                            },
                            fixed(utf8_rule_pieces())});
        }
    }

    // Romanized text to UTF-8 in one pass against the romanized reader and
    // the Unicode writer as the program's chain sets them up, both through
    // the chain, with the
    // commands, switches, escapes and clusters of the schemes mixed in.
    const std::pair<const char*, FormatCode> schemes[] = {
        {"Nelvi", FMT_NELVI}, {"Madurai", FMT_MADURAI}, {"University", FMT_UNIVERSITY}};
    for (const auto& [name, format] : schemes) {
        const FormatCode f = format;
        rows.push_back({std::string("RomanizedToUnicode") + name,
                        chain_runner([f] {
                            RomanizedUnicodeState fresh;
                            fresh.format = f;
                            Stages s;
                            s.push_back(make_stage<RomanizedUnicodeState, convert_romanized_to_unicode, finish>(fresh));
                            return s;
                        }),
                        chain_runner([f] {
                            Stages s = std::move(*reader_stages(f));
                            Stages writer = std::move(*writer_stages(FMT_UNICODE, STYLE_MODERN, f));
                            for (auto& stage : writer) s.push_back(std::move(stage));
                            return s;
                        }),
                        [f] {
                            std::vector<std::string> lines = corpus_in([f](const std::string& l) { return unicode_to(f, l); });
                            for (std::string& line : corpus_in([f](const std::string& l) { return unicode_to(f, l); },
                                                               KAVIRON_UI_CORPUS))
                                lines.push_back(std::move(line));
                            return lines;
                        },
                        fixed({"\\roman ", "\\tamil ", "\\rm", "\\x ", "\xB5", "_", "kkk", "rkk", "ng", "nth", "shri",
                               "@Om", "G", "q", "n", "X", "\r\n", " ", "\xE0\xAE\x95", "\xC0", "\xB3"})});
    }
    return rows;
}

class FastLoops : public ::testing::TestWithParam<Row> {};

TEST_P(FastLoops, SameAsBefore) {
    const Row& row = GetParam();
    const std::vector<std::string> lines = row.lines();
    ASSERT_GT(lines.size(), 1000u);
    // The whole corpus at once.
    std::string all;
    for (const std::string& line : lines) all += line;
    const std::size_t all_room = 16 * all.size() + 4096;
    const Outcome all_now = row.now(all, {}, all_room), all_before = row.before(all, {}, all_room);
    ASSERT_EQ(all_now.out, all_before.out);
    ASSERT_EQ(all_now.noticed, all_before.noticed);

    // Many texts, whole and in pieces.
    const TextMaker make_text(lines, row.rule_pieces(lines));
    std::mt19937 rng(20261212);
    for (int round = 0; round < 600; ++round) {
        const std::size_t size = round < 300 ? rng() % 40 : rng() % 3000;
        const std::string text = make_text(rng, size);
        const Outcome whole = row.before(text, {}, 1 << 16);
        const Outcome now_whole = row.now(text, {}, 1 << 16);
        ASSERT_EQ(to_hex(now_whole.out), to_hex(whole.out)) << "round " << round << ": " << to_hex(text);
        ASSERT_EQ(now_whole.noticed, whole.noticed) << "round " << round << ": " << to_hex(text);
        const auto cuts = testing::random_cuts(text.size(), rng, 1 + rng() % 30);
        // The least room per call, then room for a few blocks of a fast loop.
        for (const std::size_t room : {STEP_ROOM + rng() % 64, STEP_ROOM + rng() % 1024}) {
            const Outcome now = row.now(text, cuts, room);
            ASSERT_EQ(to_hex(now.out), to_hex(whole.out)) << "round " << round << ", room " << room << ": " << to_hex(text);
            ASSERT_EQ(now.noticed, whole.noticed) << "round " << round << ", room " << room << ": " << to_hex(text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Converters, FastLoops, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& param) { return param.param.name; });

}  // namespace
}  // namespace kaviron
