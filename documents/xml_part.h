#pragma once
// The XML parts of a document, parsed with pugixml and written back.
// Nothing outside the part is ever fetched: a part with a DOCTYPE (where
// entities would be declared) or with a reference to any entity but the
// five predefined ones and numeric character references is refused before
// parsing, so no entity is expanded and no external one resolved.
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace kaviron {

inline constexpr std::size_t MAX_XML_DEPTH = 2000;

class XmlPart {
public:
    // Throws DocumentError naming `name` and the place of the fault.  The
    // part is parsed where it lies, so the bytes are kept, not copied.
    XmlPart(std::string bytes, std::string name);

    pugi::xml_document& doc() { return doc_; }
    pugi::xml_node root() const { return doc_.document_element(); }
    const std::string& name() const { return name_; }

    // The part again, in the encoding it came in.
    std::string save() const;

    // The prefix the root binds to a namespace ("w" for
    // xmlns:w="..."), or `fallback` when the root does not bind it.
    std::string prefix_of(std::initializer_list<std::string_view> uris, std::string_view fallback) const;

private:
    std::string bytes_;  // the text the document's nodes point into
    pugi::xml_document doc_;
    std::string name_;
    pugi::xml_encoding encoding_ = pugi::encoding_utf8;
    bool bom_ = false;
};

// Refuses DOCTYPEs and undefined entity references; throws DocumentError.
void check_xml_safety(std::string_view bytes, std::string_view name);

}  // namespace kaviron
