/*
 * Reaches the desktop clipboard by spawning helper programs found in PATH, without a shell.
 * run_tool starts a helper with its stdin and stdout wired to pipes or /dev/null, feeds it,
 * collects its output and waits for it to exit. DesktopClipboard runs the paste helper once per
 * session and caches the text until set() or close() drops it. It converts between UTF-8 and
 * Windows-1252 for 8-bit text. make_command_line_clipboard prefers a directory named by
 * $KAVIRON_CLIPBOARD, then Wayland helpers, then X11 helpers, and otherwise records why there is
 * no clipboard.
 */
#include "app/desktop_clipboard.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/directory_clipboard.h"
#include "app/windows_1252.h"

extern char** environ;

namespace kaviron {
namespace {

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to the empty string counts as unset.
    return v != nullptr && *v != '\0';
}

void close_fd(int& fd) {
    // The descriptor is reset to -1, so a second close does nothing.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        // A write interrupted by a signal is retried. A write of zero bytes, or any other error,
        // fails. Partial writes loop until all bytes are out.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Keeps a dead helper's closed pipe from killing the program.
class IgnoreSigpipe {
public:
    // The previous handler is restored on destruction, so SIGPIPE is ignored only while the guard
    // lives.
    IgnoreSigpipe() { old_ = std::signal(SIGPIPE, SIG_IGN); }
    ~IgnoreSigpipe() { std::signal(SIGPIPE, old_); }
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

private:
    void (*old_)(int);
};

}  // namespace

bool program_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (true) {
        std::size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // An empty PATH entry means the current directory: "/usr/bin::/bin" also checks "./name".
        // A file counts only if it is executable.
        std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : std::string(dir)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

std::optional<std::string> run_tool(const std::vector<std::string>& argv, const std::string* input,
                                    bool capture_output) {
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipes' original descriptors out of the child; only the copies that dup2
    // places at 0 and 1 survive exec.
    if (input != nullptr && ::pipe2(in_pipe, O_CLOEXEC) != 0) return std::nullopt;
    if (capture_output && ::pipe2(out_pipe, O_CLOEXEC) != 0) {
        close_fd(in_pipe[0]);
        close_fd(in_pipe[1]);
        return std::nullopt;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A helper that keeps serving the clipboard in the background must not
    // hold on to our stdout or stderr.
    if (input != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    } else {
        // Without input, the helper reads /dev/null rather than the terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (capture_output) {
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]; argv must not be empty.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's pipe ends at once. While it still held the write end of the
    // output pipe, the read loop below would never see end of file.
    close_fd(in_pipe[0]);
    close_fd(out_pipe[1]);
    if (rc != 0) {
        close_fd(in_pipe[1]);
        close_fd(out_pipe[0]);
        return std::nullopt;
    }

    bool fed = true;
    if (input != nullptr) {
        // A helper that exits without reading makes the write fail with EPIPE instead of killing
        // the program, and fed becomes false.
        IgnoreSigpipe guard;
        fed = write_all(in_pipe[1], *input);
        // Closing the write end gives the helper end of file on its stdin.
        close_fd(in_pipe[1]);
    }
    std::string output;
    if (capture_output) {
        char buffer[4096];
        while (true) {
            ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        close_fd(out_pipe[0]);
    }
    int status = 0;
    // Retries on EINTR, then reaps the child so no zombie is left.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    // Fails when the input was not fully written, the helper did not exit normally, or it exited
    // with a nonzero status.
    if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

bool DesktopClipboard::open() { return true; }

bool DesktopClipboard::format_available(ClipboardFormat format) {
    // OEM text is never offered by the desktop clipboard.
    if (format == ClipboardFormat::OemText) return false;
    // Only the first call in a session runs the paste helper; later calls reuse the cached text.
    if (!have_pasted_) {
        // An empty desktop clipboard makes the paste helper fail: no text offered.
        std::optional<std::string> text = run_tool(tools_.paste, nullptr, true);
        if (!text) return false;
        pasted_ = std::move(*text);
        have_pasted_ = true;
    }
    return true;
}

std::optional<std::string> DesktopClipboard::get(ClipboardFormat format) {
    if (!format_available(format)) return std::nullopt;
    // Unicode text is returned as pasted; any other format is converted from UTF-8 to Windows-1252
    // bytes.
    return format == ClipboardFormat::UnicodeText ? pasted_ : utf8_to_windows_1252(pasted_);
}

bool DesktopClipboard::set(ClipboardFormat format, std::string_view text) {
    if (format == ClipboardFormat::OemText) return false;
    // Like any C string on a clipboard, the text ends at its first zero byte.
    text = text.substr(0, text.find('\0'));
    const std::string utf8 = format == ClipboardFormat::UnicodeText ? std::string(text) : windows_1252_to_utf8(text);
    // The cache is dropped so the next read fetches the new text.
    have_pasted_ = false;
    if (!run_tool(tools_.copy, &utf8, false)) return false;
    // The helper serves the text from a background process that takes the
    // clipboard over a moment after the helper returns.  Wait until it has,
    // so that whoever reads the clipboard next gets this text.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Up to 200 checks, 5 ms apart (about a second in all). The function returns true even
        // when the text never reads back.
        if (run_tool(tools_.paste, nullptr, true) == utf8) break;
        ::usleep(5000);
    }
    return true;
}

std::optional<ClipboardTools> desktop_clipboard_tools() {
    // Wayland is chosen only when both helpers are present. Otherwise, under X11, xclip is tried
    // before xsel.
    if (env_set("WAYLAND_DISPLAY") && program_in_path("wl-copy") && program_in_path("wl-paste")) {
        return ClipboardTools{"wl-clipboard",
                              {"wl-paste", "--no-newline", "--type", "text"},
                              {"wl-copy", "--type", "text/plain;charset=utf-8"}};
    }
    if (env_set("DISPLAY")) {
        if (program_in_path("xclip")) {
            return ClipboardTools{"xclip",
                                  {"xclip", "-selection", "clipboard", "-out"},
                                  {"xclip", "-selection", "clipboard", "-in"}};
        }
        if (program_in_path("xsel")) {
            return ClipboardTools{"xsel", {"xsel", "--clipboard", "--output"}, {"xsel", "--clipboard", "--input"}};
        }
    }
    return std::nullopt;
}

std::unique_ptr<Clipboard> make_command_line_clipboard(std::string& why_none) {
    // A directory set in the environment wins even when a desktop is present.
    if (const char* dir = std::getenv("KAVIRON_CLIPBOARD"); dir != nullptr && *dir != '\0') {
        return std::make_unique<DirectoryClipboard>(dir);
    }
    if (std::optional<ClipboardTools> tools = desktop_clipboard_tools()) {
        return std::make_unique<DesktopClipboard>(std::move(*tools));
    }
    // The message tells apart a display with no helper installed from no display at all.
    if (env_set("WAYLAND_DISPLAY") || env_set("DISPLAY")) {
        why_none = "no clipboard available: install wl-clipboard, xclip or xsel, or set KAVIRON_CLIPBOARD to a directory";
    } else {
        why_none = "no clipboard available: no desktop display; set KAVIRON_CLIPBOARD to a directory";
    }
    return nullptr;
}

}  // namespace kaviron
