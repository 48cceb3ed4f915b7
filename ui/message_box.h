#pragma once
// Every message box of the program: no owner, the caption "Kaviron", one
// OK button, the exclamation icon for errors.  Tests switch on the test
// mode: boxes are then recorded instead of shown, and questions take their
// answer from the queue that the test filled.
#include <QString>
#include <deque>
#include <vector>

#include "ui/main_dialog_logic.h"

namespace kaviron::ui {

inline constexpr const char* MESSAGE_CAPTION = "Kaviron";

class MessageBox {
public:
    static void show(const QString& text, MessageIcon icon);
    // A Yes/No question; true for Yes.
    static bool ask(const QString& text);

    struct Shown {
        QString caption;
        QString text;
        MessageIcon icon;
        bool question;
    };
    static void set_test_mode(bool on);
    static void set_next_answer(bool yes);
    // The boxes recorded since the last call.
    static std::vector<Shown> take_shown();

private:
    static inline bool test_mode_ = false;
    static inline std::deque<bool> answers_;
    static inline std::vector<Shown> shown_;
};

}  // namespace kaviron::ui
