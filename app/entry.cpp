/*
 * Chooses how a run proceeds from its arguments and carries it out through an EntryFrontEnd.
 * Option-style arguments go straight to the front end's run_options. For the terminal front end,
 * that parses them and then prints help, the version or the format list, runs detection, or hands
 * a conversion to run_options. Any other arguments first record the start window and pass the font
 * check, and only then does the dialog or the three-character command line run.
 * CommandLineFrontEnd wires each step to the terminal: messages on stderr, and help as a file path
 * or as the installation text.
 */
#include "app/entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/batch.h"
#include "app/cli_host.h"
#include "app/command_line.h"
#include "app/detection_report.h"
#include "app/font_check.h"
#include "app/options.h"
#include "app/places.h"
#include "detect/detect.h"

namespace kaviron {

namespace {

// Formats v with two decimals, e.g. 0.5 becomes "0.50", for the confidence threshold quoted in the
// help text.
std::string fixed_two(double v) {
    char s[16];
    std::snprintf(s, sizeof s, "%.2f", v);
    return s;
}

// Builds the whole --help text in one string and writes it with a single fputs. It returns 0, so
// the caller's close_standard_output decides whether the write failed.
int print_options_help() {
    std::string text = usage_text() +
                       "\nConverts Tamil text between formats. No FILE or \"-\" reads standard input; no -o writes\n"
                       "standard output. With -d DIR each FILE is converted into DIR, N at a time (-j N).\n"
                       "Documents (.docx .odt .rtf .html) convert into documents of the same kind: the runs\n"
                       "in a font of FROM (--font NAME=FORMAT names more) are converted and set in the\n"
                       "target's font (--to-font NAME chooses another); everything else is kept. A font no\n"
                       "name rule knows converts when its text, gathered over the document, is detected as\n"
                       "FROM with the confidence -f auto needs; English in ordinary fonts stays. With -f\n"
                       "auto a document is read in the format most of its text is in, told per font.\n"
                       "\n" + option_list_text() +
                       "\nFormats (--list-formats):\n";
    // Each name is padded with spaces to 12 characters so the descriptions start in one column; a
    // 4-letter name gets 8 spaces.
    for (const FormatName& f : format_names()) {
        text += "  " + std::string(f.name) + std::string(12 - std::string(f.name).size(), ' ') + f.description + "\n";
    }
    text +=
        "\nWhich format is this? --detect prints for each input (\"-\" for standard input)\n"
        "  NAME: FORMAT CONFIDENCE (runner-up FORMAT CONFIDENCE)\n"
        "where FORMAT is a format's name or not-tamil and CONFIDENCE is between 0 and 1; --json\n"
        "prints one JSON object per input instead. -f auto converts each input in the format\n"
        "detected from its first 64 KiB; it refuses (exit 1) below confidence " +
        fixed_two(AUTO_THRESHOLD) + ", and when\n"
        "the input is empty or holds no Tamil.\n"
        "\nExit codes: 0 all converted, 1 a conversion failed, 2 usage error.\n"
        "Clipboard: KAVIRON_CLIPBOARD=DIR uses a directory as the clipboard.\n";
    std::fputs(text.c_str(), stdout);
    return 0;
}

// Text that never reached standard output must not pass for success; a
// reader that went away wanted nothing more, as for converted text.
int close_standard_output(int code) {
    // fflush reports write errors still buffered. EPIPE, a reader that closed the pipe, is not
    // reported. A failure only turns a 0 into 1, so an earlier failing code is kept as it is.
    if (std::fflush(stdout) != 0 && errno != EPIPE && code == 0) {
        print_error(std::string("cannot write standard output: ") + std::strerror(errno));
        return 1;
    }
    return code;
}

}  // namespace

// Only the first argument decides. An empty first argument, or one without a leading '-', means
// the three-character command line, even when later arguments start with '-'.
EntryMode entry_mode(const std::vector<std::string>& args) {
    if (args.empty()) return EntryMode::Dialog;
    if (!args[0].empty() && args[0][0] == '-') return EntryMode::Options;
    return EntryMode::CommandLine;
}

// Returns 2 on a parse error, after the error and a hint go to stderr; otherwise the chosen
// action's code. Help, version, format list and detect flush standard output here, while a
// conversion returns run_options' code unchanged.
int run_options_command_line(const std::vector<std::string>& args) {
    std::string error;
    std::optional<Options> options = parse_options(args, error);
    if (!options) {
        print_error(error);
        std::fputs("Try 'kaviron --help'.\n", stderr);
        return 2;
    }
    // Convert only breaks, so it reaches run_options below the switch.
    switch (options->action) {
        case Options::Action::Help:
            return close_standard_output(print_options_help());
        case Options::Action::Version:
            std::puts("kaviron " KAVIRON_VERSION);
            return close_standard_output(0);
        case Options::Action::ListFormats:
            for (const FormatName& f : format_names()) std::printf("%-12s %d  %s\n", f.name, f.code, f.description);
            return close_standard_output(0);
        case Options::Action::Detect:
            return close_standard_output(run_detect(*options));
        case Options::Action::Convert:
            break;
    }
    return run_options(*options);
}

// The font is looked for under the front end's Windows directory. Any result but
// FONT_CHECK_PASSED, either -1 for not found or a nonzero sum, shows its message and is returned
// unchanged.
int startup_check(EntryFrontEnd& front_end) {
    const int result = check_font(front_end.windows_directory());
    if (result != FONT_CHECK_PASSED) front_end.show_message(font_check_message(result));
    return result;
}

// Options mode skips the start window and the font check entirely. After a failed check, help is
// shown, and then the dialog path ends with 0 and the command-line path with 1.
int run_entry(const std::vector<std::string>& args, EntryFrontEnd& front_end) {
    const EntryMode mode = entry_mode(args);
    if (mode == EntryMode::Options) return front_end.run_options(args);
    front_end.record_start_window();
    if (startup_check(front_end) != 0) {
        front_end.show_help();
        // A command line asked for a conversion that did not happen.
        return mode == EntryMode::Dialog ? 0 : 1;
    }
    // Options was already returned above, so its case only breaks; the final 2 is reached only
    // when mode matches no returning case.
    switch (mode) {
        case EntryMode::Dialog:
            return front_end.run_dialog();
        case EntryMode::CommandLine:
            return front_end.run_command_line(args);
        case EntryMode::Options:
            break;
    }
    return 2;
}

std::filesystem::path CommandLineFrontEnd::windows_directory() { return kaviron::windows_directory(); }

void CommandLineFrontEnd::show_message(std::string_view text) { print_error(text); }

// A help file that opens is reported by its path on stderr; otherwise INSTALL_INSTRUCTIONS is
// printed one line per print_error call.
void CommandLineFrontEnd::show_help() {
    if (std::optional<std::filesystem::path> help = find_help_file(help_file_candidates())) {
        print_error("help: " + help->string());
        return;
    }
    std::string_view text = INSTALL_INSTRUCTIONS;
    // Splits on '\n': each piece up to the next newline is printed and the newline dropped. The
    // last piece has no newline after it and ends the loop through npos; "a\nb" prints "a", then
    // "b".
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        print_error(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Returns 2, the code EntryFrontEnd gives for a dialog that cannot be shown.
int CommandLineFrontEnd::run_dialog() {
    print_error("this build has no dialog; give a conversion on the command line, e.g. kaviron 820 in.txt out.txt");
    return 2;
}

// A fresh CliHost for each call. The parsed three-character command line and the host go to
// run_command_line, whose code is returned as it is.
int CommandLineFrontEnd::run_command_line(const std::vector<std::string>& args) {
    CliHost host;
    return kaviron::run_command_line(parse_command_line(args), host);
}

int CommandLineFrontEnd::run_options(const std::vector<std::string>& args) { return run_options_command_line(args); }

}  // namespace kaviron
