/*
 * Converts the text of an RTF document and writes it back with the rest of the file unchanged. The
 * input is tokenized, and the font table is read for the default font, the font names and the
 * highest font number. A walk over the tokens keeps a stack of group states and collects each
 * stretch of visible text as a slot; the parallel places_ record each slot's byte range and the
 * state at its first character. The slots are converted, then the file is copied with each changed
 * slot's bytes replaced by groups in a new font, whose entry is added to the font table.
 * read_font_table must run before walk, which uses deff_, and before the new font number is taken.
 */
#include "documents/rtf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>

#include "core/utf8.h"
#include "documents/byte_chars.h"
#include "documents/document_error.h"
#include "documents/rtf_tokens.h"
#include "documents/run_text.h"
#include "documents/text_slots.h"

namespace kaviron {
namespace {

using Kind = RtfToken::Kind;

// Destinations whose text is not the document's text.
constexpr std::array<std::string_view, 34> HIDDEN_DESTINATIONS = {
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "objdata", "listtable", "listoverridetable",
    "revtbl", "rsidtbl", "generator", "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore",
    "xmlnstbl", "pntext", "pntxta", "pntxtb", "listtext", "bkmkstart", "bkmkend", "nonshppict", "shpinst", "sp",
    "userprops", "docvar", "mmathPr", "pgdsctbl", "filetbl", "private", "shppict",
};

// Destinations that are stories of their own: their text is converted, as
// paragraphs apart from the text around them.
constexpr std::array<std::string_view, 13> STORIES = {
    "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
    "footnote", "annotation", "fldrslt", "shptxt", "txbxcontent",
};

// Control words that end a line of text.
constexpr std::array<std::string_view, 16> BREAKS = {
    "par", "line", "tab", "cell", "row", "nestcell", "nestrow", "sect", "page", "column",
    "lbr", "softline", "softpage", "chftn", "chpgn", "chdate",
};

// Control words that stand for a character, with the byte Windows-1252 gives it.
struct NamedChar {
    std::string_view word;
    char32_t c;
};
constexpr std::array<NamedChar, 7> NAMED_CHARS = {{
    {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    {"bullet", 0x2022}, {"endash", 0x2013}, {"emdash", 0x2014},
}};

// A linear search: the lists are short.
template <std::size_t N>
bool one_of(std::string_view s, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

struct GroupState {
    int font = -1;
    int uc = 1;
    bool bold = false, italic = false;
    int size = 0;  // half-points, 0: not set
    bool hidden = false;
};

struct FontEntry {
    std::string name;
};

// Replaces bytes [begin, end) of the file with text; begin equal to end is an insertion.
struct Edit {
    std::size_t begin, end;
    std::string text;
};

// Backslash and braces are escaped so they stay literal text.
void append_escaped_ascii(char c, std::string& out) {
    if (c == '\\' || c == '{' || c == '}') out.push_back('\\');
    out.push_back(c);
}

// Characters as RTF text: ASCII as it is, everything else as \uN (with one
// "?" for readers that do not know \u; the group sets \uc1 for it).
void append_unicode(std::u32string_view text, std::string& out) {
    for (char32_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            append_escaped_ascii(static_cast<char>(c), out);
        } else if (c == '\t') {
            out += "\\tab ";
        } else {
            auto put = [&](std::uint32_t unit) {
                auto v = static_cast<std::int32_t>(unit);
                if (v > 32767) v -= 65536;
                char buf[16] = {'\\', 'u'};
                char* end = std::to_chars(buf + 2, buf + sizeof buf - 1, v).ptr;
                *end++ = '?';
                out.append(buf, end);
            };
            if (c > 0xFFFF) {
                put(0xD800 + ((c - 0x10000) >> 10));
                put(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                put(c);
            }
        }
    }
}

void append_bytes(std::u32string_view text, std::string& out) {
    static constexpr char HEX[] = "0123456789abcdef";
    for (char32_t c : text) {
        std::optional<std::uint8_t> b = byte_of_char(c);
        if (!b) {
            append_unicode(std::u32string_view(&c, 1), out);
            continue;
        }
        if (*b >= 0x20 && *b < 0x7F) {
            append_escaped_ascii(static_cast<char>(*b), out);
        } else {
            out += "\\'";
            out.push_back(HEX[*b >> 4]);
            out.push_back(HEX[*b & 15]);
        }
    }
}

// Holds the state of one conversion; run is called once.
class RtfConverter {
public:
    RtfConverter(std::string_view rtf, const DocumentOptions& options, DocumentReport& report)
        : rtf_(rtf), options_(options), report_(report), converter_(options.source, options.target, options.style),
          font_(options.target_font()) {}

    std::string run() {
        tokens_ = tokenize_rtf(rtf_);
        read_font_table();
        // The new font's number is one above the highest in the table, so it collides with no
        // existing entry.
        target_font_ = std::to_string(target_font_number());
        walk();
        // A slot counts as source text by the name of the font its first character was in and by
        // its text; break slots only separate text.
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i].is_break) slots_[i].source = options_.is_source_run(std::string_view(font_name(places_[i].state.font)), slots_[i].text);
        }
        // One entry per slot, empty where nothing changed.
        std::vector<std::optional<RunPieces>> pieces = convert_slots(slots_, converter_);
        report_.diagnostics = converter_.diagnostics();
        // The slots lie in file order and do not overlap, so the new text is
        // written as the file is copied, the new font entry in its place.
        const Edit entry = font_entry_edit();
        std::string out;
        std::size_t at = 0;
        bool entry_done = false;
        // Copies the file up to to. The font entry is inserted the first time the copy reaches its
        // offset, so it lands before any slot that starts at or after it.
        auto copy_to = [&](std::size_t to) {
            if (!entry_done && entry.begin <= to) {
                out.append(rtf_.substr(at, entry.begin - at));
                out += entry.text;
                at = entry.begin;
                entry_done = true;
            }
            out.append(rtf_.substr(at, to - at));
            at = to;
        };
        // Room for the file and the new text: a converted character takes
        // up to eight bytes as \uN? (plus a group per piece).
        std::size_t room = rtf_.size() + entry.text.size();
        for (const std::optional<RunPieces>& p : pieces) {
            if (!p) continue;
            // A 10-character piece reserves 144 bytes.
            for (const Piece& piece : *p) room += 8 * piece.text.size() + 64;
        }
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!pieces[i]) continue;
            // runs_changed counts changed slots; the buffer is reserved only once a change is
            // found.
            if (report_.runs_changed++ == 0) out.reserve(room);
            copy_to(places_[i].begin);
            rewrite(*pieces[i], places_[i].state, out);
            // Skips the slot's original bytes, so they are dropped from the output.
            at = places_[i].end;
        }
        // With nothing changed, the input is returned byte for byte, without the new font entry.
        if (report_.runs_changed == 0) return std::string(rtf_);
        copy_to(rtf_.size());
        return out;
    }

