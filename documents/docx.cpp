/*
 * Converts the text of a Word package run by run and writes the package back with its changed
 * parts. convert_docx opens the zip, loads styles.xml into DocxConverter so inherited fonts
 * resolve, then sends each part that is_text_part accepts through convert_part. convert_part
 * collects the paragraphs; walk and walk_run turn each into TextSlots, with SlotRefs at the same
 * indexes pointing back to the nodes, and convert_slots converts them. Each run with a changed
 * slot is either changed in place or split into new runs of converted and kept content, and the
 * converted runs get the target font and properties. names_ is set only while convert_part runs,
 * and the private readers depend on it.
 */
#include "documents/docx.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <unordered_map>

#include "documents/document_error.h"
#include "documents/run_text.h"
#include "documents/text_slots.h"
#include "documents/xml_part.h"
#include "documents/zip_package.h"

namespace kaviron {
namespace {

// Both main namespaces are passed to prefix_of, so a part that uses either one is read with the
// prefix it binds.
constexpr std::string_view W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view W_NS_STRICT = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// Run properties in the order the schema demands; Word refuses others.
constexpr std::array<std::string_view, 40> RPR_ORDER = {
    "rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike",
    "outline", "shadow", "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing",
    "w", "kern", "position", "sz", "szCs", "highlight", "u", "effect", "bdr", "shd",
    "fitText", "vertAlign", "rtl", "cs", "em", "lang", "eastAsianLayout", "specVanish", "oMath", "rPrChange",
};

// Elements inside a paragraph that hold runs without breaking its text.
constexpr std::array<std::string_view, 13> RUN_CONTAINERS = {
    "hyperlink", "ins", "del", "moveTo", "moveFrom", "smartTag", "sdt", "sdtContent",
    "fldSimple", "customXml", "dir", "bdo", "r",
};

// Marks that take no room in the text.
constexpr std::array<std::string_view, 16> ZERO_WIDTH = {
    "pPr", "rPr", "bookmarkStart", "bookmarkEnd", "proofErr", "commentRangeStart", "commentRangeEnd",
    "permStart", "permEnd", "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd",
    "lastRenderedPageBreak", "sdtPr", "sdtEndPr",
};

// A run property's place in RPR_ORDER; past its end for one it lacks.
// Asked for every property of every converted run: a small open table
// keyed by length and end letters, no string hashing.
std::size_t rpr_rank(std::string_view local) {
    // 128 slots for 40 names keep the table under a third full, so probe chains stay short.
    constexpr std::size_t SLOTS = 128;
    // For example, "b" hashes to 1*37 + 98*11 + 98 = 1213, and 1213 % 128 gives slot 61.
    auto slot = [](std::string_view s) {
        return (s.size() * 37 + static_cast<unsigned char>(s.front()) * 11 + static_cast<unsigned char>(s.back())) % SLOTS;
    };
    // Built once, on the first call; 0xFF marks an empty slot, and a collision moves on to the
    // next free slot, wrapping at the end.
    static const std::array<std::uint8_t, SLOTS> table = [&] {
        std::array<std::uint8_t, SLOTS> t;
        t.fill(0xFF);
        for (std::size_t k = 0; k < RPR_ORDER.size(); ++k) {
            std::size_t at = slot(RPR_ORDER[k]);
            while (t[at] != 0xFF) at = (at + 1) % SLOTS;
            t[at] = static_cast<std::uint8_t>(k);
        }
        return t;
    }();
    // An empty name would make front() invalid, so it ranks past the end straight away.
    if (local.empty()) return RPR_ORDER.size();
    // Probing stops at the first empty slot; the full string comparison rules out a false match
    // between names that share a slot.
    for (std::size_t at = slot(local); table[at] != 0xFF; at = (at + 1) % SLOTS) {
        if (RPR_ORDER[table[at]] == local) return table[at];
    }
    return RPR_ORDER.size();
}

template <std::size_t N>
bool one_of(std::string_view s, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Part names whose paragraphs hold the document's text.
bool is_text_part(std::string_view name) {
    // Whole names only: word/document.xml, numbered or unnumbered headers and footers, footnotes,
    // endnotes and comments. word/header2.xml matches; word/glossary/document.xml does not.
    static const std::regex parts(R"(word/(document|header\d*|footer\d*|footnotes|endnotes|comments)\.xml)");
    return std::regex_match(name.begin(), name.end(), parts);
}

// Qualified names under the prefix the part binds to the main namespace.
class Names {
public:
    explicit Names(std::string prefix) : prefix_(std::move(prefix) + ":") {}
    // Made once per name: the readers ask for the same few names all the time.
    const std::string& operator()(std::string_view local) const {
        // The transparent comparator lets a string_view be looked up without building a string,
        // and references handed out stay valid because map nodes never move.
        auto it = made_.find(local);
        if (it == made_.end()) it = made_.emplace(std::string(local), prefix_ + std::string(local)).first;
        return it->second;
    }
    // The local name of a node in the main namespace, or empty.
    std::string_view local(pugi::xml_node n) const { return local_of(n.name()); }
    std::string_view local_of(std::string_view name) const {
        // A name that equals the prefix alone, or that has another prefix, gives an empty local
        // name, which matches none of the local names the readers test.
        if (name.size() <= prefix_.size() || name.compare(0, prefix_.size(), prefix_) != 0) return {};
        return name.substr(prefix_.size());
    }

private:
    std::string prefix_;
    mutable std::map<std::string, std::string, std::less<>> made_;

public:
    // The names of every run, at hand.
    const std::string val = (*this)("val");
    const std::string rPr = (*this)("rPr");
    const std::string rStyle = (*this)("rStyle");
    const std::string rFonts = (*this)("rFonts");
    const std::string pPr = (*this)("pPr");
    const std::string pStyle = (*this)("pStyle");
    const std::string ascii = (*this)("ascii");
    const std::string hAnsi = (*this)("hAnsi");
    const std::string asciiTheme = (*this)("asciiTheme");
    const std::string char_ = (*this)("char");
    const std::string font = (*this)("font");
    const std::string bidi = (*this)("bidi");
    const std::string hAnsiTheme = (*this)("hAnsiTheme");
    const std::string cstheme = (*this)("cstheme");
    const std::string hint = (*this)("hint");
    const std::string cs = (*this)("cs");
    const std::string b = (*this)("b"), bCs = (*this)("bCs");
    const std::string i = (*this)("i"), iCs = (*this)("iCs");
    const std::string sz = (*this)("sz"), szCs = (*this)("szCs");
    const std::string lang = (*this)("lang");
};

// The styles part: what a run inherits from its character and paragraph styles.
class Styles {
public:
    Styles() = default;
    // Indexes the w:style elements by styleId; if several paragraph styles are marked default, the
    // last one wins.
    Styles(XmlPart& part, const Names& w) {
        const std::string style_element = w("style");
        for (pugi::xml_node s : part.root().children(style_element.c_str())) {
            std::string id = s.attribute(w("styleId").c_str()).value();
            by_id_[id] = s;
            if (std::string_view(s.attribute(w("type").c_str()).value()) == "paragraph" && is_true_default(s, w)) {
                default_paragraph_ = id;
            }
        }
        // A missing element anywhere along this path yields a null node, so defaults_ is null when
        // the styles give no run defaults.
        defaults_ = part.root().child(w("docDefaults").c_str()).child(w("rPrDefault").c_str()).child(w.rPr.c_str());
    }
    // The run-property elements of a style and the styles it is based on.
    void add_chain(std::string id, const Names& w, std::vector<pugi::xml_node>& out) const {
        // At most 32 basedOn steps, so a cycle of styles still ends; an unknown id or an empty
        // basedOn stops the chain.
        for (int depth = 0; depth < 32 && !id.empty(); ++depth) {
            auto it = by_id_.find(id);
            if (it == by_id_.end()) return;
            if (pugi::xml_node r = it->second.child(w.rPr.c_str())) out.push_back(r);
            id = it->second.child(w("basedOn").c_str()).attribute(w.val.c_str()).value();
        }
    }
    const std::string& default_paragraph() const { return default_paragraph_; }
    pugi::xml_node defaults() const { return defaults_; }

private:
    static bool is_true_default(pugi::xml_node s, const Names& w) {
        std::string_view d = s.attribute(w("default").c_str()).value();
        return d == "1" || d == "true" || d == "on";
    }
    std::map<std::string, pugi::xml_node, std::less<>> by_id_;
    std::string default_paragraph_;
    pugi::xml_node defaults_;
};

enum class SlotKind { Text, Deleted, Symbol };

// node is the w:t, w:delText or w:sym element and run is its w:r; a default SlotRef with null
// nodes stands for an element that breaks the text.
struct SlotRef {
    pugi::xml_node node;
    pugi::xml_node run;
    SlotKind kind;
};

class DocxConverter {
public:
    DocxConverter(const DocumentOptions& options, DocumentReport& report)
        : options_(options), report_(report), converter_(options.source, options.target, options.style),
          font_(options.target_font()) {
        converter_.set_piece_form(PieceForm::Utf8);  // the part is UTF-8: converted bytes go in as they come
    }

    void load_styles(XmlPart& part) {
        Names w(part.prefix_of({W_NS, W_NS_STRICT}, "w"));
        styles_ = Styles(part, w);
    }

    // True when the part changed.
    bool convert_part(XmlPart& part) {
        Names w(part.prefix_of({W_NS, W_NS_STRICT}, "w"));
        // names_ points at this local and is reset before the return, so no reader keeps it after
        // the part is done.
        names_ = &w;
        std::vector<pugi::xml_node> paragraphs;
        collect(part.root(), w("p"), paragraphs);
        bool changed = false;
        // convert_paragraph comes first in the ||, so every paragraph is still converted after an
        // earlier one has changed.
        for (pugi::xml_node p : paragraphs) changed = convert_paragraph(p) || changed;
        names_ = nullptr;
        return changed;
    }

    const Diagnostics& diagnostics() const { return converter_.diagnostics(); }

private:
    static void collect(pugi::xml_node from, const std::string& name, std::vector<pugi::xml_node>& out) {
        // The elements in document order, by the tree's own links (nesting
        // is unbounded, so no recursion); text nodes are passed over.
        auto next_element = [](pugi::xml_node n) {
            while (n && n.type() != pugi::node_element) n = n.next_sibling();
            return n;
        };
        pugi::xml_node n = from;
        while (n) {
            // A paragraph nested inside another paragraph's subtree is collected as well, after
            // its ancestor.
            if (name == n.name()) out.push_back(n);
            if (pugi::xml_node child = next_element(n.first_child())) {
                n = child;
                continue;
            }
            while (n != from && !next_element(n.next_sibling())) n = n.parent();
            // Climbing back to from means the whole subtree is done; from's own siblings are never
            // visited.
            if (n == from) break;
            n = next_element(n.next_sibling());
        }
    }

    // Documents use a handful of fonts in thousands of runs.
    std::optional<FormatCode> font_format(const std::string& font) {
        auto it = font_formats_.find(font);
        // nullopt results are cached too, so a font that no rule knows is also looked up only
        // once.
        if (it == font_formats_.end()) it = font_formats_.emplace(font, options_.fonts.format_of(font)).first;
        return it->second;
    }

    // The properties a run takes, nearest first.
    std::vector<pugi::xml_node> property_chain(pugi::xml_node run, pugi::xml_node paragraph) const {
        const Names& w = *names_;
        std::vector<pugi::xml_node> chain;
        // rpr may be null; a child of a null node is null too, so the style id is then empty and
        // adds nothing.
        pugi::xml_node rpr = run.child(w.rPr.c_str());
        if (rpr) chain.push_back(rpr);
        styles_.add_chain(rpr.child(w.rStyle.c_str()).attribute(w.val.c_str()).value(), w, chain);
        std::string pstyle = paragraph.child(w.pPr.c_str()).child(w.pStyle.c_str()).attribute(w.val.c_str()).value();
        // A paragraph without a pStyle takes the default paragraph style.
        styles_.add_chain(pstyle.empty() ? styles_.default_paragraph() : pstyle, w, chain);
        if (styles_.defaults()) chain.push_back(styles_.defaults());
        return chain;
    }

    // The font of a run's 8-bit text: its ASCII font, as the nearest
    // properties give it.  A theme font is no legacy font.
    std::string font_of(const std::vector<pugi::xml_node>& chain) const {
        const Names& w = *names_;
        for (pugi::xml_node rpr : chain) {
            pugi::xml_node fonts = rpr.child(w.rFonts.c_str());
            if (!fonts) continue;
            // A theme font ends the search with an empty name, even when a farther style names a
            // font; ascii is preferred over hAnsi.
            if (fonts.attribute(w.asciiTheme.c_str())) return {};
            if (pugi::xml_attribute a = fonts.attribute(w.ascii.c_str())) return a.value();
            if (pugi::xml_attribute a = fonts.attribute(w.hAnsi.c_str())) return a.value();
        }
        return {};
    }

    // font_of(property_chain(run, paragraph)), without the chain when the
    // run's own properties name the font, as they mostly do.
    std::string run_font(pugi::xml_node run, pugi::xml_node paragraph) const {
        const Names& w = *names_;
        pugi::xml_node fonts = run.child(w.rPr.c_str()).child(w.rFonts.c_str());
        if (fonts) {
            if (fonts.attribute(w.asciiTheme.c_str())) return {};
            if (pugi::xml_attribute a = fonts.attribute(w.ascii.c_str())) return a.value();
            if (pugi::xml_attribute a = fonts.attribute(w.hAnsi.c_str())) return a.value();
        }
        return font_of(property_chain(run, paragraph));
    }

    // The nearest properties' element of this qualified name.
    static pugi::xml_node nearest(const std::vector<pugi::xml_node>& chain, const std::string& name) {
        for (pugi::xml_node rpr : chain) {
            if (pugi::xml_node n = rpr.child(name.c_str())) return n;
        }
        return {};
    }

    void walk(pugi::xml_node container, pugi::xml_node paragraph, std::vector<TextSlot>& slots,
              std::vector<SlotRef>& refs) {
        const Names& w = *names_;
        for (pugi::xml_node child : container.children()) {
            if (child.type() != pugi::node_element) continue;
            std::string_view local = w.local(child);
            if (local == "r") {
                walk_run(child, paragraph, slots, refs);
            } else if (one_of(local, ZERO_WIDTH)) {
                continue;
            } else if (one_of(local, RUN_CONTAINERS)) {
                walk(child, paragraph, slots, refs);
            } else {
                // Any other element is treated as breaking the text: it gets an empty slot flagged
                // as such and a null SlotRef, so slots and refs stay index-aligned.
                slots.push_back({{}, false, true, 0});
                refs.push_back({});
            }
        }
    }

    void walk_run(pugi::xml_node run, pugi::xml_node paragraph, std::vector<TextSlot>& slots, std::vector<SlotRef>& refs) {
        const Names& w = *names_;
        // The outer optional says whether the lookup has been done; the inner one is the font's
        // format, nullopt for a font no rule knows.
        std::optional<std::optional<FormatCode>> format;  // the run's font's, looked up once
        std::string font;
        auto run_is_source = [&](std::u32string_view text) {
            // When fonts do not matter, every run is source and its font is never resolved.
            if (!options_.needs_fonts()) return true;
            if (!format) {
                font = run_font(run, paragraph);
                format = font_format(font);
            }
            return options_.is_source_run(font, *format, text);
        };
        for (pugi::xml_node child : run.children()) {
            if (child.type() != pugi::node_element) continue;
            std::string_view local = w.local(child);
            // Deleted text is converted like visible text; its Deleted ref makes a rebuilt run
            // write it back as delText.
            if (local == "t" || local == "delText") {
                bool deleted = local == "delText";
                std::u32string text = utf8_to_chars(child.text().get());
                bool source = run_is_source(text);
                slots.push_back({std::move(text), source, false, deleted ? 1 : 0});
                refs.push_back({child, run, deleted ? SlotKind::Deleted : SlotKind::Text});
            } else if (local == "sym") {
                std::string_view hex = child.attribute(w.char_.c_str()).value();
                // char is read as hex; an absent or unparsable value gives 0.
                char32_t c = static_cast<char32_t>(std::strtoul(std::string(hex).c_str(), nullptr, 16));
                // A symbol character is its byte in the symbol font's range.
                if (c < 0x100 && c >= 0x20) c += 0xF000;
                std::string_view sym_font = child.attribute(w.font.c_str()).value();
                // A symbol's format comes from its own font attribute, not from the run's font.
                bool in_source = !options_.needs_fonts() ||
                                 options_.is_source_run(sym_font, font_format(std::string(sym_font)), std::u32string_view(&c, 1));
                slots.push_back({std::u32string(1, c), in_source, false, 0});
                refs.push_back({child, run, SlotKind::Symbol});
            } else if (one_of(local, ZERO_WIDTH)) {
                continue;
            } else {
                slots.push_back({{}, false, true, 0});
                refs.push_back({});
            }
        }
    }

    bool convert_paragraph(pugi::xml_node p) {
        std::vector<TextSlot> slots;
        std::vector<SlotRef> refs;
        walk(p, p, slots, refs);
        std::vector<std::optional<RunPieces>> pieces = convert_slots(slots, converter_);
        // Rebuild each run that holds a changed slot, in order.
        std::vector<pugi::xml_node> runs;
        std::unordered_map<pugi::xml_node_struct*, std::size_t> changed;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!pieces[i]) continue;
            // Keyed by the node's internal pointer, because xml_node has no hash; maps each
            // changed w:t, w:delText or w:sym to its slot.
            changed[refs[i].node.internal_object()] = i;
            // One run's slots are consecutive, so comparing with the last run listed is enough to
            // list each run once.
            if (runs.empty() || runs.back() != refs[i].run) runs.push_back(refs[i].run);
        }
        for (pugi::xml_node run : runs) rebuild_run(run, p, refs, pieces, changed);
        return !runs.empty();
    }

