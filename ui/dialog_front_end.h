#pragma once
// The entry's front end for a run without arguments: message boxes, the
// help window and the main dialog on the desktop.  Without a display it
// falls back to the terminal's messages, and the dialog fails with exit 2.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/entry.h"

class QApplication;

namespace kaviron {

// Whether a desktop display is there to open windows on.
bool has_display();

class DialogFrontEnd : public EntryFrontEnd {
public:
    DialogFrontEnd(int& argc, char** argv);
    ~DialogFrontEnd() override;
    void record_start_window() override;
    std::filesystem::path windows_directory() override;
    void show_message(std::string_view text) override;
    void show_help() override;
    int run_dialog() override;
    int run_command_line(const std::vector<std::string>& args) override;
    int run_options(const std::vector<std::string>& args) override;

private:
    std::unique_ptr<QApplication> app_;
    CommandLineFrontEnd terminal_;
    QPointer<QWidget> start_window_;
};

}  // namespace kaviron
