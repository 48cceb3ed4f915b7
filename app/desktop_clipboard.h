#pragma once
// The desktop's clipboard for command-line runs, through the helper
// programs that a desktop offers: wl-copy/wl-paste on Wayland, xclip or
// xsel on X11.  The desktop holds Unicode text: CF_UNICODETEXT (UTF-8) goes
// there and comes back as it is, while the bytes of 8-bit text (CF_TEXT) go
// there as their Windows-1252 characters and come back the same way.
#include <memory>
#include <string>
#include <vector>

#include "conversion/clipboard.h"

namespace kaviron {

// Which helper programs to run, with their fixed arguments.
struct ClipboardTools {
    std::string name;
    std::vector<std::string> paste;  // prints the clipboard text on stdout
    std::vector<std::string> copy;   // reads the new clipboard text on stdin
};

class DesktopClipboard : public Clipboard {
public:
    explicit DesktopClipboard(ClipboardTools tools) : tools_(std::move(tools)) {}
    bool open() override;
    bool format_available(ClipboardFormat format) override;
    std::optional<std::string> get(ClipboardFormat format) override;
    bool empty() override { return true; }  // set() replaces the whole clipboard
    bool set(ClipboardFormat format, std::string_view text) override;
    void close() override { have_pasted_ = false; }

private:
    ClipboardTools tools_;
    bool have_pasted_ = false;
    std::string pasted_;  // the UTF-8 text read at format_available()
};

// The tools for the desktop that this process runs in, or nullopt when it
// has none (no display, or no helper program installed).
std::optional<ClipboardTools> desktop_clipboard_tools();

// The command line's clipboard: the directory of $KAVIRON_CLIPBOARD when
// set, else the desktop's; nullptr (and why_none set) when there is none.
std::unique_ptr<Clipboard> make_command_line_clipboard(std::string& why_none);

// Runs a program (looked up in PATH) with fixed arguments and no shell.
// Feeds `input` to its stdin when given; returns its stdout when it exits
// with status 0, nullopt otherwise.  stderr is discarded.
std::optional<std::string> run_tool(const std::vector<std::string>& argv, const std::string* input,
                                    bool capture_output);

// Whether a program of that name is in PATH.
bool program_in_path(const std::string& name);

}  // namespace kaviron
