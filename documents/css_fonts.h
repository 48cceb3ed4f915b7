#pragma once
// The font declarations of CSS that decide which text of an HTML page is
// in which font: font-family (and the family part of the font shorthand)
// in style attributes and in the rules of <style> elements.  Only what
// names a font is read; every position is a byte offset into the page, so
// a family name can be replaced in place.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaviron {

// The first family of a font-family list and where it stands.
struct FamilyDeclaration {
    std::size_t begin = 0;  // the family name, quotes included
    std::size_t end = 0;
    std::string family;     // without quotes
};

// The last font declaration of a declaration block (the one that counts);
// `base` is the block's offset in the page.
std::optional<FamilyDeclaration> font_declaration(std::string_view block, std::size_t base);

// The first name of a comma-separated list of families, as in <font face>.
std::optional<FamilyDeclaration> first_family(std::string_view list, std::size_t base);

// A style rule whose last compound selector is simple enough to match by
// tag, classes and id; rules with attribute or pseudo-class selectors, and
// rules without a font declaration, are left out.
struct FontRule {
    std::string tag;                   // lower case; empty matches any
    std::vector<std::string> classes;
    std::string id;
    int specificity = 0;               // id 100, class 10, tag 1
    std::size_t order = 0;             // later rules win ties
    FamilyDeclaration declaration;
};

// Appends the font rules of a style sheet; `order` numbers them across sheets.
void collect_font_rules(std::string_view sheet, std::size_t base, std::vector<FontRule>& rules, std::size_t& order);

}  // namespace kaviron
