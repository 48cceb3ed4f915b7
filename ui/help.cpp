/*
 * Shows the help file in a single HelpWindow that is tracked through a QPointer, or the
 * installation instructions when find_help_file yields nothing.
 */
#include "ui/help.h"

#include <QIcon>
#include <QPointer>
#include <QUrl>

#include "app/places.h"
#include "ui/message_box.h"

namespace kaviron::ui {
namespace {

// Becomes null once the open window closes, since WA_DeleteOnClose deletes it.
QPointer<HelpWindow> open_help;

}  // namespace

HelpWindow::HelpWindow(const std::filesystem::path& file) {
    setObjectName("helpWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Kaviron Help");
    setWindowIcon(QIcon(":/kaviron/kaviron.png"));
    setOpenExternalLinks(true);
    // Whatever its name, the help file is HTML.
    setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())), QTextDocument::HtmlResource);
    resize(720, 640);
}

HelpWindow* show_help(const std::vector<std::filesystem::path>& candidates) {
    std::optional<std::filesystem::path> file = find_help_file(candidates);
    if (!file) {
        MessageBox::show(INSTALL_INSTRUCTIONS, MessageIcon::Exclamation);
        return nullptr;
    }
    // The same file reuses and raises the open window; for a different file the old window is
    // closed, which deletes it, and a new one replaces it.
    if (open_help && open_help->source() == QUrl::fromLocalFile(QString::fromStdString(file->string()))) {
        open_help->show();
        open_help->raise();
        open_help->activateWindow();
        return open_help;
    }
    if (open_help) open_help->close();
    open_help = new HelpWindow(*file);
    open_help->show();
    return open_help;
}

}  // namespace kaviron::ui
