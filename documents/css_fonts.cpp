/*
 * Finds which font family a CSS declaration block or style rule gives, keeping byte offsets into
 * the page. collect_font_rules walks a sheet rule by rule and recurses into @media and @supports
 * blocks. For each block in which font_declaration finds a family, every comma-separated selector
 * whose last compound parse_compound accepts becomes a FontRule. font_declaration splits a block
 * at semicolons outside strings and keeps the first family of the last font-family or font value,
 * which first_family reads. Comments are overwritten with spaces rather than removed, so an offset
 * found in the blanked text is the same offset in the raw text.
 */
#include "documents/css_fonts.h"

#include <cctype>

namespace kaviron {
namespace {

// The CSS white-space set: unlike isspace, vertical tab is not included.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Lower-cases byte by byte; the unsigned char cast keeps bytes above 127 valid arguments for
// tolower.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The sheet with its comments blanked out, so offsets stay as they were.
std::string without_comments(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '/' && out[i + 1] == '*') {
            std::size_t end = out.find("*/", i + 2);
            end = end == std::string::npos ? out.size() : end + 2;
            for (std::size_t k = i; k < end; ++k) out[k] = ' ';
            // i lands on the last blanked byte, and the loop's ++i steps past it.
            i = end - 1;
        }
    }
    return out;
}

// The end of a quoted string that starts at i, or of the text if unclosed.
std::size_t skip_string(std::string_view s, std::size_t i) {
    char q = s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') {
            // A backslash skips the next byte, so an escaped quote such as the one in 'a\'b' does
            // not end the string.
            ++i;
        } else if (s[i] == q) {
            return i + 1;
        }
    }
    return s.size();
}

