/*
 * Holds the dialog's fixed data: the ids, the caption, font and size, one ControlTemplate row per
 * control, and bit flags for groups and tab stops. The code that builds the dialog reads these
 * rows in order; the rows carry no parent and no group of their own, so grouping depends wholly on
 * where the GROUP-flagged rows fall. A static_assert at the end pins the row count.
 */
#pragma once
// The main dialog's template: every control with its id, text, place and
// size in dialog units (x in quarters of the font's average character
// width, y in eighths of its height), in creation order, which is also the
// tab order and the order of the radio groups.  Unicode and TSCII came
// later: their buttons close their groups, below the others, with ids after
// the first set's, and the dialog grew by their two rows; TAM, TAB and
// Bamini came after them in the same way, three rows more.
#include <cstdint>
#include <iterator>
#include <string_view>

namespace kaviron::ui {

inline constexpr int IDD_MAIN = 104;
inline constexpr std::string_view MAIN_DIALOG_CAPTION = "KAVIRON - Tamil Transliterator / Format Converter";
inline constexpr std::string_view MAIN_DIALOG_FONT = "MS Sans Serif";
inline constexpr int MAIN_DIALOG_FONT_POINTS = 8;
// The dialog's size is in dialog units: a width of 321 quarters is about 80 average characters.
// The widest reach, the Madurai button at 183 + 133 = 316, stays inside it, and the lowest row,
// 248 + 10 = 258, stays inside the height of 264.
inline constexpr int MAIN_DIALOG_X = 10, MAIN_DIALOG_Y = 10, MAIN_DIALOG_WIDTH = 321, MAIN_DIALOG_HEIGHT = 264;

// Every static text shares this id, so an id lookup cannot tell them apart; the controls the
// dialog works with all have ids of their own.
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_FROM_CLIPBOARD = 1008;
inline constexpr int IDC_FROM_FILE = 1009;
inline constexpr int IDC_TO_CLIPBOARD = 1010;
inline constexpr int IDC_TO_FILE = 1011;
inline constexpr int IDC_SRC_ROMANIZED = 1012;
inline constexpr int IDC_SRC_GLYPH = 1013;
inline constexpr int IDC_SRC_MYLAI = 1014;
inline constexpr int IDC_SRC_TYPEWRITER = 1015;
inline constexpr int IDC_SRC_CDAC = 1016;
inline constexpr int IDC_SRC_UNIVERSITY = 1017;
inline constexpr int IDC_DST_NELVI = 1018;
inline constexpr int IDC_DST_MADURAI = 1019;
inline constexpr int IDC_DST_GLYPH = 1020;
inline constexpr int IDC_DST_MYLAI = 1021;
inline constexpr int IDC_DST_TYPEWRITER = 1022;
inline constexpr int IDC_DST_CDAC = 1023;
inline constexpr int IDC_HELP_BUTTON = 1024;
inline constexpr int IDC_STYLE_OLD = 1025;
inline constexpr int IDC_STYLE_MODERN = 1026;
inline constexpr int IDC_STYLE_PROPOSED = 1027;
// Ids do not follow creation order: University (1017) is created second in its group, after
// Romanized (1012) and before Glyph (1013).
inline constexpr int IDC_SRC_UNICODE = 1028;
inline constexpr int IDC_SRC_TSCII = 1029;
inline constexpr int IDC_DST_UNICODE = 1030;
inline constexpr int IDC_DST_TSCII = 1031;
inline constexpr int IDC_SRC_TAM = 1032;
inline constexpr int IDC_SRC_TAB = 1033;
inline constexpr int IDC_SRC_BAMINI = 1034;
inline constexpr int IDC_DST_TAM = 1035;
inline constexpr int IDC_DST_TAB = 1036;
inline constexpr int IDC_DST_BAMINI = 1037;

// The four kinds cover every row; with a one-byte base, a row's kind and flags each take a single
// byte.
enum class ControlKind : std::uint8_t { DefPushButton, PushButton, StaticText, RadioButton };

// Flags: a group starts at a control marked Group; Tab marks a tab stop.
inline constexpr std::uint8_t GROUP = 1, TAB = 2;

// One row per control, read in array order; x and y give its top-left corner in the same dialog
// units as its width and height.
struct ControlTemplate {
    int id;
    std::string_view name;  // the widget's objectName; empty for static texts
    ControlKind kind;
    std::string_view text;
    int x, y, width, height;
    std::uint8_t flags;
};

// The lines are separated by "\r\n", and the box at 244 by 34 units leaves room for the four
// lines.
inline constexpr std::string_view INSTRUCTIONS_TEXT =
    "Use Tab and Arrow keys to navigate and select options.Then press on OK.\r\n"
    "For Kaviron Help, press on Help.\r\n"
    "For usage inside MSWORD attach KAVIRON.DOT Template.\r\n"
    "For usage inside WORDPERFECT run the KAVIRON.WCM macro.";

using enum ControlKind;
// Each group opens at a row flagged GROUP and runs until the next such row, so a static text
// flagged GROUP closes the radio group above it: "To Format" closes the source formats. The style
// buttons come last and their group runs to the end of the array. GROUP | TAB gives 3, and only
// the first control of each group is a tab stop. The source group has 11 buttons, one per 12 units
// down from y 128 to 248; the target group has no University button and splits Nelvi and Madurai
// instead.
inline constexpr ControlTemplate MAIN_DIALOG_CONTROLS[] = {
    // clang-format off
    // id                name                  kind           text                                                             x    y    w    h   flags
    {IDOK,               "IDOK",               DefPushButton, "OK",                                                            263, 4,   50,  14, GROUP | TAB},
    {IDCANCEL,           "IDCANCEL",           PushButton,    "Close",                                                         263, 24,  50,  14, TAB},
    {IDC_HELP_BUTTON,    "IDC_HELP_BUTTON",    PushButton,    "Help",                                                          263, 44,  50,  14, TAB},
    {IDC_STATIC,         "",                   StaticText,    "From Text Location",                                            5,   66,  65,  10, GROUP},
    {IDC_FROM_CLIPBOARD, "IDC_FROM_CLIPBOARD", RadioButton,   "Clip Board",                                                    5,   78,  50,  10, GROUP | TAB},
    {IDC_FROM_FILE,      "IDC_FROM_FILE",      RadioButton,   "File",                                                          5,   90,  51,  10, 0},
    {IDC_STATIC,         "",                   StaticText,    "To Text Location",                                              98,  66,  60,  10, GROUP},
    {IDC_TO_CLIPBOARD,   "IDC_TO_CLIPBOARD",   RadioButton,   "Clip Board",                                                    98,  78,  52,  10, GROUP | TAB},
    {IDC_TO_FILE,        "IDC_TO_FILE",        RadioButton,   "File",                                                          98,  90,  35,  10, 0},
    {IDC_STATIC,         "",                   StaticText,    "From Format",                                                   5,   116, 44,  8,  GROUP},
    {IDC_SRC_ROMANIZED,  "IDC_SRC_ROMANIZED",  RadioButton,   "Readable Romanized Tamil(Nelvi/Madurai)",                       5,   128, 152, 10, GROUP | TAB},
    {IDC_SRC_UNIVERSITY, "IDC_SRC_UNIVERSITY", RadioButton,   "Readable Romanized Tamil (University)",                         5,   140, 143, 10, 0},
    {IDC_SRC_GLYPH,      "IDC_SRC_GLYPH",      RadioButton,   "Kaviron True Type Tamil text",                                  5,   152, 109, 10, 0},
    {IDC_SRC_MYLAI,      "IDC_SRC_MYLAI",      RadioButton,   "Mylai True Type Tamil text",                                    5,   164, 101, 10, 0},
    {IDC_SRC_TYPEWRITER, "IDC_SRC_TYPEWRITER", RadioButton,   "Tamil Typewriter text",                                         5,   176, 101, 10, 0},
    {IDC_SRC_CDAC,       "IDC_SRC_CDAC",       RadioButton,   "C-DAC Tamil text",                                              5,   188, 101, 10, 0},
    {IDC_SRC_UNICODE,    "IDC_SRC_UNICODE",    RadioButton,   "Unicode Tamil text (UTF-8)",                                    5,   200, 109, 10, 0},
    {IDC_SRC_TSCII,      "IDC_SRC_TSCII",      RadioButton,   "TSCII Tamil text",                                              5,   212, 101, 10, 0},
    {IDC_SRC_TAM,        "IDC_SRC_TAM",        RadioButton,   "TAM Tamil text",                                                5,   224, 101, 10, 0},
    {IDC_SRC_TAB,        "IDC_SRC_TAB",        RadioButton,   "TAB Tamil text",                                                5,   236, 101, 10, 0},
    {IDC_SRC_BAMINI,     "IDC_SRC_BAMINI",     RadioButton,   "Bamini Tamil text",                                             5,   248, 101, 10, 0},
    {IDC_STATIC,         "",                   StaticText,    "To Format",                                                     182, 116, 35,  7,  GROUP},
    {IDC_DST_NELVI,      "IDC_DST_NELVI",      RadioButton,   "Readable Romanized Tamil(Nelvi)",                               183, 128, 128, 10, GROUP | TAB},
    {IDC_DST_MADURAI,    "IDC_DST_MADURAI",    RadioButton,   "Readable Romanized Tamil(Madurai)",                             183, 140, 133, 10, 0},
    {IDC_DST_GLYPH,      "IDC_DST_GLYPH",      RadioButton,   "Kaviron True TypeTamil text",                                   183, 152, 109, 10, 0},
    {IDC_DST_MYLAI,      "IDC_DST_MYLAI",      RadioButton,   "Mylai True TypeTamil text",                                     183, 164, 99,  10, 0},
    {IDC_DST_TYPEWRITER, "IDC_DST_TYPEWRITER", RadioButton,   "Tamil Typewriter text",                                         183, 176, 99,  10, 0},
    {IDC_DST_CDAC,       "IDC_DST_CDAC",       RadioButton,   "C-DAC Tamil text",                                              183, 188, 99,  10, 0},
    {IDC_DST_UNICODE,    "IDC_DST_UNICODE",    RadioButton,   "Unicode Tamil text (UTF-8)",                                    183, 200, 109, 10, 0},
    {IDC_DST_TSCII,      "IDC_DST_TSCII",      RadioButton,   "TSCII Tamil text",                                              183, 212, 99,  10, 0},
    {IDC_DST_TAM,        "IDC_DST_TAM",        RadioButton,   "TAM Tamil text",                                                183, 224, 99,  10, 0},
    {IDC_DST_TAB,        "IDC_DST_TAB",        RadioButton,   "TAB Tamil text",                                                183, 236, 99,  10, 0},
    {IDC_DST_BAMINI,     "IDC_DST_BAMINI",     RadioButton,   "Bamini Tamil text",                                             183, 248, 99,  10, 0},
    {IDC_STATIC,         "",                   StaticText,    INSTRUCTIONS_TEXT,                                               4,   5,   244, 34, GROUP},
    {IDC_STATIC,         "",                   StaticText,    "Install KAVIRON.TTF True type font using Control Panel-Fonts.", 4,   42,  211, 11, GROUP},
    {IDC_STYLE_OLD,      "IDC_STYLE_OLD",      RadioButton,   "Old Style ly, LY, ny, naa",                                     187, 66,  107, 10, GROUP | TAB},
    {IDC_STYLE_MODERN,   "IDC_STYLE_MODERN",   RadioButton,   "Modern Style ly etc.",                                          187, 78,  107, 10, 0},
    {IDC_STYLE_PROPOSED, "IDC_STYLE_PROPOSED", RadioButton,   "Proposed Style koo, poo etc.",                                  187, 90,  107, 10, 0},
    // clang-format on
};
// Adding or removing a row without changing this count stops the build.
static_assert(std::size(MAIN_DIALOG_CONTROLS) == 38);

}  // namespace kaviron::ui