    struct Item {
        bool converted = false;
        pugi::xml_node node;    // an element kept as it is
        std::string text;       // or text (UTF-8) for a new w:t / w:delText
        bool deleted = false;
    };

    void rebuild_run(pugi::xml_node run, pugi::xml_node paragraph, const std::vector<SlotRef>& refs,
                     std::vector<std::optional<RunPieces>>& pieces,
                     const std::unordered_map<pugi::xml_node_struct*, std::size_t>& changed) {
        const Names& w = *names_;
        if (convert_in_place(run, paragraph, refs, pieces, changed)) return;
        std::vector<Item> items;
        for (pugi::xml_node child : run.children()) {
            // The old rPr is not an item; each new run copies it below.
            if (w.local(child) == "rPr") continue;
            auto it = changed.find(child.internal_object());
            if (it == changed.end()) {
                items.push_back({false, child, {}, false});
                continue;
            }
            const SlotRef& ref = refs[it->second];
            for (Piece& piece : *pieces[it->second]) {
                // An unconverted piece of a symbol keeps the original w:sym element, while any
                // other piece becomes text.
                if (!piece.converted && ref.kind == SlotKind::Symbol) {
                    items.push_back({false, child, {}, false});  // the symbol, as it was
                } else {
                    items.push_back({piece.converted, {}, std::move(piece.utf8), ref.kind == SlotKind::Deleted});
                }
            }
        }
        // The chain is read before the old run is removed, while its properties and styles can
        // still be reached.
        std::vector<pugi::xml_node> chain = property_chain(run, paragraph);
        pugi::xml_node parent = run.parent();
        for (std::size_t i = 0; i < items.size();) {
            std::size_t end = i;
            bool converted = items[i].converted;
            bool has_content = false;
            // Consecutive items with the same converted flag form one new run; for example
            // converted, converted, kept, converted give three runs.
            while (end < items.size() && items[end].converted == converted) {
                has_content = has_content || items[end].node || !items[end].text.empty();
                ++end;
            }
            // A group that holds only empty text makes no run.
            if (has_content) {
                // Each new run goes before the old one, so the groups keep their order; the old
                // run is removed once all of them are made.
                pugi::xml_node r = parent.insert_child_before(run.name(), run);
                for (pugi::xml_attribute a : run.attributes()) r.append_attribute(a.name()) = a.value();
                pugi::xml_node rpr = run.child(w.rPr.c_str());
                if (rpr) rpr = r.append_copy(rpr);
                // Only converted groups take the target font and properties; kept groups carry the
                // old rPr unchanged.
                if (converted) set_target_properties(r, rpr, chain);
                for (std::size_t k = i; k < end; ++k) {
                    if (items[k].node) {
                        r.append_copy(items[k].node);
                    } else if (!items[k].text.empty()) {
                        pugi::xml_node t = r.append_child(w(items[k].deleted ? "delText" : "t").c_str());
                        // Without xml:space="preserve", leading and trailing spaces of the text
                        // could be dropped.
                        t.append_attribute("xml:space") = "preserve";
                        t.text().set(items[k].text.c_str());
                    }
                }
            }
            i = end;
        }
        parent.remove_child(run);
        // Counted once per original run, however many runs it is split into.
        ++report_.runs_changed;
    }

