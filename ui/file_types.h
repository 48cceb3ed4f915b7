#pragma once
// The file-type list of the open and save prompts: the chosen format's
// description and pattern first, then text files and all files.
#include <string>
#include <string_view>
#include <vector>

#include "core/formats.h"

namespace kaviron::ui {

enum class PromptMode { Open = 1, Save = 2 };

// The description of a format code, empty when it has none; an open
// prompt names what the Nelvi reader reads, Nelvi and Madurai alike.
std::string_view format_description(FormatCode format, PromptMode mode);

struct FileType {
    std::string description;
    std::string pattern;
    bool operator==(const FileType&) const = default;
};

// The chosen format first (when it has a description), then "Text
// Files(*.TXT)", the document kinds (Word, OpenDocument, RTF, web pages)
// and "All Files(*.*)".  The pattern is what follows the description's
// last "(" without its final character.
std::vector<FileType> file_type_list(PromptMode mode, FormatCode format);

}  // namespace kaviron::ui
