#pragma once
// The words in which every front end reports what the converters noticed:
// the command line on stderr, the dialog in its message box, the web page
// under its text areas.
#include <string>

#include "core/converter.h"

namespace kaviron {

// "N invalid UTF-8 sequence(s) in SOURCE, the first at byte offset K";
// empty when there were none.
std::string invalid_input_message(const Diagnostics& d, const std::string& source_name);

// "N byte(s) of SOURCE that its encoding leaves unused or uncertain (the
// first: 0xXX at byte offset K)"; empty when there were none.
std::string untrusted_input_message(const Diagnostics& d, const std::string& source_name);

// "N character(s) of SOURCE cannot be written in the target format and
// became "?" (the first: U+XXXX 'c' on line L)", or "... became ASCII
// look-alikes (...)", or both counts; empty when nothing was lost.
std::string lost_characters_message(const Diagnostics& d, const std::string& source_name);

// "U+00E9 'é'": a character as the messages name it.
std::string describe_character(char32_t c);

}  // namespace kaviron
