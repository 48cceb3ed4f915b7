/*
 * Tests check_font, which looks for KAVIRON.TTF in the SYSTEM and then the FONTS folder of a given
 * directory and sums a fixed stretch of its bytes, and font_check_message, which turns that result
 * into text. The tests expect 0 for the shipped font, -1 when no file is found, and otherwise the
 * 16-bit sum. Each fixture test gets its own empty temporary directory and a copy of the shipped
 * font's bytes, and install writes a chosen byte vector into one folder before check runs.
 * stretch_start locates the summed bytes from the font's own table offset, so the tests follow the
 * font file.
 */
#include "app/font_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/font_check_values.h"

namespace fs = std::filesystem;
using kaviron::check_font;
using kaviron::font_check_message;

namespace {

using Bytes = std::vector<std::uint8_t>;

const fs::path SHIPPED_FONT = fs::path(KAVIRON_SOURCE_DIR) / "font" / "KAVIRON.TTF";

// A file that cannot be opened gives an empty vector, which the size check in SetUp then rejects.
Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the SYSTEM or FONTS folder first, so install works on a fresh directory.
void write_file(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Assembles four bytes most significant first, the TrueType byte order; pos + 3 must lie inside
// the vector.
std::uint32_t big_endian_at(const Bytes& b, std::size_t pos) {
    return (std::uint32_t{b[pos]} << 24) | (std::uint32_t{b[pos + 1]} << 16) |
           (std::uint32_t{b[pos + 2]} << 8) | std::uint32_t{b[pos + 3]};
}

// Where the summed stretch starts in the shipped font.
std::size_t stretch_start(const Bytes& font) {
    // The offset field holds a 32-bit table offset, and the stretch begins FONT_CHECK_DISTANCE
    // bytes past that table's start.
    return big_endian_at(font, kaviron::FONT_CHECK_OFFSET_FIELD) + kaviron::FONT_CHECK_DISTANCE;
}

class FontCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Named after the running test, so no two tests share a directory.
        windows_dir_ = fs::temp_directory_path() /
                       (std::string("kaviron_font_check_") + info->name());
        // Clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(windows_dir_);
        fs::create_directories(windows_dir_);
        font_ = read_file(SHIPPED_FONT);
        // A fatal assertion in SetUp ends the test, so no check runs on a missing or truncated
        // copy.
        ASSERT_GT(font_.size(), 1000u) << SHIPPED_FONT;
    }
    void TearDown() override { fs::remove_all(windows_dir_); }

    void install(const char* place, const Bytes& bytes) {
        write_file(windows_dir_ / place / "KAVIRON.TTF", bytes);
    }
    int check() const { return check_font(windows_dir_); }

    fs::path windows_dir_;
    Bytes font_;
};

TEST_F(FontCheck, ShippedFontPasses) {
    install("FONTS", font_);
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(font_check_message(check()), "");
}

TEST_F(FontCheck, BuildTreeHoldsThePassingFont) {
    // The program looks in <dir of executable>/data when no directory is set.
    const fs::path data_dir = fs::path(KAVIRON_BINARY).parent_path() / "data";
    EXPECT_EQ(check_font(data_dir), 0) << data_dir;
}

TEST_F(FontCheck, TestedStretchIsTheCharacterMap) {
    // In a TrueType table record the tag sits eight bytes before the offset field, so this shows
    // the offset is the one for "cmap".
    const std::size_t tag = kaviron::FONT_CHECK_OFFSET_FIELD - 8;
    EXPECT_EQ(std::string(font_.begin() + tag, font_.begin() + tag + 4), "cmap");
    // The whole stretch lies inside the file, so the byte-changing tests below never index past
    // the end.
    EXPECT_LE(stretch_start(font_) + 2 * kaviron::FONT_CHECK_PAIRS, font_.size());
}

TEST_F(FontCheck, PlacesAreTriedSystemFirst) {
    Bytes broken = font_;
    // Flipping the lowest bit moves the sum by one, so the broken copy never sums to 0.
    broken[stretch_start(font_)] ^= 0x01;
    struct Case {
        const char* name;
        std::optional<Bytes> system, fonts;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"only in SYSTEM", font_, std::nullopt, true},
        {"only in FONTS", std::nullopt, font_, true},
        {"good SYSTEM hides broken FONTS", font_, broken, true},
        {"broken SYSTEM hides good FONTS", broken, font_, false},
        {"broken only in FONTS", std::nullopt, broken, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are removed before each case so files from an earlier case cannot change
        // the result.
        fs::remove_all(windows_dir_ / "SYSTEM");
        fs::remove_all(windows_dir_ / "FONTS");
        if (c.system) install("SYSTEM", *c.system);
        if (c.fonts) install("FONTS", *c.fonts);
        const int result = check();
        if (c.passes) {
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_NE(result, 0);
            // A broken font must give its sum, never the "not found" code.
            EXPECT_NE(result, -1);
        }
    }
}

