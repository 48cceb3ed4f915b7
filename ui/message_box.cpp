/*
 * Shows modal message boxes with the shared caption, or in test mode records each box. A question
 * then takes the next queued answer, and an empty queue counts as No.
 */
#include "ui/message_box.h"

#include <QMessageBox>

namespace kaviron::ui {

void MessageBox::show(const QString& text, MessageIcon icon) {
    if (test_mode_) {
        shown_.push_back({MESSAGE_CAPTION, text, icon, false});
        return;
    }
    QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    MESSAGE_CAPTION, text, QMessageBox::Ok);
    box.exec();
}

bool MessageBox::ask(const QString& text) {
    if (test_mode_) {
        shown_.push_back({MESSAGE_CAPTION, text, MessageIcon::Exclamation, true});
        if (answers_.empty()) return false;
        bool yes = answers_.front();
        answers_.pop_front();
        return yes;
    }
    QMessageBox box(QMessageBox::Warning, MESSAGE_CAPTION, text, QMessageBox::Yes | QMessageBox::No);
    // Yes is the default, so Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void MessageBox::set_test_mode(bool on) {
    test_mode_ = on;
    answers_.clear();
    shown_.clear();
}

void MessageBox::set_next_answer(bool yes) { answers_.push_back(yes); }

std::vector<MessageBox::Shown> MessageBox::take_shown() { return std::exchange(shown_, {}); }

}  // namespace kaviron::ui