    // A run whose every text converted whole keeps its element: its text
    // and properties change where they are, which gives what rebuilding
    // it would, without copying it.
    bool convert_in_place(pugi::xml_node run, pugi::xml_node paragraph, const std::vector<SlotRef>& refs,
                          std::vector<std::optional<RunPieces>>& pieces,
                          const std::unordered_map<pugi::xml_node_struct*, std::size_t>& changed) {
        const Names& w = *names_;
        bool any = false;
        for (pugi::xml_node child : run.children()) {
            if (w.local(child) == "rPr") continue;
            auto it = changed.find(child.internal_object());
            // Any child other than rPr that did not change, and any symbol, needs a rebuild.
            if (it == changed.end() || refs[it->second].kind == SlotKind::Symbol) return false;
            const RunPieces& p = *pieces[it->second];
            // So does a slot that is split into pieces, left unconverted or converted to nothing.
            if (p.size() != 1 || !p[0].converted || p[0].utf8.empty()) return false;
            any = true;
        }
        if (!any) return false;
        std::vector<pugi::xml_node> chain = property_chain(run, paragraph);
        set_target_properties(run, run.child(w.rPr.c_str()), chain);
        for (pugi::xml_node child : run.children()) {
            auto it = changed.find(child.internal_object());
            if (it == changed.end()) continue;
            pugi::xml_node t = child;
            while (pugi::xml_attribute a = t.first_attribute()) t.remove_attribute(a);
            t.append_attribute("xml:space") = "preserve";
            while (pugi::xml_node c = t.first_child()) t.remove_child(c);
            t.text().set((*pieces[it->second])[0].utf8.c_str());
        }
        ++report_.runs_changed;
        return true;
    }

