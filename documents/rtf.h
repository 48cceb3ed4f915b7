#pragma once
// RTF documents.  The tokens of the file (rtf_tokens.h) are followed with
// the state each group carries (font, \uc count, bold, italic); the text of
// the body, headers, footers, footnotes and field results is read as runs
// of one font between formatting changes, in all its forms (plain bytes,
// \'hh, \uN with its \ucN fallback, the named quotes and dashes).  Converted
// text goes back in place as a group that sets a new font-table entry for
// the target font: \uN characters for Unicode, \'hh bytes for 8-bit
// targets.  Every other byte of the file stays as it was.
#include <string>
#include <string_view>

#include "documents/document_options.h"

namespace kaviron {

// Throws DocumentError.
std::string convert_rtf(std::string_view bytes, const DocumentOptions& options, DocumentReport& report);

}  // namespace kaviron
