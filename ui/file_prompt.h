#pragma once
// The open and save prompts for the dialog's file names.  The open prompt
// takes only an existing file; the save prompt asks before it creates a
// file and before it replaces one; no extension is added to a typed name.
// Tests switch on the test mode: prompts are then recorded instead of
// shown, and answered from the queue that the test filled.
#include <QFileDialog>
#include <QStringList>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/file_types.h"

namespace kaviron::ui {

// The file-type list as Qt name filters, in order.
QStringList name_filters(PromptMode mode, FormatCode format);

class FileNameDialog : public QFileDialog {
    Q_OBJECT
public:
    FileNameDialog(PromptMode mode, FormatCode format, QWidget* owner);

public slots:
    void accept() override;

private:
    PromptMode mode_;
};

class FilePrompt {
public:
    // The chosen name, as a full path; nullopt when the user cancelled.
    static std::optional<std::string> ask(PromptMode mode, FormatCode format, QWidget* owner);

    struct Request {
        PromptMode mode;
        FormatCode format;
        QStringList filters;
    };
    static void set_test_mode(bool on);
    // nullopt answers as a cancel.
    static void set_next_answer(std::optional<QString> name);
    static std::vector<Request> take_requests();

private:
    static inline bool test_mode_ = false;
    static inline std::deque<std::optional<QString>> answers_;
    static inline std::vector<Request> requests_;
};

}  // namespace kaviron::ui
