#include "app/command_line.h"

#include <string>

#include "documents/convert_document.h"

namespace kaviron {
namespace {

// Where each name starts in the text, for parse_command_line(words).
struct Parsed {
    ConversionRequest request;
    std::size_t input_start = std::string_view::npos;
};

Parsed parse(std::string_view text) {
    Parsed p;
    ConversionRequest& r = p.request;
    std::size_t pos = 0;
    // Whatever character stands in each leading position counts, digit or not.
    auto code_at = [&](FormatCode when_ended) -> FormatCode {
        if (pos >= text.size()) return when_ended;
        return static_cast<FormatCode>(static_cast<unsigned char>(text[pos++]) - 48);
    };
    r.source = code_at(0);
    r.target = code_at(2);
    r.style = code_at(0);
    while (pos < text.size() && text[pos] == ' ') ++pos;
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) p.input_start = pos;
    r.input = std::string(text.substr(pos, end - pos));
    if (end < text.size()) {
        pos = end;
        while (pos < text.size() && text[pos] == ' ') ++pos;
        r.output = std::string(text.substr(pos));
    }
    if (r.source == 0) {
        r.style = r.target;
        r.source = FMT_NELVI;
        r.target = FMT_GLYPH;
    }
    if (r.target == 0) {
        r.source = FMT_GLYPH;
        r.style = STYLE_MODERN;
        r.target = FMT_NELVI;
    }
    return p;
}

}  // namespace

ConversionRequest parse_command_line(std::string_view text) { return parse(text).request; }

ConversionRequest parse_command_line(const std::vector<std::string>& words) {
    std::string text;
    std::vector<std::size_t> starts;
    for (const std::string& w : words) {
        if (!starts.empty()) text.push_back(' ');
        starts.push_back(text.size());
        text += w;
    }
    Parsed p = parse(text);
    // A quoted name with blanks in it arrives as one word: keep it whole.
    for (std::size_t k = 1; k < words.size(); ++k) {
        if (starts[k] == p.input_start && words[k].find(' ') != std::string::npos) {
            p.request.input = words[k];
            p.request.output.clear();
            for (std::size_t j = k + 1; j < words.size(); ++j) {
                if (j > k + 1) p.request.output.push_back(' ');
                p.request.output += words[j];
            }
        }
    }
    return p.request;
}

int run_command_line(const ConversionRequest& request, PipelineHost& host) {
    // One character a code: its digits name the formats 1 to 9, and the
    // later ones are named with -f and -t only, so no other character
    // becomes a format name by accident.
    for (FormatCode code : {request.source, request.target}) {
        if (code > FMT_MADURAI && code <= FMT_BAMINI) {
            host.report_error("format " + std::to_string(code) +
                              " has no character in the three-character form; name it with -f and -t");
            return 1;
        }
    }
    if (!request.input.empty()) {
        // A document converts whole, into a document of its own kind.
        std::optional<DocumentInput> document = examine_input(request.input, host);
        if (!document) return 1;
        if (document->kind != DocumentKind::Text) {
            DocumentOptions options(request.source, request.target, request.style);
            return convert_document_input(request.input, *document, Endpoint::named(request.output), options, host, {}) != 0
                       ? 0
                       : 1;
        }
    }
    int converted = convert_text(request.source, request.target, request.style, request.input, request.output, host);
    return converted != 0 ? 0 : 1;
}

}  // namespace kaviron
