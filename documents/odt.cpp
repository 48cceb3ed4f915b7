/*
 * Converts the text of an OpenDocument package. Packages whose manifest holds encryption data are
 * refused. styles.xml's font faces and common styles are read first, then content.xml and after it
 * styles.xml are converted part by part. Within a part, each paragraph is walked into slots, one
 * per text node plus breaks, each with the span elements around it; a node's font comes from the
 * nearest style in its chain of span, paragraph and default styles. Converted nodes become plain
 * text and text:span elements under a new automatic style naming the target font, and only parts
 * that changed are written back.
 */
#include "documents/odt.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>

#include "documents/document_error.h"
#include "documents/run_text.h"
#include "documents/text_slots.h"
#include "documents/xml_part.h"
#include "documents/zip_package.h"

namespace kaviron {
namespace {

// Elements are matched by the prefix each part binds to these namespaces, not by a fixed prefix.
constexpr std::string_view OFFICE_NS = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view STYLE_NS = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view TEXT_NS = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view FO_NS = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
constexpr std::string_view SVG_NS = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";

// Elements inside a paragraph that hold text without breaking it.
constexpr std::array<std::string_view, 4> TEXT_CONTAINERS = {"span", "a", "meta", "ruby-base"};
// Marks that take no room in the text.
constexpr std::array<std::string_view, 12> ZERO_WIDTH = {
    "bookmark", "bookmark-start", "bookmark-end", "soft-page-break", "reference-mark", "reference-mark-start",
    "reference-mark-end", "change", "change-start", "change-end", "toc-mark", "alphabetical-index-mark",
};

// A linear search, since the lists are short.
template <std::size_t N>
bool one_of(std::string_view s, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The qualified names of one part.
struct Names {
    // Each prefix is the one the part binds to the namespace, with the usual prefix passed as the
    // fallback.
    std::string office, style, text, fo, svg;
    explicit Names(const XmlPart& p)
        : office(p.prefix_of({OFFICE_NS}, "office")), style(p.prefix_of({STYLE_NS}, "style")),
          text(p.prefix_of({TEXT_NS}, "text")), fo(p.prefix_of({FO_NS}, "fo")), svg(p.prefix_of({SVG_NS}, "svg")) {}
    // The names every text node asks for, made once.
    const std::string text_properties = q(style, "text-properties");
    // These are initialized after the prefixes because they are declared after them; moved above,
    // they would be built from empty prefixes.
    const std::string parent_style_name = q(style, "parent-style-name");
    const std::string style_name = q(text, "style-name");
    const std::string font_name = q(style, "font-name");
    const std::string font_family = q(fo, "font-family");
    const std::string span = q(text, "span");
    // For example, "style" and "font-name" give "style:font-name".
    static std::string q(const std::string& prefix, std::string_view local) { return prefix + ":" + std::string(local); }
    // Gives the local name of n only when it is in `prefix`: with prefix "text", "text:span" gives
    // "span", while "textx:span" and a bare "text:" give empty.
    std::string_view local(pugi::xml_node n, const std::string& prefix) const {
        std::string_view name = n.name();
        if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != ':') {
            return {};
        }
        return name.substr(prefix.size() + 1);
    }
};

// Drops every quote, then keeps only the first family: "'Foo Bar', serif" gives "Foo Bar".
std::string unquoted(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != '\'' && c != '"') out.push_back(c);
    }
    std::size_t comma = out.find(',');
    if (comma != std::string::npos) out.resize(comma);
    return out;
}

// Text properties looked up through a chain of styles, nearest first.
struct StyleChain {
    std::vector<pugi::xml_node> properties;  // style:text-properties elements
    // The first properties element, nearest style first, that has the attribute decides; nullptr
    // when none has it.
    const char* get(const std::string& attribute) const {
        for (pugi::xml_node p : properties) {
            if (pugi::xml_attribute a = p.attribute(attribute.c_str())) return a.value();
        }
        return nullptr;
    }
};

