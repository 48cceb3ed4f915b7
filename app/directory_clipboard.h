#pragma once
// A clipboard kept in a directory, one file per format (CF_TEXT,
// CF_OEMTEXT, CF_UNICODETEXT in UTF-8); a missing file means the format is
// not offered.  It lets
// scripts and tests use the clipboard paths without a desktop.
#include <filesystem>

#include "conversion/clipboard.h"

namespace kaviron {

class DirectoryClipboard : public Clipboard {
public:
    explicit DirectoryClipboard(std::filesystem::path dir) : dir_(std::move(dir)) {}
    bool open() override;
    bool format_available(ClipboardFormat format) override;
    std::optional<std::string> get(ClipboardFormat format) override;
    bool empty() override;
    bool set(ClipboardFormat format, std::string_view text) override;
    void close() override {}

private:
    std::filesystem::path file_of(ClipboardFormat format) const;
    std::filesystem::path dir_;
};

}  // namespace kaviron
