#include "documents/font_survey.h"

#include "core/utf8.h"
#include "documents/byte_chars.h"

namespace kaviron {
namespace {

ByteSpan bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

bool is_sure(const Detection& d) { return !d.empty && d.best.confidence >= AUTO_THRESHOLD; }

}  // namespace

void FontSurvey::note(std::string_view font, std::u32string_view text) {
    if (font.empty() || text.empty()) return;
    auto it = by_name_.find(font);
    if (it == by_name_.end()) it = by_name_.emplace(std::string(font), FontText{}).first;
    FontText& f = it->second;
    f.chars += text.size();
    std::uint8_t buf[4];
    for (char32_t c : text) {
        if (is_tamil_char(c)) ++f.tamil;
        if (f.sample.size() + 4 > FONT_SAMPLE) continue;
        // What an 8-bit font's character stands for is its byte; anything
        // else (Unicode Tamil above all) is itself, in UTF-8.
        if (std::optional<std::uint8_t> b = byte_of_char(c)) {
            f.sample.push_back(static_cast<char>(*b));
        } else {
            f.sample.append(reinterpret_cast<const char*>(buf), utf8::encode(c, buf));
        }
    }
}

std::map<std::string, FontSurvey::FontText> FontSurvey::fonts() const {
    std::map<std::string, FontText> out;
    for (const auto& [name, text] : by_name_) {
        std::string key = normalized_font_name(name);
        if (key.empty()) continue;
        FontText& f = out[key];
        f.chars += text.chars;
        f.tamil += text.tamil;
        f.sample.append(text.sample, 0, FONT_SAMPLE - std::min(FONT_SAMPLE, f.sample.size()));
    }
    return out;
}

bool detection_names(FormatCode detected, FormatCode format) {
    if (detected == format) return true;
    // The one pair of formats that one reader serves: the detector reports
    // them as the lower code.
    return detected == FMT_NELVI && format == FMT_MADURAI;
}

SourceChoice choose_source(const FontSurvey& survey, const FontRules& rules) {
    SourceChoice choice;
    std::map<FormatCode, std::size_t> votes;  // characters of text in each format
    for (const auto& [name, text] : survey.fonts()) {
        const std::optional<FormatCode> known = rules.format_of(name);
        const Detection d = detect_format(bytes_of(text.sample));
        const bool sure = is_sure(d);
        FontDecision decision{name, 0, d.best, false, known};
        if (known && *known != FMT_UNICODE) {
            // A legacy font by name: its text decides when detection is
            // sure, and English typed in it (digits, a Latin word) is no vote.
            if (sure && d.best.format == NOT_TAMIL) continue;
            if (sure) {
                decision.format = detection_names(d.best.format, *known) ? *known : d.best.format;
            } else {
                decision.format = *known;
                decision.by_name = true;
            }
        } else {
            if (!sure || d.best.format == NOT_TAMIL) continue;
            decision.format = d.best.format;
        }
        votes[decision.format] += text.chars;
        choice.fonts.push_back(std::move(decision));
    }
    std::size_t most = 0;
    for (const auto& [format, chars] : votes) {
        if (chars > most) {
            most = chars;
            choice.source = format;
        }
    }
    if (!choice.source) {
        choice.why_not = "no font's text is Tamil that detection is sure of, and no font is one a format is known by";
    }
    return choice;
}

std::vector<FontDecision> detected_fonts(const FontSurvey& survey, const FontRules& rules, FormatCode source) {
    std::vector<FontDecision> out;
    for (const auto& [name, text] : survey.fonts()) {
        if (rules.format_of(name)) continue;
        const Detection d = detect_format(bytes_of(text.sample));
        if (is_sure(d) && detection_names(d.best.format, source)) out.push_back({name, source, d.best, false, std::nullopt});
    }
    return out;
}

}  // namespace kaviron
