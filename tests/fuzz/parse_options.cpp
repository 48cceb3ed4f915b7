// Today's command line: any list of arguments (the input split at zero
// bytes).  Properties: a refusal is one line saying what is wrong; an
// accepted request is one the program can run; and the options written back
// as arguments parse to the same options.
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "conversion/format_table.h"
#include "fuzz_checks.h"

namespace {

using kaviron::Options;
using kaviron::fuzzing::violated;

const char* const TARGET = "parse_options";

// Two option sets count as the same when each field named here matches, so a field left out of
// this list goes unchecked by the round trip below.
bool same(const Options& a, const Options& b) {
    return a.action == b.action && a.from == b.from && a.detect_from == b.detect_from && a.json == b.json &&
           a.to == b.to && a.style == b.style && a.inputs == b.inputs &&
           a.output == b.output && a.directory == b.directory && a.from_clipboard == b.from_clipboard &&
           a.to_clipboard == b.to_clipboard && a.jobs == b.jobs && a.strict == b.strict && a.lenient == b.lenient &&
           a.fonts == b.fonts && a.to_font == b.to_font;
}

// The options as a user would type them, every file after "--".
std::vector<std::string> as_arguments(const Options& o) {
    // The source, target and style are always written, even when they hold defaults. A detected
    // source is written as the word auto rather than a format name, so the reparse must set
    // detect_from again instead of fixing a format.
    std::vector<std::string> args{"-f", o.detect_from ? "auto" : kaviron::format_name(o.from),
                                  "-t", kaviron::format_name(o.to), "-s",
                                  std::to_string(o.style)};
    if (!o.output.empty()) args.insert(args.end(), {"-o", o.output});
    if (!o.directory.empty()) args.insert(args.end(), {"--directory", o.directory});
    // A job count of 0 is left out, so the reparse must give 0 again when there is no -j. Any
    // other count is joined to the flag, as in "-j4".
    if (o.jobs != 0) args.push_back("-j" + std::to_string(o.jobs));
    if (o.strict) args.push_back("--strict");
    if (o.lenient) args.push_back("--lenient");
    if (o.from_clipboard) args.push_back("--from-clipboard");
    if (o.to_clipboard) args.push_back("--to-clipboard");
    // Each font mapping becomes one --font argument of the form name=format, so a name holding "="
    // also tests how the parser splits that pair.
    for (const auto& [name, format] : o.fonts) args.insert(args.end(), {"--font", name + "=" + kaviron::format_name(format)});
    if (!o.to_font.empty()) args.insert(args.end(), {"--to-font", o.to_font});
    // After "--" every argument is an input, so an input spelled like an option, such as "-o", is
    // read back as a file name.
    args.push_back("--");
    args.insert(args.end(), o.inputs.begin(), o.inputs.end());
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kaviron::ByteSpan input(data, size);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    // The condition is start <= size so that a trailing zero byte still gives a last, empty
    // argument. For example, "a\0b\0" gives "a", "b" and "". An empty input gives one empty
    // argument. No more than 64 arguments are taken.
    for (std::size_t start = 0; start <= text.size() && args.size() < 64;) {
        // A missing zero byte turns npos into the text size, so the last piece runs to the end.
        std::size_t zero = std::min(text.find('\0', start), text.size());
        args.emplace_back(text.substr(start, zero - start));
        start = zero + 1;
    }

    std::string error;
    // A refusal comes back as an empty optional, with the reason in error.
    std::optional<Options> o = kaviron::parse_options(args, error);
    if (!o) {
        // One line, unless the user's own words carry a line break into it.
        bool typed_break = text.find('\n') != std::string_view::npos;
        // A refusal must say something, and it may only span lines when the input itself held a
        // line break.
        if (error.empty() || (!typed_break && error.find('\n') != std::string::npos)) {
            violated(TARGET, "a refusal that is not one line", input);
        }
        return 0;
    }
    // Only conversion requests have to be runnable; the other actions end the checks here.
    if (o->action != Options::Action::Convert) return 0;
    // A source that is detected needs no reader yet, but any named source does, and the target
    // needs a writer for the chosen style.
    if ((!o->detect_from && !kaviron::reader_stages(o->from)) || !kaviron::writer_stages(o->to, o->style)) {
        violated(TARGET, "accepted a format that cannot be converted", input);
    }
    if (!o->output.empty() && !o->directory.empty()) violated(TARGET, "accepted both -o and -d", input);
    if (o->inputs.size() > 1 && o->directory.empty()) violated(TARGET, "several inputs without -d", input);
    if (o->from_clipboard && !o->inputs.empty()) violated(TARGET, "clipboard input with input files", input);
    if (o->strict && o->lenient) violated(TARGET, "accepted --strict with --lenient", input);
    if (o->detect_from && o->from_clipboard) violated(TARGET, "accepted -f auto for the clipboard", input);

    std::string again_error;
    // The accepted options, typed back as arguments, must be accepted again and give equal
    // options.
    std::optional<Options> again = kaviron::parse_options(as_arguments(*o), again_error);
    if (!again) violated(TARGET, "options written back are refused: " + again_error, input);
    if (!same(*o, *again)) violated(TARGET, "options written back parse to other options", input);
    return 0;
}
