#pragma once
// HTML pages.  gumbo finds the text nodes and, through the page's style
// attributes, <font face> and <style> rules, the font each is in; the page
// itself is then changed in place: only the text that converts and the
// font declarations that name the source font are rewritten, every other
// byte stays as it was.  A Unicode source's converted text is wrapped in a
// span that sets the target font.  Pages in UTF-8 or Windows-1252 (and its
// aliases ISO-8859-1 and ASCII) are read; a legacy page converted to
// Unicode is written, and declared, in UTF-8.
#include <string>
#include <string_view>

#include "documents/document_options.h"

namespace kaviron {

// Throws DocumentError.
std::string convert_html(std::string_view bytes, const DocumentOptions& options, DocumentReport& report);

}  // namespace kaviron
