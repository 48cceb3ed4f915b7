/*
 * Builds the main dialog from the MAIN_DIALOG_CONTROLS table, sizing and placing every control in
 * dialog units derived from its font. Radio buttons are gathered into exclusive groups, tab stops
 * are chained in template order, and focusNextPrevChild keeps Tab moving along those stops. OK
 * hands the checked choices to the logic layer's press_ok through DialogOkServices, which sends
 * prompts to FilePrompt, the conversion to the injected function and messages to MessageBox. The
 * constructor's order matters: font first, then units, then controls, then the default checks and
 * the focus.
 */
#include "ui/main_dialog.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/places.h"
#include "ui/dialog_pipeline_host.h"
#include "ui/file_prompt.h"
#include "ui/help.h"
#include "ui/message_box.h"

namespace kaviron::ui {
namespace {

// The size is passed explicitly because a string_view need not end in a zero byte.
QString to_qstring(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The OK sequence's services, as the dialog provides them.
class DialogOkServices : public OkServices {
public:
    DialogOkServices(QWidget* dialog, const MainDialog::ConvertFunction& convert)
        : dialog_(dialog), convert_(convert) {}
    std::optional<std::string> prompt_file_name(PromptMode mode, FormatCode format) override {
        return FilePrompt::ask(mode, format, dialog_);
    }
    int convert(FormatCode source, FormatCode target, StyleOption style, const std::string& input,
                const std::string& output) override {
        return convert_(source, target, style, input, output);
    }
    void show_message(std::string_view text, MessageIcon icon) override { MessageBox::show(to_qstring(text), icon); }

private:
    QWidget* dialog_;
    // Held by reference to the dialog's own function; press_ok builds this object on the stack for
    // a single click.
    const MainDialog::ConvertFunction& convert_;
};

}  // namespace

QFont MainDialog::dialog_font() {
    QFont font;
    // Where the dialog's own face is missing, a face whose proportions keep
    // every text inside its control.
    font.setFamilies({to_qstring(MAIN_DIALOG_FONT), "DejaVu Sans"});
    font.setPointSize(MAIN_DIALOG_FONT_POINTS);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits MainDialog::units_of(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded.
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // letters/26 is twice the average width, truncated, and adding 1 before halving rounds half
    // up. Example: 390 px gives 15, then (15+1)/2 = 8 for an average of 7.5; 377 px gives 14, then
    // 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

MainDialog::MainDialog(QWidget* owner, ConvertFunction convert)
    : QDialog(owner), convert_(convert ? std::move(convert) : ConvertFunction(convert_in_dialog)),
      help_candidates_(help_file_candidates()) {
    setObjectName("IDD_MAIN");
    setProperty("controlId", IDD_MAIN);
    setWindowTitle(to_qstring(MAIN_DIALOG_CAPTION));
    setWindowIcon(QIcon(":/kaviron/kaviron.png"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(dialog_font());
    // Units come from the font just set, and build needs them, so this must come before build.
    units_ = units_of(font());
    build();
    setFixedSize(units_.x(MAIN_DIALOG_WIDTH), units_.y(MAIN_DIALOG_HEIGHT));
    move(units_.x(MAIN_DIALOG_X), units_.y(MAIN_DIALOG_Y));
    // Defaults go on after build because button() searches controls_.
    for (const RadioDefault& d : MAIN_DIALOG_DEFAULTS) check_radio_button(d.first, d.last, d.checked);
    // The first tab stop, OK, starts with the focus.
    controls_.front()->setFocus(Qt::OtherFocusReason);
}

// A GROUP flag closes the current radio group, so the next radio button starts a fresh exclusive
// QButtonGroup. Radio buttons without the flag join the open group, even across labels or push
// buttons. Each radio's group id is its template id.
void MainDialog::build() {
    QButtonGroup* group = nullptr;
    QWidget* previous_stop = nullptr;
    for (const ControlTemplate& t : MAIN_DIALOG_CONTROLS) {
        if (t.flags & GROUP) group = nullptr;
        QWidget* w = nullptr;
        switch (t.kind) {
            case ControlKind::DefPushButton:
            case ControlKind::PushButton: {
                auto* b = new QPushButton(to_qstring(t.text), this);
                b->setDefault(t.kind == ControlKind::DefPushButton);
                w = b;
                break;
            }
            case ControlKind::StaticText: {
                QString text = to_qstring(t.text);
                // CRLF line breaks in the template become plain newlines for QLabel.
                text.replace("\r\n", "\n");
                auto* l = new QLabel(text, this);
                // PlainText keeps the label from reading its text as rich text.
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(true);
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                w = l;
                break;
            }
            case ControlKind::RadioButton: {
                auto* r = new QRadioButton(to_qstring(t.text), this);
                if (group == nullptr) {
                    group = new QButtonGroup(this);
                    group->setExclusive(true);
                    groups_.push_back(group);
                }
                group->addButton(r, t.id);
                w = r;
                break;
            }
        }
        if (!t.name.empty()) w->setObjectName(to_qstring(t.name));
        w->setProperty("controlId", t.id);
        w->setGeometry(units_.x(t.x), units_.y(t.y), units_.x(t.width), units_.y(t.height));
        // Each TAB-flagged control is linked after the previous one, so the tab chain follows
        // template order.
        if (t.flags & TAB) {
            if (previous_stop != nullptr) setTabOrder(previous_stop, w);
            previous_stop = w;
        }
        controls_.push_back(w);
    }
    // Connected only after every control exists, because button() looks them up in controls_.
    connect(button(IDOK), &QAbstractButton::clicked, this, &MainDialog::press_ok);
    connect(button(IDCANCEL), &QAbstractButton::clicked, this, &QDialog::reject);
    connect(button(IDC_HELP_BUTTON), &QAbstractButton::clicked, this, &MainDialog::press_help);
}

// A linear search by the controlId property; qobject_cast gives nullptr when the match is a label,
// and an unknown id also gives nullptr.
QAbstractButton* MainDialog::button(int id) const {
    if (id == IDC_STATIC) return nullptr;
    for (QWidget* w : controls_) {
        if (w->property("controlId").toInt() == id) return qobject_cast<QAbstractButton*>(w);
    }
    return nullptr;
}

// Checks `check` first, then unchecks any other checked button with an id in [first, last]; ids
// without a button are skipped.
void MainDialog::check_radio_button(int first, int last, int check) {
    if (QAbstractButton* b = button(check)) b->setChecked(true);
    for (int id = first; id <= last; ++id) {
        if (id == check) continue;
        if (QAbstractButton* b = button(id); b != nullptr && b->isChecked()) {
            // Only possible outside an exclusive group.
            b->setChecked(false);
        }
    }
}

DialogChoices MainDialog::choices() const {
    // A missing button counts as unchecked.
    return read_choices([this](int id) {
        const QAbstractButton* b = button(id);
        return b != nullptr && b->isChecked();
    });
}

void MainDialog::set_help_candidates(std::vector<std::filesystem::path> candidates) {
    help_candidates_ = std::move(candidates);
}

// Indexes controls_ in step with the template, which holds because build pushes exactly one widget
// per template entry. A radio group with nothing checked keeps its template button as the stop.
std::vector<QWidget*> MainDialog::tab_stops() const {
    std::vector<QWidget*> stops;
    for (std::size_t i = 0; i < std::size(MAIN_DIALOG_CONTROLS); ++i) {
        if (!(MAIN_DIALOG_CONTROLS[i].flags & TAB)) continue;
        QWidget* w = controls_[i];
        // Tabbing into a radio group lands on its checked button.
        if (auto* r = qobject_cast<QRadioButton*>(w); r != nullptr && r->group() != nullptr) {
            if (QAbstractButton* checked = r->group()->checkedButton()) w = checked;
        }
        stops.push_back(w);
    }
    return stops;
}

// The current stop is the focused widget, or any stop in the same radio group as a focused radio
// button, so moving within a group still counts as being at that group. Example with 6 stops: Tab
// from stop 5 gives (5+1)%6 = 0, and Backtab from stop 0 gives (0+5)%6 = 5. With no current stop,
// focus goes to the first or the last stop. Returning true stops Qt's own focus chain.
bool MainDialog::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> stops = tab_stops();
    QWidget* focus = focusWidget();
    const auto* focus_radio = qobject_cast<QRadioButton*>(focus);
    std::ptrdiff_t current = -1;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const auto* r = qobject_cast<QRadioButton*>(stops[i]);
        const bool same_group = focus_radio != nullptr && r != nullptr && r->group() == focus_radio->group();
        if (stops[i] == focus || same_group) current = static_cast<std::ptrdiff_t>(i);
    }
    const auto n = static_cast<std::ptrdiff_t>(stops.size());
    const std::ptrdiff_t target = current < 0 ? (next ? 0 : n - 1) : (current + (next ? 1 : n - 1)) % n;
    stops[static_cast<std::size_t>(target)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// The services adapter lives only for this click.
void MainDialog::press_ok() {
    DialogOkServices services(this, convert_);
    ui::press_ok(choices(), services);
}

void MainDialog::press_help() { show_help(help_candidates_); }

}  // namespace kaviron::ui
