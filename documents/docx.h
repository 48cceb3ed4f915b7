#pragma once
// Word documents (.docx, Office Open XML).  The text of the main document,
// its headers, footers, footnotes, endnotes and comments is read paragraph
// by paragraph from its runs (w:t, w:sym, w:delText); a run's font comes
// from its own properties, its character style, its paragraph's style and
// the document's defaults.  Converted text goes back into runs that carry
// the target font (w:rFonts ascii, hAnsi and cs) with the rest of their
// formatting; for Unicode targets also the complex-script bold, italic and
// size Word and LibreOffice use for Tamil, and the Tamil language.  Every
// other entry of the package is copied as it was stored.
#include <string>
#include <string_view>

#include "documents/document_options.h"

namespace kaviron {

// Throws DocumentError.
std::string convert_docx(std::string_view bytes, const DocumentOptions& options, DocumentReport& report);

}  // namespace kaviron
