#pragma once
// Start-up font check: is KAVIRON.TTF installed, and is it the font whose
// encoding the glyph-font writer targets?

#include <filesystem>
#include <string>

namespace kaviron {

inline constexpr int FONT_CHECK_PASSED = 0;
inline constexpr int FONT_CHECK_NOT_FOUND = -1;

// Looks for windows_dir/SYSTEM/KAVIRON.TTF, then windows_dir/FONTS/KAVIRON.TTF,
// and runs the data test on the first one that opens.  Returns 0 when it
// passes, -1 when neither file opens or the test stretch cannot be reached,
// and otherwise the failing 16-bit sum (1 to 0xFFFF).
int check_font(const std::filesystem::path& windows_dir);

// The message for a failing result: the install hint for -1, "Error T<hex>"
// otherwise; empty for a pass.
std::string font_check_message(int result);

}  // namespace kaviron
