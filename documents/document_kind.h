#pragma once
// What kind of file an input is.  The content decides (a zip holding
// word/document.xml, an OpenDocument text's mimetype entry, "{\rtf", an
// HTML document); a document extension must agree with it.  A .txt file,
// standard input and anything that is no document stay plain text.
#include <optional>
#include <string>
#include <string_view>

namespace kaviron {

enum class DocumentKind { Text, Docx, Odt, Rtf, Html };

// "Word document", "OpenDocument text", ...
std::string_view kind_description(DocumentKind kind);

// The kind a file name's extension names; nullopt for an extension that
// names no kind (or none at all).
std::optional<DocumentKind> kind_from_extension(std::string_view name);

// What the first bytes of a file say, for a quick look before reading a
// file whole: whether it may be a document at all.
bool may_be_document(std::string_view head);

// The kind of a file, from its name and its whole content; throws
// DocumentError when the two disagree or the content is an encrypted or
// damaged document.
DocumentKind document_kind(std::string_view name, std::string_view bytes);

}  // namespace kaviron
