// The three-character command line, as one text and as separate words.
// The input is the text; a zero byte separates words for the words form.
//
// Properties: the names lose nothing but the blanks between them; the codes
// are the three leading characters, or the two rewrites of a digit 0; the
// words form agrees with the text form and keeps a word with blanks whole.
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "fuzz_checks.h"

namespace {

using kaviron::ConversionRequest;
using kaviron::fuzzing::violated;

const char* const TARGET = "parse_command_line";

void check_text(std::string_view text, kaviron::ByteSpan input) {
    if (text.empty()) return;  // the program never parses an empty command line
    ConversionRequest r = kaviron::parse_command_line(text);
    if (!(kaviron::parse_command_line(text) == r)) violated(TARGET, "same text, different requests", input);

    // The three leading positions, then the rewrites.
    auto code = [&](std::size_t i, int when_ended) { return i < text.size() ? static_cast<unsigned char>(text[i]) - 48 : when_ended; };
    int source = code(0, 0), target = code(1, 2), style = code(2, 0);
    if (source == 0) {
        style = target;
        source = kaviron::FMT_NELVI;
        target = kaviron::FMT_GLYPH;
    }
    if (target == 0) {
        source = kaviron::FMT_GLYPH;
        style = kaviron::STYLE_MODERN;
        target = kaviron::FMT_NELVI;
    }
    if (r.source != source || r.target != target || r.style != style) violated(TARGET, "codes differ from the leading characters", input);

    // Nothing but blanks between and before the names is dropped.
    std::string_view rest = text.substr(std::min<std::size_t>(3, text.size()));
    std::size_t first = rest.find_first_not_of(' ');
    rest = first == std::string_view::npos ? std::string_view{} : rest.substr(first);
    if (r.input.find(' ') != std::string::npos) violated(TARGET, "the input name holds a blank", input);
    if (rest.substr(0, r.input.size()) != r.input) violated(TARGET, "the input name is not where the names start", input);
    if (r.input.empty() && !r.output.empty()) violated(TARGET, "an output name without an input name", input);
    if (!r.output.empty()) {
        if (r.output.front() == ' ') violated(TARGET, "the output name starts with a blank", input);
        if (rest.size() < r.output.size() || rest.substr(rest.size() - r.output.size()) != r.output) {
            violated(TARGET, "the output name is not the rest of the text", input);
        }
        std::string_view between = rest.substr(r.input.size(), rest.size() - r.input.size() - r.output.size());
        if (between.empty() || between.find_first_not_of(' ') != std::string_view::npos) {
            violated(TARGET, "more than blanks between the names", input);
        }
    } else if (rest.substr(r.input.size()).find_first_not_of(' ') != std::string_view::npos) {
        violated(TARGET, "text after the input name was lost", input);
    }
}

void check_words(std::string_view text, kaviron::ByteSpan input) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        std::size_t zero = text.find('\0', start);
        words.emplace_back(text.substr(start, zero == std::string_view::npos ? std::string_view::npos : zero - start));
        if (zero == std::string_view::npos) break;
        start = zero + 1;
    }
    std::string joined;
    bool blanks_inside = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k != 0) joined.push_back(' ');
        joined += words[k];
        if (k != 0 && words[k].find(' ') != std::string::npos) blanks_inside = true;
    }
    if (joined.empty()) return;
    ConversionRequest w = kaviron::parse_command_line(words);
    ConversionRequest t = kaviron::parse_command_line(std::string_view(joined));
    if (w.source != t.source || w.target != t.target || w.style != t.style) violated(TARGET, "the words form reads other codes", input);
    if (!blanks_inside && !(w == t)) violated(TARGET, "words without blanks parse unlike their joined text", input);
    // A name given as one word with blanks, where the names start, stays whole.
    std::size_t names = std::min<std::size_t>(3, joined.size());
    names = std::min(joined.find_first_not_of(' ', names), joined.size());
    std::size_t at = 0;
    for (std::size_t k = 0; k < words.size(); at += words[k].size() + 1, ++k) {
        if (k == 0 || at != names || words[k].find(' ') == std::string::npos) continue;
        std::string rest;
        for (std::size_t j = k + 1; j < words.size(); ++j) rest += (j > k + 1 ? " " : "") + words[j];
        if (w.input != words[k] || w.output != rest) violated(TARGET, "a quoted name with blanks was split", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kaviron::ByteSpan input(data, size);
    if (text.find('\0') == std::string_view::npos) check_text(text, input);
    check_words(text, input);
    return 0;
}
