#include "ui/dialog_front_end.h"

#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <string>
#include <system_error>

#include "app/cli_host.h"
#include "app/places.h"
#include "ui/help.h"
#include "ui/main_dialog.h"
#include "ui/message_box.h"

namespace kaviron {
namespace {

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

}  // namespace

bool has_display() {
    if (env_set("QT_QPA_PLATFORM") || env_set("WAYLAND_DISPLAY")) return true;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    // A local display ":N" or ":N.S" listens on its socket; Qt would abort
    // without a word we control if it is not there.
    const std::string d = display;
    if (d[0] == ':') {
        const std::size_t dot = d.find('.');
        const std::string number = d.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
        std::error_code ec;
        return std::filesystem::exists("/tmp/.X11-unix/X" + number, ec);
    }
    return true;
}

DialogFrontEnd::DialogFrontEnd(int& argc, char** argv) {
    if (!has_display()) return;
    app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("kaviron");
    QApplication::setApplicationDisplayName("Kaviron");
    QApplication::setDesktopFileName("kaviron");
    QApplication::setWindowIcon(QIcon(":/kaviron/kaviron.png"));
}

DialogFrontEnd::~DialogFrontEnd() = default;

void DialogFrontEnd::record_start_window() {
    // A program that has just started owns no active window yet, so the
    // dialog and the help usually have no owner.
    if (app_) start_window_ = QApplication::activeWindow();
}

std::filesystem::path DialogFrontEnd::windows_directory() { return kaviron::windows_directory(); }

void DialogFrontEnd::show_message(std::string_view text) {
    if (!app_) return terminal_.show_message(text);
    ui::MessageBox::show(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                         ui::MessageIcon::Exclamation);
}

void DialogFrontEnd::show_help() {
    if (!app_) return terminal_.show_help();
    // The program ends after this help, so stay until the reader closes it.
    if (ui::show_help(help_file_candidates()) != nullptr) QApplication::exec();
}

int DialogFrontEnd::run_dialog() {
    if (!app_) {
        print_error("cannot open the dialog: no display (neither DISPLAY nor WAYLAND_DISPLAY names a reachable one); "
                    "give a conversion on the command line instead, e.g. kaviron 820 in.txt out.txt");
        return 2;
    }
    ui::MainDialog dialog(start_window_);
    dialog.exec();
    return 0;
}

int DialogFrontEnd::run_command_line(const std::vector<std::string>& args) {
    return terminal_.run_command_line(args);
}

int DialogFrontEnd::run_options(const std::vector<std::string>& args) { return terminal_.run_options(args); }

}  // namespace kaviron