private:
    // A slot's byte range in the file and the group state at its first character; break slots get
    // an empty Place so the two vectors stay parallel.
    struct Place {
        std::size_t begin = 0, end = 0;
        GroupState state;
    };

    // Only the first \fonttbl that opens a group is read; \deff is taken from the first one with a
    // parameter before it.
    void read_font_table() {
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const RtfToken& t = tokens_[i];
            if (t.kind == Kind::Word && t.word == "deff" && t.has_param && deff_ < 0) deff_ = t.param;
            if (t.kind == Kind::Word && t.word == "fonttbl" && i > 0 && tokens_[i - 1].kind == Kind::GroupStart) {
                parse_fonts(i + 1);
                return;
            }
        }
    }

    // The font table from the token after \fonttbl to the group's end.
    void parse_fonts(std::size_t i) {
        // The fonttbl group is already open, so its closing '}' brings depth to 0.
        int depth = 1;
        int number = -1;
        std::string name;
        int skip_depth = 0;  // inside {\*\panose ...} and the like
        for (; i < tokens_.size(); ++i) {
            const RtfToken& t = tokens_[i];
            if (t.kind == Kind::GroupStart) {
                ++depth;
                // A group starting with \* is skipped until the '}' that returns to its depth.
                if (i + 1 < tokens_.size() && tokens_[i + 1].kind == Kind::Symbol && tokens_[i + 1].word == "*" &&
                    skip_depth == 0) {
                    skip_depth = depth;
                }
                continue;
            }
            if (t.kind == Kind::GroupEnd) {
                if (skip_depth == depth) skip_depth = 0;
                if (--depth == 0) {
                    // The offset of the table's closing brace, where the new entry goes.
                    table_end_ = t.begin;
                    return;
                }
                continue;
            }
            if (skip_depth != 0) continue;
            // \fN starts an entry; a later entry with the same number replaces the earlier one.
            if (t.kind == Kind::Word && t.word == "f" && t.has_param) {
                number = t.param;
                name.clear();
                max_font_ = std::max(max_font_, number);
            } else if (t.kind == Kind::Text || t.kind == Kind::Hex) {
                if (t.kind == Kind::Hex) {
                    // A hex escape adds its raw byte to the name.
                    name.push_back(static_cast<char>(t.param));
                } else {
                    for (char c : t.word) {
                        // ';' ends a name. "{\f1\froman Times New Roman;}" gives fonts_[1] =
                        // "Times New Roman"; \froman is a control word and adds nothing.
                        if (c == ';') {
                            if (number >= 0) fonts_[number] = {trimmed(name)};
                            name.clear();
                        } else {
                            name.push_back(c);
                        }
                    }
                }
            }
        }
    }

    // Strips spaces at both ends; a name of only spaces becomes empty.
    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        std::size_t start = s.find_first_not_of(' ');
        return start == std::string::npos ? std::string() : s.substr(start);
    }

    // A negative number means the default font; an unknown number gives an empty name.
    std::string font_name(int number) const {
        auto it = fonts_.find(number < 0 ? deff_ : number);
        return it == fonts_.end() ? std::string() : it->second.name;
    }

    // Consecutive breaks collapse into one break slot.
    void add_break() {
        end_slot();
        if (!slots_.empty() && slots_.back().is_break) return;
        slots_.push_back({{}, false, true, 0});
        places_.push_back({});
    }

    // The next character starts a new slot, even if its formatting is the same.
    void end_slot() { open_ = false; }

    // Every character of a token shares the token's range, so a slot always covers whole tokens,
    // except fallback text split in walk.
    void add_char(char32_t c, const RtfToken& t, const GroupState& g) {
        if (!open_) {
            // Whether it is source text is settled once its text is known.
            slots_.push_back({{}, false, false, 0});
            places_.push_back({t.begin, t.end, g});
            open_ = true;
        }
        slots_.back().text.push_back(c);
        places_.back().end = t.end;
    }

    // Extends the open slot over tokens that add no character (a \u fallback, a line end).
    void extend(const RtfToken& t) {
        if (open_) places_.back().end = t.end;
    }

    // The stack's top is the current group; hidden groups push states too, so the braces stay
    // balanced.
    void walk() {
        std::vector<GroupState> stack{GroupState{}};
        // The root group starts in the \deff font.
        stack.back().font = deff_;
        std::size_t skip_fallback = 0;
        char16_t high_surrogate = 0;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const RtfToken& t = tokens_[i];
            GroupState& g = stack.back();
            // A group start ends the slot, so each group's text is a slot of its own.
            if (t.kind == Kind::GroupStart) {
                end_slot();
                skip_fallback = 0;
                GroupState inner = g;
                const RtfToken* first = i + 1 < tokens_.size() ? &tokens_[i + 1] : nullptr;
                if (first != nullptr && first->kind == Kind::Symbol && first->word == "*") inner.hidden = true;
                if (first != nullptr && first->kind == Kind::Word) {
                    if (one_of(first->word, HIDDEN_DESTINATIONS)) inner.hidden = true;
                    // A story inside a hidden group adds no break.
                    if (one_of(first->word, STORIES) && !inner.hidden) add_break();
                }
                stack.push_back(inner);
                continue;
            }
            if (t.kind == Kind::GroupEnd) {
                end_slot();
                skip_fallback = 0;
                bool story = false;
                // A story's group: its end breaks the text as its start did.
                std::size_t open = group_start_of(i);
                if (open + 1 < tokens_.size() && tokens_[open + 1].kind == Kind::Word &&
                    one_of(tokens_[open + 1].word, STORIES)) {
                    story = true;
                }
                // An unmatched '}' never pops the root state.
                if (stack.size() > 1) stack.pop_back();
                // The break follows the enclosing group's visibility, as the start's did.
                if (story && !stack.back().hidden) add_break();
                continue;
            }
            if (g.hidden) continue;
            // Fallback text is skipped but kept in the slot's range, so the rewrite replaces it
            // too.
            if (skip_fallback > 0 && (t.kind == Kind::Text || t.kind == Kind::Hex || t.kind == Kind::Symbol ||
                                      (t.kind == Kind::Word && one_of_named(t.word)))) {
                if (t.kind == Kind::Text && t.word.size() > skip_fallback) {
                    // Only the first bytes of this text are the fallback.
                    RtfToken rest = t;
                    rest.begin += skip_fallback;
                    rest.word = t.word.substr(skip_fallback);
                    RtfToken fallback = t;
                    fallback.end = rest.begin;
                    extend(fallback);
                    skip_fallback = 0;
                    // The rest starts after the fallback bytes, so the new slot's range begins
                    // there.
                    for (char c : rest.word) add_char(utf8::windows_1252(static_cast<std::uint8_t>(c)), rest, g);
                    continue;
                }
                skip_fallback -= t.kind == Kind::Text ? t.word.size() : 1;
                extend(t);
                continue;
            }
            switch (t.kind) {
                case Kind::Text:
                    // Each byte is read as Windows-1252.
                    for (char c : t.word) add_char(utf8::windows_1252(static_cast<std::uint8_t>(c)), t, g);
                    break;
                case Kind::Hex:
                    add_char(utf8::windows_1252(static_cast<std::uint8_t>(t.param)), t, g);
                    break;
                // Line ends in the file are not text; extending keeps them inside the slot.
                case Kind::LineEnd:
                    extend(t);
                    break;
                case Kind::Binary:
                    add_break();
                    break;
                case Kind::Symbol:
                    // \~ is a no-break space and \- a soft hyphen.
                    if (t.word == "~") {
                        add_char(0xA0, t, g);
                    } else if (t.word == "-") {
                        add_char(0xAD, t, g);
                    } else if (t.word == "\\" || t.word == "{" || t.word == "}") {
                        add_char(static_cast<char32_t>(t.word[0]), t, g);
                    } else {
                        end_slot();
                    }
                    break;
                case Kind::Word:
                    if (t.word == "u" && t.has_param) {
                        // A negative parameter is mapped back to a 16-bit unit: -10179 gives
                        // 0xD83D.
                        auto unit = static_cast<char16_t>(t.param < 0 ? t.param + 65536 : t.param);
                        skip_fallback = static_cast<std::size_t>(std::max(g.uc, 0));
                        if (unit >= 0xD800 && unit < 0xDC00) {
                            high_surrogate = unit;
                            extend(t);
                        } else if (unit >= 0xDC00 && unit < 0xE000 && high_surrogate != 0) {
                            // 0xD83D then 0xDE00 gives 0x1F600.
                            add_char(0x10000 + ((high_surrogate - 0xD800) << 10) + (unit - 0xDC00), t, g);
                            high_surrogate = 0;
                        } else {
                            add_char(unit, t, g);
                        }
                        break;
                    }
                    if (const NamedChar* n = named(t.word)) {
                        add_char(n->c, t, g);
                        break;
                    }
                    // Any other control word ends the slot, so text after a formatting change
                    // starts a new slot with the new state.
                    end_slot();
                    if (one_of(t.word, BREAKS)) {
                        add_break();
                    } else if (t.word == "f") {
                        // \f without a number means the default font.
                        g.font = t.has_param ? t.param : deff_;
                    } else if (t.word == "plain") {
                        g.font = deff_;
                        g.bold = g.italic = false;
                        g.size = 0;
                    } else if (t.word == "uc") {
                        g.uc = t.has_param ? t.param : 1;
                    } else if (t.word == "b") {
                        g.bold = !t.has_param || t.param != 0;
                    } else if (t.word == "i") {
                        g.italic = !t.has_param || t.param != 0;
                    } else if (t.word == "fs") {
                        g.size = t.has_param ? t.param : 0;
                    }
                    break;
                default:
                    break;
            }
        }
    }

    static const NamedChar* named(std::string_view word) {
        for (const NamedChar& n : NAMED_CHARS) {
            if (n.word == word) return &n;
        }
        return nullptr;
    }
    static bool one_of_named(std::string_view word) { return named(word) != nullptr; }

    // The '{' that a '}' at token i closes.
    std::size_t group_start_of(std::size_t i) {
        // Built once, on the first group end: a stack pairs each '}' with its '{'. An unmatched
        // '}' maps to 0.
        if (group_starts_.empty()) {
            std::vector<std::size_t> open;
            group_starts_.assign(tokens_.size(), 0);
            for (std::size_t k = 0; k < tokens_.size(); ++k) {
                if (tokens_[k].kind == Kind::GroupStart) open.push_back(k);
                if (tokens_[k].kind == Kind::GroupEnd && !open.empty()) {
                    group_starts_[k] = open.back();
                    open.pop_back();
                }
            }
        }
        return group_starts_[i];
    }

    // With no font table max_font_ stays -1, so the new font is number 0.
    int target_font_number() const { return max_font_ + 1; }
    std::string target_font_;  // its number, as text

    // Each piece is written in a group of its own, so its font and flags end with it.
    void rewrite(const RunPieces& pieces, const GroupState& g, std::string& out) const {
        const bool unicode = options_.target == FMT_UNICODE;
        const std::string& f = target_font_;
        for (const Piece& p : pieces) {
            if (p.text.empty()) continue;
            if (!p.converted) {
                out += "{\\uc1 ";
                append_unicode(p.text, out);
                out += "}";
            } else if (unicode) {
                // Word and LibreOffice draw Tamil with the complex-script
                // ("associated") font, weight, posture and size, which
                // follow \rtlch; the language is Tamil (1097).
                out += "{\\uc1\\rtlch\\alang1097\\af" + f;
                if (g.bold) out += "\\ab";
                if (g.italic) out += "\\ai";
                if (g.size > 0) out += "\\afs" + std::to_string(g.size);
                // \ltrch then sets the plain font to the same target font.
                out += "\\ltrch\\f" + f + " ";
                append_unicode(p.text, out);
                out += "}";
            } else {
                // Other targets get the converted characters as bytes in the target font.
                out += "{\\f" + f + " ";
                append_bytes(p.text, out);
                out += "}";
            }
        }
    }

    Edit font_entry_edit() const {
        // With the new number 3 and a font named X, the entry is "{\f3\fnil\fcharset0 X;}".
        std::string entry = "{\\f" + std::to_string(target_font_number()) + "\\fnil\\fcharset0 ";
        for (char c : font_) append_escaped_ascii(c, entry);
        entry += ";}";
        if (table_end_ != std::string_view::npos) return {table_end_, table_end_, entry};
        // No font table: one after the header's first control word.
        std::size_t at = tokens_.size() > 1 ? tokens_[1].end : 1;
        return {at, at, "{\\fonttbl" + entry + "}"};
    }

    std::string_view rtf_;
    const DocumentOptions& options_;
    DocumentReport& report_;
    RunConverter converter_;
    std::string font_;
    std::vector<RtfToken> tokens_;
    std::vector<std::size_t> group_starts_;
    std::map<int, FontEntry> fonts_;
    int deff_ = -1;
    int max_font_ = -1;
    std::size_t table_end_ = std::string_view::npos;
    std::vector<TextSlot> slots_;
    std::vector<Place> places_;
    bool open_ = false;
};

}  // namespace

// Each call builds its own converter.
std::string convert_rtf(std::string_view bytes, const DocumentOptions& options, DocumentReport& report) {
    RtfConverter converter(bytes, options, report);
    return converter.run();
}

}  // namespace kaviron
