#pragma once
// OpenDocument texts (.odt).  The paragraphs of content.xml (the body,
// footnotes, frames, comments) and of styles.xml (headers and footers) are
// read from their text nodes; a text node's font comes from the spans
// around it, its paragraph's style, their parent styles and the default
// paragraph style, through the font-face declarations.  Converted text is
// wrapped in a span of a new automatic style that sets the target font
// (declared among the font faces), and, for Unicode targets, the complex-
// script font, weight, style, size and the Tamil language LibreOffice uses
// for Tamil.  The package keeps its mimetype entry first and stored, and
// every entry but the changed parts as it was stored.
#include <string>
#include <string_view>

#include "documents/document_options.h"

namespace kaviron {

// Throws DocumentError.
std::string convert_odt(std::string_view bytes, const DocumentOptions& options, DocumentReport& report);

}  // namespace kaviron
