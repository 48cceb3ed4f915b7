#pragma once
// Which format the text of each font is in, for fonts the name rules do not
// settle.  A survey notes the text of every run under its font's name,
// gathered over the whole document (a font's text is judged as one, not
// run by run: a run is often a word or a syllable), and the detector of
// formats judges each font's text.
//
// With a named source format, a font no rule knows converts when the
// detector names that format for its text with at least AUTO_THRESHOLD
// confidence; English in an ordinary font comes out as "not Tamil" and is
// left alone.  With -f auto, the source is the format that most of the
// document's text is in: the format each font's text is detected in, or,
// where detection is not sure, the format the font's name says.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/formats.h"
#include "detect/detect.h"
#include "documents/font_rules.h"

namespace kaviron {

// How much of a font's text is given to the detector: a few pages are as
// many as it needs to be sure, and text that is not Tamil it reads whole.
inline constexpr std::size_t FONT_SAMPLE = 16 * 1024;

class FontSurvey {
public:
    // The text of one run in `font` (its name as the document gives it).
    void note(std::string_view font, std::u32string_view text);

    struct FontText {
        std::string sample;       // the bytes the text stands for, up to FONT_SAMPLE
        std::size_t chars = 0;    // every character noted
        std::size_t tamil = 0;    // of them Tamil Unicode
    };
    // By normalized font name; text in no named font is not noted.
    std::map<std::string, FontText> fonts() const;

private:
    std::map<std::string, FontText, std::less<>> by_name_;
};

// What detection decided about one font.
struct FontDecision {
    std::string font;          // normalized name
    FormatCode format = 0;     // the format its runs are read in
    Candidate detected;        // what the detector said
    bool by_name = false;      // detection was not sure: the name's format
    std::optional<FormatCode> named;  // the format a name rule gives the font
};

struct SourceChoice {
    std::optional<FormatCode> source;    // nullopt: no text to tell by
    std::vector<FontDecision> fonts;     // fonts whose format detection settled
    std::string why_not;                 // when there is no source
};

// -f auto: the source format of a surveyed document.
SourceChoice choose_source(const FontSurvey& survey, const FontRules& rules);

// A named source: the fonts no rule knows whose text is detected as `source`.
std::vector<FontDecision> detected_fonts(const FontSurvey& survey, const FontRules& rules, FormatCode source);

// Whether a detected format is `format` as the detector reports it (formats
// that share one reader are reported under one of them).
bool detection_names(FormatCode detected, FormatCode format);

}  // namespace kaviron
