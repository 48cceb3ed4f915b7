#include "app/places.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace kaviron {

// When the link cannot be read, the result is empty, and program_data_directory then yields paths
// relative to the current directory.
std::filesystem::path program_directory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

std::filesystem::path program_data_directory() {
    const std::filesystem::path dir = program_directory();
    std::error_code ec;
    if (std::filesystem::is_directory(dir / "data", ec)) return dir / "data";
    return (dir / ".." / "share" / "kaviron").lexically_normal();
}

std::filesystem::path windows_directory() {
    // An empty variable counts as unset.
    if (const char* dir = std::getenv("KAVIRON_WINDIR"); dir != nullptr && *dir != '\0') return dir;
    return program_data_directory();
}

std::vector<std::filesystem::path> help_file_candidates() {
    return {HELP_FILE_NAME, program_data_directory() / SHIPPED_HELP_NAME};
}

std::optional<std::filesystem::path> find_help_file(const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& p : candidates) {
        // Opening is the test: a name that exists but cannot be read is no help.
        std::error_code ec;
        // A directory is skipped before the open test, even when it can be opened.
        if (std::filesystem::is_directory(p, ec)) continue;
        if (std::FILE* f = std::fopen(p.c_str(), "r")) {
            std::fclose(f);
            std::filesystem::path full = std::filesystem::absolute(p, ec);
            // The absolute form when it can be formed; otherwise the candidate as given.
            return ec ? p : full;
        }
    }
    return std::nullopt;
}

}  // namespace kaviron
