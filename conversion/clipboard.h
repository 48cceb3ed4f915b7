#pragma once
// The clipboard as the pipeline uses it: open it, ask which text formats it
// offers, take a text, empty it, hand it a text, close it.  Backends live in
// the front ends (a directory, the desktop's clipboard, Qt's).
#include <optional>
#include <string>
#include <string_view>

namespace kaviron {

// CF_TEXT and CF_OEMTEXT hold 8-bit text; CF_UNICODETEXT holds Unicode
// text, which here travels as UTF-8.
enum class ClipboardFormat { Text = 1, OemText = 7, UnicodeText = 13 };

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool open() = 0;
    virtual bool format_available(ClipboardFormat format) = 0;
    // The clipboard's block in that format; nullopt when it yields none.
    virtual std::optional<std::string> get(ClipboardFormat format) = 0;
    virtual bool empty() = 0;
    virtual bool set(ClipboardFormat format, std::string_view text) = 0;
    virtual void close() = 0;
};

}  // namespace kaviron
