#pragma once
// A private X display for tests of the desktop clipboard: Xvfb picks a
// free display number and reports it; the server ends with the object.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/desktop_clipboard.h"

namespace kaviron::testing {

class Xvfb {
public:
    Xvfb() {
        if (!program_in_path("Xvfb")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: by default the server resets when its last client
            // leaves, and a helper that connects meanwhile is refused.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                   "640x480x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number arrives, ended by a newline, once the server accepts
        // connections; the pipe stays open so that no write of it fails.
        report_fd_ = fds[0];
        std::string number;
        char c;
        while (read(report_fd_, &c, 1) == 1 && c != '\n') number.push_back(c);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (report_fd_ >= 0) close(report_fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // Empty when no server could be started.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    int report_fd_ = -1;
    std::string display_;
};

}  // namespace kaviron::testing
