/*
 * Builds the open and save file prompts and the Qt filter texts they show. name_filters turns the
 * file-type list into filter strings. FileNameDialog is a non-native QFileDialog whose accept adds
 * the path check and the replace or create question for saving. FilePrompt::ask either runs that
 * dialog modally or, in test mode, logs the request and pops a queued answer. The test flag,
 * answer queue and request log are static and shared by every call, and set_test_mode empties both
 * queues, so answers must be queued after it.
 */
#include "ui/file_prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ui/message_box.h"

namespace kaviron::ui {

QStringList name_filters(PromptMode mode, FormatCode format) {
    QStringList filters;
    for (const FileType& t : file_type_list(mode, format)) {
        const QString description = QString::fromStdString(t.description);
        // A description that already ends in its pattern in parentheses is used unchanged, e.g.
        // "Mylai Format (*.MYL)" with pattern "*.MYL"; any other gets " (pattern)" appended.
        const QString tail = "(" + QString::fromStdString(t.pattern) + ")";
        // Qt reads the pattern from the parentheses that end the text.
        filters << (description.endsWith(tail) ? description : description + " " + tail);
    }
    return filters;
}

FileNameDialog::FileNameDialog(PromptMode mode, FormatCode format, QWidget* owner)
    : QFileDialog(owner), mode_(mode) {
    setObjectName(mode == PromptMode::Open ? "openPrompt" : "savePrompt");
    // Our own widgets, so the create and replace questions below are ours.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(mode == PromptMode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // ExistingFile makes the open prompt refuse names that do not exist, while AnyFile lets a
    // typed new name reach accept, which asks about it.
    setFileMode(mode == PromptMode::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setNameFilters(name_filters(mode, format));
    // The first filter, which is the chosen format when it has a description, starts selected;
    // value(0) gives an empty string instead of failing on an empty list.
    selectNameFilter(nameFilters().value(0));
    setDefaultSuffix(QString());
    setDirectory(QDir::currentPath());
}

// Only the save prompt is checked here; the open prompt already relies on ExistingFile.
void FileNameDialog::accept() {
    if (mode_ == PromptMode::Save) {
        const QStringList files = selectedFiles();
        const QString file = files.value(0);
        if (!file.isEmpty()) {
            const QFileInfo info(file);
            if (info.isDir()) {
                QFileDialog::accept();  // enters the directory
                return;
            }
            // A name in a missing directory gets a warning, and returning without the base accept
            // keeps the dialog open for another try.
            if (!info.dir().exists()) {
                MessageBox::show(file + "\nPath does not exist.\nCheck the path and try again.",
                                 MessageIcon::Exclamation);
                return;
            }
            const QString question = info.exists()
                                         ? file + " already exists.\nDo you want to replace it?"
                                         : file + "\nThis file does not exist.\nCreate the file?";
            // Answering No also keeps the dialog open, so the user can pick another name.
            if (!MessageBox::ask(question)) return;
        }
    }
    QFileDialog::accept();
}

// In test mode the request is logged with the filters the dialog would show, and both an empty
// answer queue and a queued nullopt count as a cancel. Otherwise the path gets native separators
// and is encoded with QFile::encodeName before it becomes a std::string.
std::optional<std::string> FilePrompt::ask(PromptMode mode, FormatCode format, QWidget* owner) {
    if (test_mode_) {
        requests_.push_back({mode, format, name_filters(mode, format)});
        if (answers_.empty()) return std::nullopt;
        std::optional<QString> answer = answers_.front();
        answers_.pop_front();
        if (!answer) return std::nullopt;
        return answer->toStdString();
    }
    FileNameDialog dialog(mode, format, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return QFile::encodeName(QDir::toNativeSeparators(files.front())).toStdString();
}

// Switching either on or off drops queued answers and logged requests.
void FilePrompt::set_test_mode(bool on) {
    test_mode_ = on;
    answers_.clear();
    requests_.clear();
}

void FilePrompt::set_next_answer(std::optional<QString> name) { answers_.push_back(std::move(name)); }

// Hands over the log and leaves it empty for the next test step.
std::vector<FilePrompt::Request> FilePrompt::take_requests() { return std::exchange(requests_, {}); }

}  // namespace kaviron::ui