    // Inserts a run property (by qualified name) in its place in the schema's order.
    pugi::xml_node ensure_property(pugi::xml_node rpr, const std::string& name) {
        if (pugi::xml_node n = rpr.child(name.c_str())) return n;
        const Names& w = *names_;
        std::size_t mine = rpr_rank(w.local_of(name));
        for (pugi::xml_node c : rpr.children()) {
            // The new element goes before the first element that ranks after it; for example, sz
            // added to an rPr holding b and lang goes between them. Unknown elements rank 40, so a
            // known property goes before them.
            if (c.type() == pugi::node_element && rpr_rank(w.local(c)) > mine) return rpr.insert_child_before(name.c_str(), c);
        }
        return rpr.append_child(name.c_str());
    }

    void set_target_properties(pugi::xml_node run, pugi::xml_node rpr, const std::vector<pugi::xml_node>& chain) {
        const Names& w = *names_;
        // prepend_child puts the new rPr first in the run.
        if (!rpr) rpr = run.prepend_child(w.rPr.c_str());
        pugi::xml_node fonts = ensure_property(rpr, w.rFonts);
        // In one pass over the attributes: the first of each theme
        // attribute goes, and the first of each font attribute is found.
        const std::array<const std::string*, 4> themes = {&w.asciiTheme, &w.hAnsiTheme, &w.cstheme, &w.hint};
        const std::array<const std::string*, 3> which = {&w.ascii, &w.hAnsi, &w.cs};
        std::array<bool, 4> removed{};
        std::array<pugi::xml_attribute, 3> found;
        for (pugi::xml_attribute a = fonts.first_attribute(), next; a; a = next) {
            next = a.next_attribute();
            const std::string_view name = a.name();
            bool gone = false;
            // Removing asciiTheme also matters to font_of, which treats a theme attribute as
            // naming no font.
            for (std::size_t t = 0; t < themes.size() && !gone; ++t) {
                if (!removed[t] && name == *themes[t]) {
                    fonts.remove_attribute(a);
                    removed[t] = gone = true;
                }
            }
            for (std::size_t k = 0; k < which.size() && !gone; ++k) {
                if (!found[k] && name == *which[k]) {
                    found[k] = a;
                    break;
                }
            }
        }
        // ascii, hAnsi and cs all name the target font, and any that is missing is added.
        for (std::size_t k = 0; k < which.size(); ++k) {
            if (!found[k]) found[k] = fonts.append_attribute(which[k]->c_str());
            found[k] = font_.c_str();
        }
        // Word and LibreOffice draw Tamil with the complex-script font,
        // bold, italic and size; 8-bit text with the others.
        const bool unicode = options_.target == FMT_UNICODE;
        // For a Unicode target, b, i and sz are copied into their complex-script twins; for an
        // 8-bit target, the twins are copied into the plain ones, as the nearest properties give
        // them. For example, if the run's style sets sz 24 and nothing sets szCs, szCs 24 is
        // written to the run.
        for (auto [latin, complex] : {std::pair{&w.b, &w.bCs}, {&w.i, &w.iCs}, {&w.sz, &w.szCs}}) {
            const std::string& from = unicode ? *latin : *complex;
            const std::string& to = unicode ? *complex : *latin;
            pugi::xml_node have = nearest(chain, from);
            pugi::xml_node now = nearest(chain, to);
            bool differs = static_cast<bool>(have) != static_cast<bool>(now) ||
                           (have && std::string_view(have.attribute(w.val.c_str()).value()) !=
                                        now.attribute(w.val.c_str()).value());
            // Nothing is written when the property to copy is absent or both already agree.
            if (!have || !differs) continue;
            pugi::xml_node set = ensure_property(rpr, to);
            // A property with no val, such as a bare b, is copied as a bare element.
            set.remove_attribute(w.val.c_str());
            if (pugi::xml_attribute v = have.attribute(w.val.c_str())) set.append_attribute(w.val.c_str()) = v.value();
        }
        if (unicode) {
            pugi::xml_node lang = ensure_property(rpr, w.lang);
            pugi::xml_attribute bidi = lang.attribute(w.bidi.c_str());
            if (!bidi) bidi = lang.append_attribute(w.bidi.c_str());
            // For Unicode output, the bidi language of the run is set to Tamil.
            bidi = "ta-IN";
        } else if (pugi::xml_node cs = rpr.child(w.cs.c_str())) {
            rpr.remove_child(cs);  // 8-bit font text is no complex script
        }
    }

