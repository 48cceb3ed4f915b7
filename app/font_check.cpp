// The data test reads the offset of one fixed table-directory entry (the
// character map's), then sums byte pairs of a fixed stretch beyond it: each
// first byte added, each second subtracted, from a fixed seed, 16 bits wide.
// A byte past the end of the file reads as 255, so a cut-off copy fails.

#include "app/font_check.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

#include "app/font_check_values.h"

namespace kaviron {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_binary(const std::filesystem::path& path) {
#ifdef _WIN32
    // The wide name, so a Windows directory outside the ANSI code page works.
    return File(_wfopen(path.c_str(), L"rb"));
#else
    return File(std::fopen(path.c_str(), "rb"));
#endif
}

std::uint8_t read_byte(std::FILE* f) {
    const int c = std::fgetc(f);
    return c == EOF ? 0xFF : static_cast<std::uint8_t>(c);
}

int run_data_test(std::FILE* f) {
    if (std::fseek(f, static_cast<long>(FONT_CHECK_OFFSET_FIELD), SEEK_SET) != 0) {
        return FONT_CHECK_NOT_FOUND;
    }
    std::uint64_t table_offset = 0;
    for (int i = 0; i < 4; ++i) {
        table_offset = (table_offset << 8) | read_byte(f);
    }
    const std::uint64_t start = table_offset + FONT_CHECK_DISTANCE;
    if (start > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
        std::fseek(f, static_cast<long>(start), SEEK_SET) != 0) {
        return FONT_CHECK_NOT_FOUND;
    }
    std::uint16_t sum = FONT_CHECK_SEED;
    for (std::uint32_t i = 0; i < FONT_CHECK_PAIRS; ++i) {
        const std::uint8_t added = read_byte(f);
        const std::uint8_t subtracted = read_byte(f);
        sum = static_cast<std::uint16_t>(sum + added - subtracted);
    }
    return sum;
}

}  // namespace

int check_font(const std::filesystem::path& windows_dir) {
    for (const char* place : {"SYSTEM", "FONTS"}) {
        const std::filesystem::path candidate = windows_dir / place / "KAVIRON.TTF";
        if (const File f = open_binary(candidate)) {
            return run_data_test(f.get());
        }
    }
    return FONT_CHECK_NOT_FOUND;
}

std::string font_check_message(int result) {
    if (result == FONT_CHECK_PASSED) {
        return {};
    }
    if (result == FONT_CHECK_NOT_FOUND) {
        return "Use Control Panel to Install KAVIRON.TTF";
    }
    char text[16];
    std::snprintf(text, sizeof text, "Error T%X", static_cast<unsigned>(result) & 0xFFFFu);
    return text;
}

}  // namespace kaviron