// Keeps state across parts: faces_ and the common and default styles from load_common last for the
// whole document, while everything else is reset by each convert_part.
class OdtConverter {
public:
    OdtConverter(const DocumentOptions& options, DocumentReport& report)
        : options_(options), report_(report), converter_(options.source, options.target, options.style),
          font_(options.target_font()) {
        converter_.set_piece_form(PieceForm::Utf8);  // the part is UTF-8: converted bytes go in as they come
    }

    // Styles and font faces of styles.xml, which content.xml also refers to.
    void load_common(XmlPart& styles) {
        // styles.xml's own prefixes are kept in common_names_ for reading default styles while
        // other parts convert.
        Names n(styles);
        read_faces(styles, n);
        pugi::xml_node common = styles.root().child(Names::q(n.office, "styles").c_str());
        for (pugi::xml_node s : common.children()) {
            std::string_view local = n.local(s, n.style);
            if (local == "style") {
                // Keyed by family and name, the same way find_style looks them up.
                common_[key(s, n)] = s;
            } else if (local == "default-style") {
                // Default styles are keyed by family alone; chain_of uses the paragraph one.
                defaults_[s.attribute(Names::q(n.style, "family").c_str()).value()] = s;
            }
        }
        common_names_ = std::make_unique<Names>(n);
    }

    // names_ and part_ point to this part only while it converts; the methods that read them run
    // only inside this call.
    bool convert_part(XmlPart& part) {
        Names n(part);
        names_ = &n;
        part_ = &part;
        // Automatic styles belong to one part, so the previous part's are dropped; faces_ is not
        // cleared and gathers the faces of every part read.
        automatic_.clear();
        read_faces(part, n);
        pugi::xml_node autos = part.root().child(Names::q(n.office, "automatic-styles").c_str());
        const std::string style_element = Names::q(n.style, "style");
        for (pugi::xml_node s : autos.children(style_element.c_str())) automatic_[key(s, n)] = s;
        new_styles_.clear();
        style_of_chain_.clear();

        std::vector<pugi::xml_node> paragraphs;
        // Every paragraph is found before anything changes, since conversion inserts and removes
        // nodes.
        collect_paragraphs(part.root(), paragraphs);
        bool changed = false;
        // The call comes first so that no paragraph is skipped once an earlier one has changed.
        for (pugi::xml_node p : paragraphs) changed = convert_paragraph(p) || changed;
        names_ = nullptr;
        part_ = nullptr;
        return changed;
    }

    const Diagnostics& diagnostics() const { return converter_.diagnostics(); }

private:
    // Family and name are joined by a newline, so a paragraph style "P1" and a text style "P1"
    // stay apart.
    static std::string key(pugi::xml_node s, const Names& n) {
        return std::string(s.attribute(Names::q(n.style, "family").c_str()).value()) + "\n" +
               s.attribute(Names::q(n.style, "name").c_str()).value();
    }

    // Maps each face name to its first family, unquoted; a later part's face with the same name
    // replaces the earlier one.
    void read_faces(XmlPart& part, const Names& n) {
        pugi::xml_node decls = part.root().child(Names::q(n.office, "font-face-decls").c_str());
        const std::string face_element = Names::q(n.style, "font-face");
        for (pugi::xml_node f : decls.children(face_element.c_str())) {
            faces_[f.attribute(Names::q(n.style, "name").c_str()).value()] =
                unquoted(f.attribute(Names::q(n.svg, "font-family").c_str()).value());
        }
    }

