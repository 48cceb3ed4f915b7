/*
 * Tests OutputFile, whose output appears at the target path only on commit. Each test gets a fresh
 * directory that is removed in TearDown. `entries()` counts what is in that directory, so a
 * leftover temporary file shows up. The cases cover commit, destruction without commit, the
 * permissions of a replaced file, the error text for a missing directory, and write failure on a
 * full device.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "conversion/output_file.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test name make the directory differ per test. remove_all first clears
        // whatever a crashed earlier run left.
        dir_ = fs::temp_directory_path() / ("kaviron-out-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write_file(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    // Views the string's bytes without copying, so it is valid only while s lives and is
    // unchanged.
    static ByteSpan span(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }
    // The distance from a directory_iterator to the default (end) iterator counts the directory's
    // direct entries.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
    fs::path dir_;
};

TEST_F(OutputFileTest, AppearsOnlyOnCommit) {
    fs::path target = dir_ / "out.txt";
    {
        OutputFile out(target.string());
        out.write(span("hello"));
        // Before commit, nothing may exist at the target name.
        EXPECT_FALSE(fs::exists(target));
        out.commit();
    }
    EXPECT_EQ(read(target), "hello");
    EXPECT_EQ(entries(), 1u) << "no temporary file may stay behind";
}

TEST_F(OutputFileTest, AbandonedRunKeepsThePreviousFile) {
    fs::path target = dir_ / "out.txt";
    write_file(target, "previous");
    {
        // Leaving scope without commit must discard "partial" and leave the old content in place.
        OutputFile out(target.string());
        out.write(span("partial"));
    }
    EXPECT_EQ(read(target), "previous");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, KeepsThePermissionsOfTheFileItReplaces) {
    fs::path target = dir_ / "out.txt";
    write_file(target, "x");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    OutputFile out(target.string());
    out.write(span("y"));
    out.commit();
    // Masking with perms::all keeps only the permission bits for the comparison.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(OutputFileTest, MissingDirectoryNamesTheFile) {
    std::string target = (dir_ / "no-such-dir" / "out.txt").string();
    try {
        OutputFile out(target);
        FAIL() << "expected a failure";
    } catch (const FileError& e) {
        // The message must carry the target path and the system's error text.
        EXPECT_EQ(std::string(e.what()), "cannot create output file '" + target + "': No such file or directory");
    }
}

TEST_F(OutputFileTest, FullDeviceIsReported) {
    // Writes to /dev/full fail with no space left, so write or commit must throw FileError. The
    // device must still exist afterwards.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    OutputFile out("/dev/full");
    EXPECT_THROW(
        {
            out.write(span("text"));
            out.commit();
        },
        FileError);
    EXPECT_TRUE(fs::exists("/dev/full")) << "a device is written in place, never replaced";
}

}  // namespace
}  // namespace kaviron