// Position of the next `what` outside strings, or npos.
std::size_t find_outside_strings(std::string_view s, std::size_t i, std::string_view what) {
    while (i < s.size()) {
        if (s[i] == '"' || s[i] == '\'') {
            i = skip_string(s, i);
        } else if (what.find(s[i]) != std::string_view::npos) {
            return i;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// The matching close brace of the block opened at `open`, or npos.
std::size_t block_end(std::string_view s, std::size_t open) {
    // Depth counts only braces outside strings; braces inside quoted values are ignored.
    int depth = 0;
    for (std::size_t i = open; i < s.size();) {
        if (s[i] == '"' || s[i] == '\'') {
            i = skip_string(s, i);
            continue;
        }
        if (s[i] == '{') ++depth;
        // For "{a{b}c}" starting at 0, depth goes 1, 2, 1, 0, and the last brace is returned.
        if (s[i] == '}' && --depth == 0) return i;
        ++i;
    }
    return std::string_view::npos;
}

// Parses "tag.class#id" (the last compound of a selector).
bool parse_compound(std::string_view sel, FontRule& rule) {
    if (sel.empty()) return false;
    // Attribute and pseudo-class selectors are refused, because matching them takes more than tag,
    // classes and id.
    if (sel.find_first_of("[:") != std::string_view::npos) return false;
    std::size_t i = 0;
    auto name_end = [&](std::size_t from) {
        std::size_t k = from;
        while (k < sel.size() && sel[k] != '.' && sel[k] != '#') ++k;
        return k;
    };
    // For example "p.note#x" gives tag p, class note, id x and specificity 111.
    if (sel[0] != '.' && sel[0] != '#') {
        std::size_t e = name_end(0);
        std::string tag = lower(sel.substr(0, e));
        // The universal selector matches any tag and adds no specificity.
        if (tag != "*") {
            rule.tag = tag;
            rule.specificity += 1;
        }
        i = e;
    }
    while (i < sel.size()) {
        char kind = sel[i];
        std::size_t e = name_end(i + 1);
        std::string name(sel.substr(i + 1, e - i - 1));
        // A "." or "#" with no name after it, as in "p..x", makes the whole compound invalid.
        if (name.empty()) return false;
        if (kind == '.') {
            rule.classes.push_back(name);
            rule.specificity += 10;
        } else {
            rule.id = name;
            rule.specificity += 100;
        }
        i = e;
    }
    return true;
}

}  // namespace

// begin and end are page offsets that include any quotes, so replacing [begin, end) swaps the
// whole name; a blank or empty list gives nullopt.
std::optional<FamilyDeclaration> first_family(std::string_view list, std::size_t base) {
    std::size_t i = 0;
    while (i < list.size() && is_space(list[i])) ++i;
    if (i == list.size()) return std::nullopt;
    FamilyDeclaration d;
    d.begin = base + i;
    if (list[i] == '"' || list[i] == '\'') {
        std::size_t e = skip_string(list, i);
        d.end = base + e;
        // An unclosed quote runs to the end of the list, and only the opening quote is dropped
        // from the family.
        bool closed = e - i >= 2 && list[e - 1] == list[i];
        d.family = std::string(list.substr(i + 1, e - i - (closed ? 2 : 1)));
        return d;
    }
    std::size_t e = i;
    while (e < list.size() && list[e] != ',' && list[e] != ';' && list[e] != '!') ++e;
    while (e > i && is_space(list[e - 1])) --e;
    // An unquoted name ends at a comma, ";" or "!" and loses trailing blanks. For example " Foo
    // Bar , serif" at base 100 gives begin 101, end 108 and family "Foo Bar".
    if (e == i) return std::nullopt;
    d.end = base + e;
    d.family = std::string(list.substr(i, e - i));
    return d;
}

std::optional<FamilyDeclaration> font_declaration(std::string_view raw_block, std::size_t base) {
    // Blanking keeps every offset into raw_block valid for the positions returned.
    std::string block = without_comments(raw_block);
    std::string_view b = block;
    std::optional<FamilyDeclaration> found;
    std::size_t i = 0;
    while (i < b.size()) {
        std::size_t end = find_outside_strings(b, i, ";");
        if (end == std::string_view::npos) end = b.size();
        // Each declaration is the text up to the next ";" outside strings, or up to the end of the
        // block.
        std::string_view decl = b.substr(i, end - i);
        std::size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
            std::string_view prop = decl.substr(0, colon);
            while (!prop.empty() && is_space(prop.front())) prop.remove_prefix(1);
            while (!prop.empty() && is_space(prop.back())) prop.remove_suffix(1);
            std::string name = lower(prop);
            std::size_t value_at = i + colon + 1;
            std::string_view value = b.substr(value_at, end - value_at);
            if (name == "font-family") {
                // A later declaration replaces an earlier one, so the last font declaration of the
                // block is returned.
                if (auto d = first_family(value, base + value_at)) found = d;
            } else if (name == "font") {
                // The family follows the size (a token that starts with a digit or a dot).
                std::size_t k = 0;
                // Tokens are walked until one starts with a digit or ".", which is taken as the
                // size, and the family list starts right after it. For example, in "bold 12px/1.5
                // Foo, serif" the token "12px/1.5" ends at k, and first_family reads " Foo,
                // serif".
                while (k < value.size()) {
                    while (k < value.size() && is_space(value[k])) ++k;
                    std::size_t t = k;
                    while (k < value.size() && !is_space(value[k])) ++k;
                    if (t < value.size() && (std::isdigit(static_cast<unsigned char>(value[t])) || value[t] == '.')) {
                        if (auto d = first_family(value.substr(k), base + value_at + k)) found = d;
                        break;
                    }
                }
            }
        }
        // After the last declaration i passes the block's size and the loop ends.
        i = end + 1;
    }
    return found;
}

void collect_font_rules(std::string_view raw_sheet, std::size_t base, std::vector<FontRule>& rules, std::size_t& order) {
    std::string sheet = without_comments(raw_sheet);
    std::string_view s = sheet;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        if (i >= s.size()) break;
        std::size_t open = find_outside_strings(s, i, "{;");
        if (open == std::string_view::npos) break;
        if (s[open] == ';') {  // an at-rule without a block (@import, @charset)
            i = open + 1;
            continue;
        }
        std::size_t close = block_end(s, open);
        // An unclosed block ends the scan, so no rule after it is read.
        if (close == std::string_view::npos) break;
        std::string_view prelude = s.substr(i, open - i);
        // Only @media and @supports blocks are searched for rules, at their own offsets; any other
        // at-rule with a block, such as @font-face, is skipped whole.
        if (!prelude.empty() && prelude[0] == '@') {
            std::string at = lower(prelude.substr(0, prelude.find_first_of(" \t\r\n{")));
            if (at == "@media" || at == "@supports") {
                collect_font_rules(raw_sheet.substr(open + 1, close - open - 1), base + open + 1, rules, order);
            }
            i = close + 1;
            continue;
        }
        // The block is passed raw, with its offset in the page; font_declaration blanks the
        // comments itself.
        std::optional<FamilyDeclaration> d = font_declaration(raw_sheet.substr(open + 1, close - open - 1), base + open + 1);
        if (d) {
            std::size_t start = 0;
            // Using <= lets the selector after the last comma be read; an empty selector is
            // rejected by parse_compound.
            while (start <= prelude.size()) {
                std::size_t comma = prelude.find(',', start);
                if (comma == std::string_view::npos) comma = prelude.size();
                std::string_view sel = prelude.substr(start, comma - start);
                while (!sel.empty() && is_space(sel.back())) sel.remove_suffix(1);
                // Only the compound after the last descendant space or combinator is matched; for
                // example "div.box > p.note" gives "p.note".
                std::size_t cut = sel.find_last_of(" \t\r\n>+~");
                std::string_view last = cut == std::string_view::npos ? sel : sel.substr(cut + 1);
                FontRule rule;
                if (parse_compound(last, rule)) {
                    // order grows across every accepted selector and across every call that shares
                    // the counter, so later rules get higher numbers.
                    rule.order = order++;
                    rule.declaration = *d;
                    rules.push_back(std::move(rule));
                }
                start = comma + 1;
            }
        }
        i = close + 1;
    }
}

}  // namespace kaviron