TEST_F(FontCheck, MissingFontIsNotFound) {
    EXPECT_EQ(check(), -1);
    // Both directories there, but not the file; another name does not count.
    fs::create_directories(windows_dir_ / "SYSTEM");
    write_file(windows_dir_ / "FONTS" / "kaviron.ttf.bak", font_);
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(font_check_message(-1), "Use Control Panel to Install KAVIRON.TTF");
}

TEST_F(FontCheck, EveryChangedByteOfTheStretchFails) {
    // Raising a first byte of a pair by one adds one to the sum; raising a
    // second byte subtracts one.
    const std::size_t start = stretch_start(font_);
    for (std::size_t i = 0; i < 2 * kaviron::FONT_CHECK_PAIRS; ++i) {
        Bytes changed = font_;
        // Raising 0xFF would wrap to 0 and change the sum by 255, not by one.
        if (changed[start + i] == 0xFF) continue;
        ++changed[start + i];
        install("FONTS", changed);
        // The shipped font sums to 0, so one more on a first byte gives 1, and one more on a
        // second byte gives -1, which the 16-bit sum shows as 0xFFFF.
        const int expected = (i % 2 == 0) ? 1 : 0xFFFF;
        ASSERT_EQ(check(), expected) << "byte " << i << " of the stretch";
    }
}

TEST_F(FontCheck, OtherContentsFailWithTheirSum) {
    // A text file in the font's place: the sum is whatever its bytes give,
    // never 0, and the message shows it in hexadecimal.
    Bytes text(4096, 'x');
    install("SYSTEM", text);
    const int result = check();
    EXPECT_NE(result, 0);
    EXPECT_NE(result, -1);
    char expected[16];
    // %X gives upper-case hexadecimal with no leading zeros, as the message table below expects.
    std::snprintf(expected, sizeof expected, "Error T%X", static_cast<unsigned>(result));
    EXPECT_EQ(font_check_message(result), expected);
}

TEST_F(FontCheck, OtherFontsFail) {
    const fs::path noto = "/usr/share/fonts/truetype/noto";
    int tried = 0;
    for (const char* name : {"NotoSansTamil-Regular.ttf", "NotoSans-Regular.ttf", "NotoSerifTamil-Regular.ttf"}) {
        // Only fonts present on this machine are tried; with none present the test is skipped, not
        // passed.
        if (!fs::exists(noto / name)) continue;
        SCOPED_TRACE(name);
        install("FONTS", read_file(noto / name));
        EXPECT_NE(check(), 0);
        ++tried;
    }
    if (tried == 0) GTEST_SKIP() << "no other fonts in " << noto;
}

TEST_F(FontCheck, CutOffFontReadsMissingBytesAs255) {
    const std::size_t start = stretch_start(font_);
    // Cut before the stretch: every pair reads 255 - 255, leaving the seed.
    install("FONTS", Bytes(font_.begin(), font_.begin() + static_cast<std::ptrdiff_t>(start)));
    EXPECT_EQ(check(), kaviron::FONT_CHECK_SEED);

    // Cut after the first byte of a pair: the lost second byte counts as 255.
    Bytes cut(font_.begin(), font_.begin() + static_cast<std::ptrdiff_t>(start + 1));
    // Worked: the cut file ends at the pair's first byte, so that pair adds font_[start] - 255,
    // and every later pair adds 0; masking keeps the result in 16 bits.
    int expected = kaviron::FONT_CHECK_SEED + font_[start] - 255;
    expected &= 0xFFFF;
    install("FONTS", cut);
    EXPECT_EQ(check(), expected);
}

TEST(FontCheckMessage, FormatsTheSumInUpperCaseHex) {
    struct Row {
        int result;
        const char* text;
    };
    const Row rows[] = {
        {0, ""},
        {-1, "Use Control Panel to Install KAVIRON.TTF"},
        {0x1A2B, "Error T1A2B"},
        {0x1, "Error T1"},
        {0xF0, "Error TF0"},
        {0xABC, "Error TABC"},
        {0xFFFF, "Error TFFFF"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(font_check_message(row.result), row.text) << row.result;
    }
}

}  // namespace
