#pragma once
// The help service: the program's help in a help window when a help file
// can be found, otherwise the installation instructions.
#include <QTextBrowser>
#include <filesystem>
#include <vector>

namespace kaviron::ui {

class HelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpWindow(const std::filesystem::path& file);
};

// Shows the help window (raised if it is open already) or the installation
// instructions; returns the window, or nullptr when there was no help.
HelpWindow* show_help(const std::vector<std::filesystem::path>& candidates);

}  // namespace kaviron::ui