    // Pre-order, in document order. A paragraph inside some element within another paragraph is
    // collected too and converted on its own, and the outer paragraph's walk sees that element as
    // a break.
    void collect_paragraphs(pugi::xml_node from, std::vector<pugi::xml_node>& out) const {
        const std::string p = Names::q(names_->text, "p"), h = Names::q(names_->text, "h");
        std::vector<pugi::xml_node> stack{from};
        while (!stack.empty()) {
            pugi::xml_node node = stack.back();
            stack.pop_back();
            if (node.type() != pugi::node_element) continue;
            if (p == node.name() || h == node.name()) out.push_back(node);
            for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
        }
    }

    // A style by family and name: this part's automatic styles first, then the common ones.
    pugi::xml_node find_style(std::string_view family, std::string_view name, bool automatic_too) const {
        // With automatic_too false, only the common styles are searched.
        std::string k = std::string(family) + "\n" + std::string(name);
        if (automatic_too) {
            if (auto it = automatic_.find(k); it != automatic_.end()) return it->second;
        }
        if (auto it = common_.find(k); it != common_.end()) return it->second;
        return {};
    }

    // Appends the text-properties of a style, then of each parent, at most 32 deep so that a cycle
    // of parents ends; a style without text-properties adds nothing, but its parent is still
    // followed.
    void add_style_chain(std::string_view family, std::string name, StyleChain& chain) const {
        const Names& n = *names_;
        bool automatic_too = true;
        for (int depth = 0; depth < 32 && !name.empty(); ++depth) {
            pugi::xml_node s = find_style(family, name, automatic_too);
            if (!s) break;
            automatic_too = false;  // parents are common styles
            if (pugi::xml_node p = s.child(n.text_properties.c_str())) chain.properties.push_back(p);
            name = s.attribute(n.parent_style_name.c_str()).value();
        }
    }

    // What a text node inside `paragraph`, with `spans` around it (innermost
    // first), takes its text properties from.
    StyleChain chain_of(const std::vector<pugi::xml_node>& spans, pugi::xml_node paragraph) const {
        const Names& n = *names_;
        StyleChain chain;
        const std::string& style_name = n.style_name;
        // Spans come innermost first, so the nearest style comes before the outer ones.
        for (pugi::xml_node s : spans) add_style_chain("text", s.attribute(style_name.c_str()).value(), chain);
        add_style_chain("paragraph", paragraph.attribute(style_name.c_str()).value(), chain);
        if (auto it = defaults_.find("paragraph"); it != defaults_.end()) {
            // The default style comes from styles.xml, whose prefixes may differ from this part's.
            const Names& c = common_names_ ? *common_names_ : n;
            if (pugi::xml_node p = it->second.child(c.text_properties.c_str())) {
                chain.properties.push_back(p);
            }
        }
        return chain;
    }

    std::string font_of(const StyleChain& chain) const {
        const Names& n = *names_;
        // The nearest style that names a font decides, by face or by family.
        const std::string &face_attr = n.font_name, &family_attr = n.font_family;
        // Within one properties element, style:font-name is tried before fo:font-family. A face
        // missing from faces_ is taken as the family name itself, and an empty result means no
        // font is named.
        for (pugi::xml_node p : chain.properties) {
            if (pugi::xml_attribute a = p.attribute(face_attr.c_str())) {
                auto it = faces_.find(a.value());
                return it != faces_.end() ? it->second : std::string(a.value());
            }
            if (pugi::xml_attribute a = p.attribute(family_attr.c_str())) return unquoted(a.value());
        }
        return {};
    }

    // Kept index for index with the slots; a break's ref is empty.
    struct SlotRef {
        pugi::xml_node node;  // a text node
        std::vector<pugi::xml_node> spans;
        StyleChain chain;     // what it takes its properties from...
        bool has_chain = false;  // ...once looked up
    };

