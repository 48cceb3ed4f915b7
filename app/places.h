#pragma once
// Where the program finds its font and its help.  The build tree lays out
// <build>/data beside the program; an install lays out share/kaviron beside
// bin/.  $KAVIRON_WINDIR stands in for the Windows directory when set.
#include <filesystem>
#include <optional>
#include <vector>

namespace kaviron {

// The directory of the running program (empty when it cannot be found).
std::filesystem::path program_directory();

// <program dir>/data when it exists, else <program dir>/../share/kaviron.
std::filesystem::path program_data_directory();

// $KAVIRON_WINDIR when set, else the data directory: the place that holds
// SYSTEM/ and FONTS/ with KAVIRON.TTF.
std::filesystem::path windows_directory();

inline constexpr const char* HELP_FILE_NAME = "KAVIRON.HLP";          // in the current directory
inline constexpr const char* SHIPPED_HELP_NAME = "kaviron-help.html";  // in the data directory

// The help file's candidates, in the order they are tried: KAVIRON.HLP in
// the current directory, then the help shipped in the data directory.
std::vector<std::filesystem::path> help_file_candidates();

// The first candidate that can be opened for reading.
std::optional<std::filesystem::path> find_help_file(const std::vector<std::filesystem::path>& candidates);

// The text shown when no help can be found.
inline constexpr const char* INSTALL_INSTRUCTIONS =
    "1. Copy KAVIRON.EXE and KAVIRON.HLP to the subdirectory which has WINWORD.EXE\n"
    "2. Copy KAVIRON.DOT to the subdirectory which has NORMAL.DOT\n"
    "3. While running WINWORD attach KAVIRON.DOT template to your document.\n"
    "4. If Kaviron buttons are not visible, select View Toolbars Kaviron.";

}  // namespace kaviron
