#pragma once
// The main dialog as a Qt window: the controls of its template at their
// places, five radio groups, tab stops as the template marks them, and OK,
// Close (or Esc) and Help.
#include <QButtonGroup>
#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/main_dialog_logic.h"

class QAbstractButton;

namespace kaviron::ui {

class MainDialog : public QDialog {
    Q_OBJECT
public:
    using ConvertFunction = std::function<int(FormatCode source, FormatCode target, StyleOption style,
                                              const std::string& input, const std::string& output)>;

    // convert defaults to a real conversion with Qt's clipboard.
    explicit MainDialog(QWidget* owner = nullptr, ConvertFunction convert = {});

    // The control of a template id (buttons only; static texts have id -1).
    QAbstractButton* button(int id) const;
    // The controls in template order.
    const std::vector<QWidget*>& controls() const { return controls_; }
    const DialogUnits& units() const { return units_; }
    DialogChoices choices() const;
    // Where Help looks for the help file, in order.
    void set_help_candidates(std::vector<std::filesystem::path> candidates);

    static QFont dialog_font();
    static DialogUnits units_of(const QFont& font);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    void check_radio_button(int first, int last, int check);
    std::vector<QWidget*> tab_stops() const;
    void press_ok();
    void press_help();

    ConvertFunction convert_;
    DialogUnits units_{};
    std::vector<QWidget*> controls_;
    std::vector<QButtonGroup*> groups_;
    std::vector<std::filesystem::path> help_candidates_;
};

}  // namespace kaviron::ui
