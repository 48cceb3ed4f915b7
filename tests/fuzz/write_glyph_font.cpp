// The glyph-font writer on any letter code, in each style: the whole
// converter contract.  And the round trip: clean letter code made from the
// same bytes, written in glyph font and read back, is the letter code again.
#include "core/letter_code.h"
#include "fuzz_checks.h"
#include "readers/font_encoding.h"
#include "writers/glyph_font.h"

namespace {

template <kaviron::StyleOption STYLE>
auto writer() {
    using namespace kaviron;
    GlyphFontState fresh;
    fresh.style = STYLE;
    return fuzzing::Converter{
        "write_glyph_font", fresh,
        [](GlyphFontState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_glyph_font(s, i, o, l); },
        [](GlyphFontState& s, MutableByteSpan o) { return finish(s, o); },
        [](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, STYLE); }, &write_glyph_font_max_output};
}

// Two bytes make one unit of clean letter code: a syllable, a consonant
// with the pulli, an independent vowel starting a word, or a blank.  The
// one reading the tables cannot tell apart is left out: lla after a sign
// ending in e or o is read as the au length mark.
std::string clean_letter_code(kaviron::ByteSpan data) {
    using namespace kaviron;
    std::string text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        auto consonant = static_cast<char>(FIRST_CONSONANT + data[i] / 4 % (LAST_CONSONANT - FIRST_CONSONANT + 1));
        auto vowel = static_cast<char>(FIRST_VOWEL + data[i + 1] % (LAST_VOWEL - FIRST_VOWEL + 1));
        bool word_start = text.empty() || text.back() == ' ';
        switch (data[i] % 4) {
            case 0:
                if (consonant == 'P' && vowel == 'n' && !text.empty() && (text.back() == 't' || text.back() == 'w')) break;
                text += {consonant, vowel};
                break;
            case 1:
                text += {consonant, static_cast<char>(PULLI)};
                break;
            case 2:
                if (word_start) text += vowel;
                break;
            default:
                text += ' ';
        }
    }
    return text;
}

template <class W>
void check_round_trip(const W& writer, kaviron::StyleOption style, kaviron::ByteSpan data) {
    using namespace kaviron;
    std::string letters = clean_letter_code(data);
    ByteSpan in = fuzzing::bytes_of(letters);
    std::string glyphs = fuzzing::one_call_checked(writer, in, write_glyph_font_max_output(in.size()));
    std::string back(read_font_encoding_max_output(glyphs.size()), '\0');
    back.resize(read_font_encoding(fuzzing::bytes_of(glyphs), MutableByteSpan(reinterpret_cast<std::uint8_t*>(back.data()), back.size()), FMT_GLYPH));
    if (back != letters) {
        fuzzing::violated("write_glyph_font", "style " + std::to_string(style) + ": letter code " + letters + " reads back as " + back, data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaviron;
    static const auto modern = writer<STYLE_MODERN>();
    static const auto old = writer<STYLE_OLD>();
    static const auto proposed = writer<STYLE_PROPOSED>();
    ByteSpan input(data, size);
    fuzzing::check_converter(modern, input);
    fuzzing::check_converter(old, input);
    fuzzing::check_converter(proposed, input);
    check_round_trip(modern, STYLE_MODERN, input);
    check_round_trip(old, STYLE_OLD, input);
    check_round_trip(proposed, STYLE_PROPOSED, input);
    return 0;
}
