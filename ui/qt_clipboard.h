#pragma once
// The desktop clipboard inside the dialog, through Qt.  It holds Unicode
// text: CF_UNICODETEXT (UTF-8) goes there and comes back as it is, while the
// bytes of 8-bit text (CF_TEXT) go there as their Windows-1252 characters
// and come back the same way.
#include "conversion/clipboard.h"

namespace kaviron::ui {

class QtClipboard : public Clipboard {
public:
    bool open() override;
    bool format_available(ClipboardFormat format) override;
    std::optional<std::string> get(ClipboardFormat format) override;
    bool empty() override;
    bool set(ClipboardFormat format, std::string_view text) override;
    void close() override {}
};

}  // namespace kaviron::ui