    const DocumentOptions& options_;
    DocumentReport& report_;
    RunConverter converter_;
    std::string font_;
    Styles styles_;
    const Names* names_ = nullptr;
    std::unordered_map<std::string, std::optional<FormatCode>> font_formats_;
};

}  // namespace

std::string convert_docx(std::string_view bytes, const DocumentOptions& options, DocumentReport& report) {
    ZipPackage package(bytes);
    if (!package.find("word/document.xml")) throw DocumentError("not a Word document (no word/document.xml)");
    DocxConverter converter(options, report);
    // The part is kept alive in styles because Styles holds node handles into it.
    std::optional<XmlPart> styles;
    if (std::optional<std::size_t> s = package.find("word/styles.xml")) {
        styles.emplace(package.read(*s), "word/styles.xml");
        converter.load_styles(*styles);
    }
    std::map<std::size_t, std::string> replaced;
    // Parts are converted in entry order; only parts that changed are saved, keyed by their entry
    // index.
    for (std::size_t i = 0; i < package.entries().size(); ++i) {
        const std::string& name = package.entries()[i].name;
        if (!is_text_part(name)) continue;
        XmlPart part(package.read(i), name);
        if (converter.convert_part(part)) replaced[i] = part.save();
    }
    report.diagnostics = converter.diagnostics();
    // A survey-only pass produces no package; only the report and the survey matter.
    if (options.survey_only) return {};
    return package.write(std::move(replaced));
}

}  // namespace kaviron
