/*
 * Defines the grammar of the dash-led command line. usage_text and option_help supply the text
 * --help shows, and option_list_text lays option_help out in two columns. parse_options turns the
 * argument list into one Options in two passes. First, a loop reads each word as an input file or
 * as an option with its value; then a series of checks tests the combination. Each failure leaves
 * a one-line message in error. A repeated value option keeps its last value, while --font entries
 * and input files accumulate.
 */
#include "app/options.h"

#include <charconv>

#include "conversion/format_names.h"
#include "conversion/format_table.h"

namespace kaviron {

std::string usage_text() {
    return "usage: kaviron -f FROM|auto -t TO [-s modern|old|proposed] [FILE...] [-o OUT | -d DIR] [-j N]\n"
           "               [--strict] [--lenient] [--from-clipboard] [--to-clipboard]\n"
           "               [--font NAME=FORMAT]... [--to-font NAME]\n"
           "       kaviron --detect [--json] [FILE...]\n"
           "       kaviron --list-formats | --help | --version\n"
           "       kaviron SRC TGT STYLE [INPUT [OUTPUT]]   (three-character form: format codes 1 to 9)\n";
}

// A function-local static, built on the first call and returned by reference, so every caller sees
// the same list. option_list_text reads names[1], so each names string has at least two
// characters.
const std::vector<OptionHelp>& option_help() {
    static const std::vector<OptionHelp> OPTION_HELP = {
        {"-f, --from", "FORMAT", "the input's format (see Formats), or auto to detect it"},
        {"-t, --to", "FORMAT", "the format to write"},
        {"-s, --style", "STYLE", "glyph-font spelling: modern (default), old or proposed"},
        {"-o, --output", "OUT", "write OUT instead of standard output"},
        {"-d, --directory", "DIR", "convert each FILE into DIR under its own name"},
        {"-j, --jobs", "N", "convert N files at a time (default: one per core)"},
        {"--strict", "", "fail instead of writing \"?\", look-alikes or U+FFFD"},
        {"--lenient", "", "read invalid UTF-8 as U+FFFD instead of failing"},
        {"--from-clipboard", "", "read the clipboard instead of standard input"},
        {"--to-clipboard", "", "write the clipboard instead of standard output"},
        {"--font", "NAME=FORMAT", "documents: runs in font NAME hold FORMAT (the source)"},
        {"--to-font", "NAME", "documents: set converted runs in font NAME"},
        {"--detect", "", "say which format each FILE is in, then exit"},
        {"--json", "", "with --detect: one JSON object per FILE"},
        {"--list-formats", "", "list the formats and their codes, then exit"},
        {"-h, --help", "", "show this help, then exit"},
        {"-V, --version", "", "show the version, then exit"},
    };
    return OPTION_HELP;
}

// For "-f, --from" with "FORMAT", the head "  -f, --from FORMAT" is 19 characters. 19 + 2 <= 26,
// so 7 spaces pad it to column 26. A head of 25 or more characters would instead put its text on
// the next line, indented 26 spaces.
std::string option_list_text() {
    // Long-only options line up under the long names of the others.
    constexpr std::size_t COLUMN = 26;
    std::string text = "Options:\n";
    for (const OptionHelp& o : option_help()) {
        // names[1] == '-' tells a long-only name ("--strict") from a short-and-long one ("-f,
        // --from"). Six spaces are the width of "  -f, ", so long names line up.
        std::string head = o.names[1] == '-' ? "      " : "  ";
        head += o.names;
        if (*o.argument != '\0') head += std::string(" ") + o.argument;
        head += head.size() + 2 <= COLUMN ? std::string(COLUMN - head.size(), ' ') : "\n" + std::string(COLUMN, ' ');
        text += head + o.text + "\n";
    }
    return text;
}

namespace {

// Accepts each style by name or by its digit 0, 1 or 2; anything else is nullopt, which
// parse_options reports as an unknown style.
std::optional<StyleOption> style_by_name(std::string_view s) {
    if (s == "modern" || s == "0") return STYLE_MODERN;
    if (s == "old" || s == "1") return STYLE_OLD;
    if (s == "proposed" || s == "2") return STYLE_PROPOSED;
    return std::nullopt;
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
    Options o;
    bool have_from = false, have_to = false, only_files = false;
    auto fail = [&](std::string why) -> std::optional<Options> {
        error = std::move(why);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A word is an input when it comes after "--", is "-", is empty or does not start with
        // '-'. The "--" itself is dropped, so "-- -x" makes "-x" a file.
        if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
            o.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_files = true;
            continue;
        }
        // "--name=value" and "-xVALUE" carry their value inline.
        std::string value;
        // "--name=value" splits at the first '=', so "--font=A=B" gives "--font" and value "A=B".
        // Any short word longer than two characters is cut after two: "-j4" becomes "-j" with
        // value "4".
        bool inline_value = false;
        if (arg.rfind("--", 0) == 0) {
            if (std::size_t eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                inline_value = true;
            }
        } else if (arg.size() > 2) {
            value = arg.substr(2);
            arg.resize(2);
            inline_value = true;
        }
        // An inline value is used as it is, even when empty. Otherwise the next word is consumed
        // whatever it looks like, so "-o -x" writes to a file named "-x". At the end of args it
        // returns false.
        auto take_value = [&]() -> bool {
            if (inline_value) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        auto needs_value = [&](const char* what) { return fail("option " + arg + " needs " + what); };

        // Help, version and list-formats overwrite any earlier action, so the last of them wins,
        // even over an earlier --detect.
        if (arg == "-h" || arg == "--help") {
            o.action = Options::Action::Help;
        } else if (arg == "-V" || arg == "--version") {
            o.action = Options::Action::Version;
        } else if (arg == "--list-formats") {
            o.action = Options::Action::ListFormats;
        } else if (arg == "--detect" && !inline_value) {
            if (o.action == Options::Action::Convert) o.action = Options::Action::Detect;
        } else if (arg == "--json" && !inline_value) {
            o.json = true;
        } else if (arg == "-f" || arg == "--from" || arg == "-t" || arg == "--to") {
            if (!take_value()) return needs_value("a format name");
            bool from = arg == "-f" || arg == "--from";
            (from ? have_from : have_to) = true;
            // auto sets from to 0 and skips the name lookup. A later named -f clears detect_from
            // again, so the last -f decides.
            if (value == "auto") {
                if (!from) return fail("only the source format can be detected (-f auto)");
                o.from = 0;
                o.detect_from = true;
                continue;
            }
            std::optional<FormatCode> code = format_by_name(value);
            if (!code) return fail("unknown format '" + value + "' (see --list-formats)");
            (from ? o.from : o.to) = *code;
            if (from) o.detect_from = false;
        } else if (arg == "-s" || arg == "--style") {
            if (!take_value()) return needs_value("modern, old or proposed");
            std::optional<StyleOption> style = style_by_name(value);
            if (!style) return fail("unknown style '" + value + "' (modern, old or proposed)");
            o.style = *style;
        } else if (arg == "-o" || arg == "--output") {
            // An empty name counts as missing, so "--output=" fails like a trailing -o.
            if (!take_value() || value.empty()) return needs_value("a file name");
            o.output = value;
        } else if (arg == "-d" || arg == "--directory") {
            if (!take_value() || value.empty()) return needs_value("a directory");
            o.directory = value;
        } else if (arg == "-j" || arg == "--jobs") {
            if (!take_value()) return needs_value("a number");
            unsigned n = 0;
            // from_chars must consume the whole value and give a nonzero count. "4" gives 4, while
            // "4x", "-1", "0" and values too large for unsigned all fail.
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n == 0) {
                return fail("option -j needs a positive number, not '" + value + "'");
            }
            o.jobs = n;
        } else if (arg == "--font") {
            if (!take_value()) return needs_value("NAME=FORMAT");
            // Splits at the last '=', so a font name may hold '='. "A=B=FMT" gives name "A=B" and
            // format "FMT". An empty name or empty format fails.
            std::size_t eq = value.rfind('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
                return fail("option --font needs NAME=FORMAT, not '" + value + "'");
            }
            std::optional<FormatCode> code = format_by_name(value.substr(eq + 1));
            if (!code) return fail("unknown format '" + value.substr(eq + 1) + "' in --font (see --list-formats)");
            o.fonts.emplace_back(value.substr(0, eq), *code);
        } else if (arg == "--to-font") {
            if (!take_value() || value.empty()) return needs_value("a font name");
            o.to_font = value;
        } else if (arg == "--strict" && !inline_value) {
            o.strict = true;
        } else if (arg == "--lenient" && !inline_value) {
            o.lenient = true;
        } else if (arg == "--from-clipboard" && !inline_value) {
            o.from_clipboard = true;
        } else if (arg == "--to-clipboard" && !inline_value) {
            o.to_clipboard = true;
        } else {
            return fail("unknown option '" + args[i] + "'");
        }
    }
    // Any conversion-only option in this list makes --detect a usage error. The combination checks
    // further down do not apply to detect.
    if (o.action == Options::Action::Detect) {
        if (have_from || have_to || !o.output.empty() || !o.directory.empty() || o.jobs != 0 || o.strict ||
            o.lenient || o.from_clipboard || o.to_clipboard) {
            return fail("--detect takes input files and --json, nothing else");
        }
        return o;
    }
    // Help, version and list-formats return here without the combination checks, though any -f or
    // -t given still had to name a known format.
    if (o.action != Options::Action::Convert) return o;
    if (o.json) return fail("--json goes with --detect");
    // From here on, the order of the checks decides which single message is shown when several
    // things are wrong.
    if (!have_from || !have_to) return fail("both -f FROM and -t TO are needed");
    if (o.detect_from && o.from_clipboard) return fail("-f auto reads files and standard input, not the clipboard");
    // With -f auto, from is 0, so the reader check is skipped. The writer check runs in every case
    // and takes the style into account.
    if (!o.detect_from && !reader_stages(o.from)) return fail("format '" + format_name(o.from) + "' cannot be read");
    if (!writer_stages(o.to, o.style)) return fail("format '" + format_name(o.to) + "' cannot be written");
    if (!o.output.empty() && !o.directory.empty()) return fail("give either -o or -d, not both");
    if (o.to_clipboard && (!o.output.empty() || !o.directory.empty())) {
        return fail("--to-clipboard goes with neither -o nor -d");
    }
    if (o.from_clipboard && !o.inputs.empty()) return fail("--from-clipboard takes no input files");
    // One input or none may go to -o or standard output; two or more need -d. -d in turn needs
    // named files, because each output takes its input's name.
    if (o.inputs.size() > 1 && o.directory.empty()) return fail("several input files need -d DIR");
    if (!o.directory.empty()) {
        for (const std::string& in : o.inputs) {
            if (in == "-") return fail("standard input has no name to use in -d DIR");
        }
        if (o.inputs.empty()) return fail("-d DIR needs input files");
    }
    if (o.strict && o.lenient) return fail("give either --strict or --lenient, not both");
    if (o.detect_from && !o.fonts.empty()) return fail("--font goes with a named source format, not -f auto");
    // Every --font entry must name the source format itself: with -f X, --font F=Y fails unless Y
    // is X.
    for (const auto& [name, format] : o.fonts) {
        if (format != o.from) {
            return fail("--font " + name + "=" + format_name(format) + " names a format other than the source '" +
                        format_name(o.from) + "'");
        }
    }
    return o;
}

}  // namespace kaviron
