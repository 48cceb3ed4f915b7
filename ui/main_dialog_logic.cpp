/*
 * Turns the dialog's checked buttons into DialogChoices and runs one press of OK against
 * OkServices, apart from any widget.
 */
#include "ui/main_dialog_logic.h"

namespace kaviron::ui {
namespace {

// A button missing from the table leaves the default in place. Example: the default source button
// is IDC_SRC_ROMANIZED, which has no row, so source stays FMT_NELVI; likewise IDC_STYLE_MODERN
// leaves STYLE_MODERN.
template <typename T, std::size_t N>
T value_of(const ButtonValue (&buttons)[N], T value, const IsChecked& is_checked) {
    for (const ButtonValue& b : buttons) {
        if (is_checked(b.id)) value = static_cast<T>(b.value);
    }
    return value;
}

}  // namespace

DialogChoices read_choices(const IsChecked& is_checked) {
    DialogChoices c;
    if (is_checked(IDC_FROM_CLIPBOARD)) c.from_file = false;
    if (is_checked(IDC_TO_CLIPBOARD)) c.to_file = false;
    c.source = value_of(SOURCE_FORMAT_BUTTONS, c.source, is_checked);
    c.target = value_of(TARGET_FORMAT_BUTTONS, c.target, is_checked);
    c.style = value_of(STYLE_BUTTONS, c.style, is_checked);
    return c;
}

// The open prompt comes before the save prompt, and a cancel in either returns before any
// conversion or message. A nonzero result from convert counts as converted.
void press_ok(const DialogChoices& choices, OkServices& services) {
    std::string input;   // empty: the clipboard
    std::string output;  // empty: the clipboard
    if (choices.from_file) {
        std::optional<std::string> name = services.prompt_file_name(PromptMode::Open, choices.source);
        if (!name) return;
        input = std::move(*name);
    }
    if (choices.to_file) {
        std::optional<std::string> name = services.prompt_file_name(PromptMode::Save, choices.target);
        if (!name) return;
        output = std::move(*name);
    }
    if (services.convert(choices.source, choices.target, choices.style, input, output) != 0) {
        services.show_message(MSG_CONVERTED, MessageIcon::None);
    } else {
        services.show_message(MSG_NOT_CONVERTED, MessageIcon::Exclamation);
    }
}

}  // namespace kaviron::ui
