#pragma once
// What the main dialog does, apart from showing it: the buttons checked
// when it opens, how checked buttons become the arguments of a conversion,
// and the steps of one press of OK.  The widgets only show this state.
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/formats.h"
#include "ui/dialog_template.h"
#include "ui/file_types.h"

namespace kaviron::ui {

// One radio range and the button checked in it when the dialog opens.
struct RadioDefault {
    int first, last, checked;
};
// The source-format range leaves University (1017) out: it starts unchecked.
inline constexpr RadioDefault MAIN_DIALOG_DEFAULTS[] = {
    {IDC_FROM_CLIPBOARD, IDC_FROM_FILE, IDC_FROM_FILE},
    {IDC_TO_CLIPBOARD, IDC_TO_FILE, IDC_TO_FILE},
    {IDC_SRC_ROMANIZED, IDC_SRC_CDAC, IDC_SRC_ROMANIZED},
    {IDC_DST_NELVI, IDC_DST_CDAC, IDC_DST_GLYPH},
    {IDC_STYLE_OLD, IDC_STYLE_PROPOSED, IDC_STYLE_MODERN},
};

// A button and the value that it gives its argument when checked.
struct ButtonValue {
    int id;
    int value;
};
// Each argument starts at its default; the buttons are tested in this
// order, and each checked one overrides the value found so far.
inline constexpr ButtonValue SOURCE_FORMAT_BUTTONS[] = {
    {IDC_SRC_GLYPH, FMT_GLYPH},           {IDC_SRC_UNIVERSITY, FMT_UNIVERSITY}, {IDC_SRC_MYLAI, FMT_MYLAI},
    {IDC_SRC_TYPEWRITER, FMT_TYPEWRITER}, {IDC_SRC_CDAC, FMT_CDAC},           {IDC_SRC_UNICODE, FMT_UNICODE},
    {IDC_SRC_TSCII, FMT_TSCII},           {IDC_SRC_TAM, FMT_TAM},               {IDC_SRC_TAB, FMT_TAB},
    {IDC_SRC_BAMINI, FMT_BAMINI},
};
inline constexpr ButtonValue TARGET_FORMAT_BUTTONS[] = {
    {IDC_DST_NELVI, FMT_NELVI},           {IDC_DST_MADURAI, FMT_MADURAI}, {IDC_DST_MYLAI, FMT_MYLAI},
    {IDC_DST_TYPEWRITER, FMT_TYPEWRITER}, {IDC_DST_CDAC, FMT_CDAC},     {IDC_DST_UNICODE, FMT_UNICODE},
    {IDC_DST_TSCII, FMT_TSCII},           {IDC_DST_TAM, FMT_TAM},         {IDC_DST_TAB, FMT_TAB},
    {IDC_DST_BAMINI, FMT_BAMINI},
};
inline constexpr ButtonValue STYLE_BUTTONS[] = {
    {IDC_STYLE_OLD, STYLE_OLD},
    {IDC_STYLE_PROPOSED, STYLE_PROPOSED},
};

// The arguments that the dialog's buttons ask for.
struct DialogChoices {
    bool from_file = true;
    bool to_file = true;
    FormatCode source = FMT_NELVI;
    FormatCode target = FMT_GLYPH;
    StyleOption style = STYLE_MODERN;
    bool operator==(const DialogChoices&) const = default;
};

using IsChecked = std::function<bool(int id)>;
DialogChoices read_choices(const IsChecked& is_checked);

enum class MessageIcon { None, Exclamation };

inline constexpr std::string_view MSG_CONVERTED = "Converted";
inline constexpr std::string_view MSG_NOT_CONVERTED =
    "Conversion was not successful.\n"
    "The strings may be longer than 64K.\n"
    "Memory may not be sufficient.\n"
    "There might be no space on selected disk drive.\n"
    "Try again after cutting the text into smaller parts";

// What one press of OK needs from its surroundings.
class OkServices {
public:
    virtual ~OkServices() = default;
    // The chosen name, or nullopt when the user cancelled.
    virtual std::optional<std::string> prompt_file_name(PromptMode mode, FormatCode format) = 0;
    // 1 converted, 0 not; an empty name means the clipboard.
    virtual int convert(FormatCode source, FormatCode target, StyleOption style, const std::string& input,
                        const std::string& output) = 0;
    virtual void show_message(std::string_view text, MessageIcon icon) = 0;
};

// One press of OK: the prompts that the choices need, the conversion, its
// message.  A cancelled prompt ends it quietly.
void press_ok(const DialogChoices& choices, OkServices& services);

}  // namespace kaviron::ui

namespace kaviron::ui {

// Dialog units to pixels, rounded to nearest: x counts quarters of the
// font's average character width, y eighths of its height.
struct DialogUnits {
    int average_width;
    int height;
    constexpr int x(int units) const { return (units * average_width + 2) / 4; }
    constexpr int y(int units) const { return (units * height + 4) / 8; }
};

}  // namespace kaviron::ui
