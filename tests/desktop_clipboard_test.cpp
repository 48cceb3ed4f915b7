// The command line's desktop clipboard through xclip on a private X
// display: bytes go out as Windows-1252 characters and come back whole.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/desktop_clipboard.h"
#include "app/windows_1252.h"
#include "process_testing.h"
#include "xvfb_testing.h"

namespace kaviron {
namespace {

class DesktopClipboardOnX : public ::testing::Test {
protected:
    // One display for the suite: a server per test would race the last
    // one's shutdown for the display number.
    static void SetUpTestSuite() { x_ = new testing::Xvfb; }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }
    void SetUp() override {
        if (!program_in_path("Xvfb") || !program_in_path("xclip")) GTEST_SKIP() << "Xvfb or xclip is not installed";
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", x_->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("KAVIRON_CLIPBOARD");
    }
    static std::optional<std::string> xclip_out() {
        return run_tool({"xclip", "-selection", "clipboard", "-out"}, nullptr, true);
    }
    // As another program copies text: xclip, until its background process
    // has taken the clipboard over.
    static bool xclip_in(const std::string& utf8) {
        if (!run_tool({"xclip", "-selection", "clipboard", "-in"}, &utf8, false)) return false;
        for (int attempt = 0; attempt < 200; ++attempt) {
            std::optional<std::string> now = xclip_out();
            if (now == utf8 || (utf8.empty() && !now)) return true;
            ::usleep(5000);
        }
        return false;
    }
    static inline testing::Xvfb* x_ = nullptr;
};

TEST_F(DesktopClipboardOnX, PicksXclipAndSeesAnEmptyClipboard) {
    // Runs first, on a display whose clipboard no program has taken yet.
    std::optional<ClipboardTools> tools = desktop_clipboard_tools();
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->name, "xclip");
    DesktopClipboard clipboard(*tools);
    ASSERT_TRUE(clipboard.open());
    EXPECT_FALSE(clipboard.format_available(ClipboardFormat::Text));
    EXPECT_FALSE(clipboard.format_available(ClipboardFormat::OemText));
    EXPECT_EQ(clipboard.get(ClipboardFormat::Text), std::nullopt);
    clipboard.close();
}

TEST_F(DesktopClipboardOnX, EveryByteGoesOutAsItsCharacterAndComesBack) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    DesktopClipboard clipboard(*desktop_clipboard_tools());
    ASSERT_TRUE(clipboard.open());
    ASSERT_TRUE(clipboard.empty());
    ASSERT_TRUE(clipboard.set(ClipboardFormat::Text, all));
    clipboard.close();
    // What other programs see: the characters.
    EXPECT_EQ(xclip_out(), windows_1252_to_utf8(all));
    ASSERT_TRUE(clipboard.open());
    ASSERT_TRUE(clipboard.format_available(ClipboardFormat::Text));
    EXPECT_EQ(clipboard.get(ClipboardFormat::Text), all);
    clipboard.close();
}

TEST_F(DesktopClipboardOnX, TextFromAnotherProgram) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string bytes;
    };
    const Row rows[] = {
        {"romanized", "vaNakkam thamizh", "vaNakkam thamizh"},
        {"glyph-font text as a word processor copies it", "\xC2\xAE\xC2\xA6\xC2\xA1\xC3\x9C", "\xAE\xA6\xA1\xDC"},
        {"a character that no byte stands for", "x\xE0\xAE\xA4y", "x?y"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(xclip_in(r.utf8));
        DesktopClipboard clipboard(*desktop_clipboard_tools());
        ASSERT_TRUE(clipboard.open());
        ASSERT_TRUE(clipboard.format_available(ClipboardFormat::Text));
        EXPECT_EQ(clipboard.get(ClipboardFormat::Text), r.bytes);
        clipboard.close();
    }
}

TEST_F(DesktopClipboardOnX, UnicodeTextGoesOutAndComesBackAsItIs) {
    // Tamil with Latin, an accent, a dash and an emoji.
    const std::string text = "\xE0\xAE\xB5\xE0\xAE\xA3\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\x95\xE0\xAE\xAE\xE0\xAF\x8D"
                             " caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x99\x82";
    DesktopClipboard clipboard(*desktop_clipboard_tools());
    ASSERT_TRUE(clipboard.open());
    ASSERT_TRUE(clipboard.set(ClipboardFormat::UnicodeText, text + std::string("\0tail", 5)));
    clipboard.close();
    EXPECT_EQ(xclip_out(), text);
    ASSERT_TRUE(clipboard.open());
    ASSERT_TRUE(clipboard.format_available(ClipboardFormat::UnicodeText));
    EXPECT_EQ(clipboard.get(ClipboardFormat::UnicodeText), text);
    // The same clipboard read as 8-bit text: what Windows-1252 can hold.
    EXPECT_EQ(clipboard.get(ClipboardFormat::Text), "??????? caf\xE9 \x97 ?");
    clipboard.close();
}

TEST(CommandLineClipboard, DirectoryWinsAndNoneIsExplained) {
    setenv("KAVIRON_CLIPBOARD", "/tmp", 1);
    std::string why;
    EXPECT_NE(make_command_line_clipboard(why), nullptr);
    unsetenv("KAVIRON_CLIPBOARD");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(make_command_line_clipboard(why), nullptr);
    EXPECT_EQ(why, "no clipboard available: no desktop display; set KAVIRON_CLIPBOARD to a directory");
}

TEST(RunTool, NoShellAndExitStatus) {
    const std::string input = "a b; echo $HOME";
    // The argument reaches the program as one word, unexpanded.
    EXPECT_EQ(run_tool({"printf", "%s|", "a b", "$HOME", "*"}, nullptr, true), "a b|$HOME|*|");
    EXPECT_EQ(run_tool({"cat"}, &input, true), input);
    EXPECT_EQ(run_tool({"false"}, nullptr, true), std::nullopt);
    EXPECT_EQ(run_tool({"kaviron-no-such-program"}, nullptr, true), std::nullopt);
}

}  // namespace
}  // namespace kaviron