    // Recurses into spans and the other containers, putting each at the front of spans so the list
    // stays innermost first and removing it afterwards; zero-width marks are skipped, and any
    // other element becomes a break.
    void walk(pugi::xml_node container, pugi::xml_node paragraph, std::vector<pugi::xml_node>& spans,
              std::vector<TextSlot>& slots, std::vector<SlotRef>& refs) {
        const Names& n = *names_;
        for (pugi::xml_node child : container.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                std::u32string text = utf8_to_chars(child.value());
                SlotRef ref{child, spans, {}, false};
                // When fonts need no checking, every text node is a source run, and its chain is
                // looked up only if it converts.
                bool source = !options_.needs_fonts();
                if (!source) {
                    ref.chain = chain_of(spans, paragraph);
                    ref.has_chain = true;
                    source = options_.is_source_run(std::string_view(font_of(ref.chain)), text);
                }
                slots.push_back({std::move(text), source, false, 0});
                refs.push_back(std::move(ref));
                continue;
            }
            if (child.type() != pugi::node_element) continue;
            std::string_view local = n.local(child, n.text);
            if (one_of(local, TEXT_CONTAINERS)) {
                spans.insert(spans.begin(), child);
                walk(child, paragraph, spans, slots, refs);
                spans.erase(spans.begin());
            } else if (one_of(local, ZERO_WIDTH)) {
                continue;
            } else {
                slots.push_back({{}, false, true, 0});
                refs.push_back({});
            }
        }
    }

    // Slots are gathered for one paragraph and converted together; refs stays index for index with
    // them.
    bool convert_paragraph(pugi::xml_node p) {
        std::vector<TextSlot> slots;
        std::vector<SlotRef> refs;
        std::vector<pugi::xml_node> spans;
        walk(p, p, spans, slots, refs);
        std::vector<std::optional<RunPieces>> pieces = convert_slots(slots, converter_);
        bool changed = false;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!pieces[i]) continue;
            replace_text(refs[i], p, *pieces[i]);
            changed = true;
        }
        return changed;
    }

    // New nodes go before the old text node in piece order, so the text keeps its order, and then
    // the old node is removed. Unconverted pieces stay plain text in the same parent, and each
    // converted piece gets its own span.
    void replace_text(const SlotRef& ref, pugi::xml_node paragraph, const RunPieces& pieces) {
        const Names& n = *names_;
        pugi::xml_node parent = ref.node.parent();
        std::string style;  // made once per text node, when a piece converts
        for (const Piece& piece : pieces) {
            if (piece.utf8.empty()) continue;
            pugi::xml_node into = parent;
            if (piece.converted) {
                // The chain is looked up here when the walk did not need it.
                if (style.empty()) style = target_style(ref.has_chain ? ref.chain : chain_of(ref.spans, paragraph));
                into = parent.insert_child_before(n.span.c_str(), ref.node);
                into.append_attribute(n.style_name.c_str()) = style.c_str();
                into.append_child(pugi::node_pcdata).set_value(piece.utf8.c_str());
            } else {
                parent.insert_child_before(pugi::node_pcdata, ref.node).set_value(piece.utf8.c_str());
            }
        }
        parent.remove_child(ref.node);
        ++report_.runs_changed;
    }

    // The font face of the target font in this part, declared when missing.
    std::string target_face() {
        const Names& n = *names_;
        pugi::xml_node root = part_->root();
        std::string decls_name = Names::q(n.office, "font-face-decls");
        pugi::xml_node decls = root.child(decls_name.c_str());
        if (!decls) {
            // Font faces come first, after the scripts.
            pugi::xml_node scripts = root.child(Names::q(n.office, "scripts").c_str());
            decls = scripts ? root.insert_child_after(decls_name.c_str(), scripts) : root.prepend_child(decls_name.c_str());
        }
        const std::string name_attr = Names::q(n.style, "name");
        const std::string face_element = Names::q(n.style, "font-face");
        for (pugi::xml_node f : decls.children(face_element.c_str())) {
            // A face already named for the target font is reused.
            if (font_ == f.attribute(name_attr.c_str()).value()) return font_;
        }
        pugi::xml_node f = decls.append_child(Names::q(n.style, "font-face").c_str());
        f.append_attribute(name_attr.c_str()) = font_.c_str();
        // A family with a space is quoted: Foo Bar is written as 'Foo Bar'.
        std::string family = font_.find(' ') != std::string::npos ? "'" + font_ + "'" : font_;
        f.append_attribute(Names::q(n.svg, "font-family").c_str()) = family.c_str();
        // The svg prefix may be undeclared in this part, so it is added to the root when missing.
        ensure_namespace(n.svg, SVG_NS);
        return font_;
    }

    // Declares the prefix only when the root lacks that xmlns attribute; declarations on inner
    // elements are not looked at.
    void ensure_namespace(const std::string& prefix, std::string_view uri) {
        std::string attr = "xmlns:" + prefix;
        pugi::xml_node root = part_->root();
        if (!root.attribute(attr.c_str())) root.append_attribute(attr.c_str()) = std::string(uri).c_str();
    }

    // The automatic text style converted text gets: the target font, and
    // what the text's own weight, posture and size are for the script it
    // is now in.
    std::string target_style(const StyleChain& chain) {
        // Text with the same properties gets the same style: looked up by
        // the properties' elements before anything is built.
        std::vector<const void*> nodes;
        nodes.reserve(chain.properties.size());
        // Keyed by node identity, so the same chain of styles gives the same name without building
        // properties again; the key means something only within one part, and it is cleared for
        // each part.
        for (pugi::xml_node p : chain.properties) nodes.push_back(p.internal_object());
        if (auto it = style_of_chain_.find(nodes); it != style_of_chain_.end()) return it->second;
        std::string name = make_target_style(chain);
        style_of_chain_.emplace(std::move(nodes), name);
        return name;
    }

    std::string make_target_style(const StyleChain& chain) {
        const Names& n = *names_;
        const bool unicode = options_.target == FMT_UNICODE;
        std::vector<std::pair<std::string, std::string>> props;
        std::string face = target_face();
        props.emplace_back(Names::q(n.style, "font-name"), face);
        if (unicode) {
            props.emplace_back(Names::q(n.style, "font-name-complex"), face);
            props.emplace_back(Names::q(n.style, "language-complex"), "ta");
            props.emplace_back(Names::q(n.style, "country-complex"), "IN");
        }
        // Both forms, so a reader that does not merge nested spans sees them too.
        for (auto [western, complex] : {std::pair{"font-weight", "font-weight-complex"},
                                        {"font-style", "font-style-complex"}, {"font-size", "font-size-complex"}}) {
            std::string w = Names::q(n.fo, western), c = Names::q(n.style, complex);
            // With a Unicode target the value is read from the western attribute, otherwise from
            // the complex one, and it is written to both: fo:font-weight="bold" under a Unicode
            // target sets fo:font-weight and style:font-weight-complex both to bold.
            const char* from = chain.get(unicode ? w : c);
            if (from == nullptr) continue;
            props.emplace_back(w, from);
            props.emplace_back(c, from);
        }
        std::string k;
        // The properties written out as text, so chains that differ but give the same properties
        // share one style.
        for (const auto& [a, v] : props) k += a + "=" + v + "\n";
        if (auto it = new_styles_.find(k); it != new_styles_.end()) return it->second;

        pugi::xml_node root = part_->root();
        std::string autos_name = Names::q(n.office, "automatic-styles");
        pugi::xml_node autos = root.child(autos_name.c_str());
        if (!autos) {
            // After the font faces and common styles, before the body or master pages.
            pugi::xml_node before = root.child(Names::q(n.office, "body").c_str());
            if (!before) before = root.child(Names::q(n.office, "master-styles").c_str());
            autos = before ? root.insert_child_before(autos_name.c_str(), before) : root.append_child(autos_name.c_str());
        }
        std::string name;
        // Counts up from one past the number of styles made in this part and skips any name the
        // part already uses.
        for (int i = static_cast<int>(new_styles_.size()) + 1;; ++i) {
            name = "KavironT" + std::to_string(i);
            if (!find_style("text", name, true)) break;
        }
        pugi::xml_node s = autos.append_child(Names::q(n.style, "style").c_str());
        s.append_attribute(Names::q(n.style, "name").c_str()) = name.c_str();
        s.append_attribute(Names::q(n.style, "family").c_str()) = "text";
        pugi::xml_node tp = s.append_child(Names::q(n.style, "text-properties").c_str());
        for (const auto& [a, v] : props) tp.append_attribute(a.c_str()) = v.c_str();
        // The fo prefix is declared when missing, since the properties may use it.
        ensure_namespace(n.fo, FO_NS);
        // Registered so that later name searches in this part see it.
        automatic_[key(s, n)] = s;
        new_styles_[k] = name;
        return name;
    }

    const DocumentOptions& options_;
    DocumentReport& report_;
    RunConverter converter_;
    std::string font_;
    std::map<std::string, std::string, std::less<>> faces_;  // font face name -> family
    // common_ and defaults_ hold nodes of styles.xml, which must stay alive while every part
    // converts.
    std::map<std::string, pugi::xml_node, std::less<>> common_, automatic_, defaults_;
    std::unique_ptr<Names> common_names_;
    std::map<std::string, std::string> new_styles_;  // properties -> style name, per part
    std::map<std::vector<const void*>, std::string> style_of_chain_;  // per part
    // Set only during convert_part.
    const Names* names_ = nullptr;
    XmlPart* part_ = nullptr;
};

}  // namespace

