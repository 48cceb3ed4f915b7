// The RTF tokenizer on any bytes, and the RTF converter on what it takes.
// Properties: a refusal is one line; accepted tokens follow one another
// from the first byte with no gap, groups balance, escapes hold a byte and
// binary data stays inside the input; the converter's output tokenizes
// again, in both directions, and the same input gives the same output.
#include <string>
#include <string_view>

#include "documents/document_error.h"
#include "documents/rtf.h"
#include "documents/rtf_tokens.h"
#include "fuzz_checks.h"

namespace {

using kaviron::fuzzing::violated;
using Kind = kaviron::RtfToken::Kind;

const char* const TARGET = "tokenize_rtf";

void check_one_line(const kaviron::DocumentError& e, kaviron::ByteSpan input) {
    std::string_view what = e.what();
    if (what.empty() || what.find('\n') != std::string_view::npos) violated(TARGET, "a refusal that is not one line", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kaviron::ByteSpan input(data, size);
    std::string_view rtf(reinterpret_cast<const char*>(data), size);
    std::vector<kaviron::RtfToken> tokens;
    try {
        tokens = kaviron::tokenize_rtf(rtf);
    } catch (const kaviron::DocumentError& e) {
        check_one_line(e, input);
        return 0;
    }
    std::size_t at = 0;
    long depth = 0;
    for (const kaviron::RtfToken& t : tokens) {
        if (t.begin != at || t.end <= t.begin || t.end > size) violated(TARGET, "tokens with a gap or overlap", input);
        at = t.end;
        if (t.kind == Kind::GroupStart) ++depth;
        if (t.kind == Kind::GroupEnd && --depth < 0) violated(TARGET, "a group closed that was not open", input);
        if (t.kind == Kind::Hex && (t.param < 0 || t.param > 255)) violated(TARGET, "an escape that is no byte", input);
    }
    if (depth != 0) violated(TARGET, "groups left open", input);

    for (auto [from, to] : {std::pair{kaviron::FMT_MYLAI, kaviron::FMT_UNICODE}, {kaviron::FMT_UNICODE, kaviron::FMT_TSCII}}) {
        kaviron::DocumentOptions options(from, to);
        options.fonts.add("F", from);
        kaviron::DocumentReport report, again_report;
        std::string out, again;
        try {
            out = kaviron::convert_rtf(rtf, options, report);
            again = kaviron::convert_rtf(rtf, options, again_report);
        } catch (const kaviron::DocumentError& e) {
            check_one_line(e, input);
            continue;
        }
        if (out != again) violated(TARGET, "the same document converted twice differs", input);
        try {
            kaviron::tokenize_rtf(out);
        } catch (const kaviron::DocumentError& e) {
            violated(TARGET, std::string("the converted document does not tokenize: ") + e.what(), input);
        }
    }
    return 0;
}
