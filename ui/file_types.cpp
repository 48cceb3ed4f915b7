/*
 * Supplies the format descriptions and the file-type lists for the prompts. A table indexed by
 * format code holds the descriptions, and format_description bounds-checks the code and swaps in
 * the combined Nelvi/Madurai text for open prompts. file_type_list puts the format's own type
 * first, taking its pattern out of the description's parentheses, then appends the fixed text,
 * document and all-files types.
 */
#include "ui/file_types.h"

#include <iterator>

namespace kaviron::ui {
namespace {

// Indexed by format code.
constexpr std::string_view FORMAT_DESCRIPTIONS[] = {
    /* 0 */ "",
    /* 1 */ "Mylai Format (*.MYL)",
    /* 2 */ "Kaviron Format (*.KVR)",
    /* 3 */ "Tamil Typewriter (*.TXT)",
    /* 4 */ "C-DAC File Format (*.TXT)",
    /* 5 */ "Unicode Text (*.TXT)",
    /* 6 */ "TSCII Format (*.TXT)",
    /* 7 */ "University Format (*.TXT)",
    /* 8 */ "Nelvi Format (*.TXT)",
    /* 9 */ "Madurai Format (*.TXT)",
    /* 10 */ "TAM Format (*.TXT)",
    /* 11 */ "TAB Format (*.TXT)",
    /* 12 */ "Bamini Format (*.TXT)",
};
// Keeps the table at 13 entries, codes 0 through 12, so adding or dropping a row fails the build.
static_assert(std::size(FORMAT_DESCRIPTIONS) == 13);

constexpr std::string_view NELVI_OPEN_DESCRIPTION = "Nelvi/Madurai Format (*.TXT)";

// Documents convert into documents of their own kind, their formatting kept.
const FileType DOCUMENT_TYPES[] = {
    {"Word Documents (*.docx)", "*.docx"},
    {"OpenDocument Texts (*.odt)", "*.odt"},
    {"RTF Documents (*.rtf)", "*.rtf"},
    {"Web Pages (*.html *.htm)", "*.html *.htm"},
};

}  // namespace

std::string_view format_description(FormatCode format, PromptMode mode) {
    // Out-of-range codes give an empty view, and file_type_list then leaves out the format entry.
    if (format < 0 || static_cast<std::size_t>(format) >= std::size(FORMAT_DESCRIPTIONS)) return {};
    if (format == FMT_NELVI && mode == PromptMode::Open) return NELVI_OPEN_DESCRIPTION;
    return FORMAT_DESCRIPTIONS[format];
}

std::vector<FileType> file_type_list(PromptMode mode, FormatCode format) {
    std::vector<FileType> list;
    if (std::string_view d = format_description(format, mode); !d.empty()) {
        FileType t{std::string(d), {}};
        // Example: for "Kaviron Format (*.KVR)" the text after the last "(" is "*.KVR)", and
        // dropping its last character leaves "*.KVR". A description without "(" keeps an empty
        // pattern.
        if (std::size_t open = d.rfind('('); open != std::string_view::npos) {
            std::string_view rest = d.substr(open + 1);
            // The guard matters because remove_suffix on an empty view is undefined.
            if (!rest.empty()) rest.remove_suffix(1);
            t.pattern = std::string(rest);
        }
        list.push_back(std::move(t));
    }
    list.push_back({"Text Files(*.TXT)", "*.TXT"});
    for (const FileType& t : DOCUMENT_TYPES) list.push_back(t);
    list.push_back({"All Files(*.*)", "*.*"});
    return list;
}

}  // namespace kaviron::ui