// The refusals come first: a missing mimetype entry, encryption data in the manifest, or a missing
// content.xml each throws before anything converts.
std::string convert_odt(std::string_view bytes, const DocumentOptions& options, DocumentReport& report) {
    ZipPackage package(bytes);
    std::optional<std::size_t> mimetype = package.find("mimetype");
    if (!mimetype) throw DocumentError("not an OpenDocument (no mimetype entry)");
    // Any element whose name ends in "encryption-data", whatever its prefix, marks the package as
    // encrypted.
    if (std::optional<std::size_t> manifest = package.find("META-INF/manifest.xml")) {
        XmlPart m(package.read(*manifest), "META-INF/manifest.xml");
        std::vector<pugi::xml_node> stack{m.root()};
        while (!stack.empty()) {
            pugi::xml_node node = stack.back();
            stack.pop_back();
            std::string_view name = node.name();
            if (name.size() >= 15 && name.substr(name.size() - 15) == "encryption-data") {
                throw DocumentError("the document is encrypted");
            }
            for (pugi::xml_node c : node.children()) stack.push_back(c);
        }
    }
    std::optional<std::size_t> content = package.find("content.xml");
    if (!content) throw DocumentError("not an OpenDocument text (no content.xml)");
    OdtConverter converter(options, report);
    std::map<std::size_t, std::string> replaced;
    // Declared out here so that styles outlives the conversion of content.xml, because common_ and
    // defaults_ point into its tree.
    std::optional<XmlPart> styles;
    std::optional<std::size_t> styles_at = package.find("styles.xml");
    if (styles_at) {
        styles.emplace(package.read(*styles_at), "styles.xml");
        // Common styles must be loaded before any part converts, since style chains and faces look
        // into them.
        converter.load_common(*styles);
    }
    XmlPart body(package.read(*content), "content.xml");
    // content.xml converts before styles.xml, and only changed parts are saved, keyed by their
    // entry index.
    if (converter.convert_part(body)) replaced[*content] = body.save();
    if (styles && converter.convert_part(*styles)) replaced[*styles_at] = styles->save();
    report.diagnostics = converter.diagnostics();
    // A survey stops here, after the diagnostics have been copied.
    if (options.survey_only) return {};
    return package.write(std::move(replaced), mimetype);
}

}  // namespace kaviron
