/*
 * Keeps a clipboard as files in one directory, one file per format: CF_TEXT, CF_OEMTEXT or
 * CF_UNICODETEXT. A format is available when its file exists as a regular file.
 */
#include "app/directory_clipboard.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "conversion/output_file.h"

namespace kaviron {

std::filesystem::path DirectoryClipboard::file_of(ClipboardFormat format) const {
    switch (format) {
        case ClipboardFormat::Text:
            return dir_ / "CF_TEXT";
        case ClipboardFormat::OemText:
            return dir_ / "CF_OEMTEXT";
        case ClipboardFormat::UnicodeText:
            break;
    }
    // UnicodeText breaks out of the switch and lands here.
    return dir_ / "CF_UNICODETEXT";
}

bool DirectoryClipboard::open() {
    std::error_code ec;
    // Only checks that the directory exists; nothing is created.
    return std::filesystem::is_directory(dir_, ec);
}

bool DirectoryClipboard::format_available(ClipboardFormat format) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file_of(format), ec);
}

std::optional<std::string> DirectoryClipboard::get(ClipboardFormat format) {
    std::ifstream in(file_of(format), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() means a failed read, since reading to the end sets eof and fail normally.
    if (in.bad()) return std::nullopt;
    return text;
}

bool DirectoryClipboard::empty() {
    for (ClipboardFormat f : {ClipboardFormat::Text, ClipboardFormat::OemText, ClipboardFormat::UnicodeText}) {
        std::error_code ec;
        // A missing file is not an error. The loop stops at the first removal that fails, leaving
        // any later files in place.
        std::filesystem::remove(file_of(f), ec);
        if (ec) return false;
    }
    return true;
}

bool DirectoryClipboard::set(ClipboardFormat format, std::string_view text) {
    try {
        // All or nothing, like every other output of the program.
        OutputFile out(file_of(format).string());
        out.write(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        out.commit();
        return true;
    } catch (const FileError&) {
        // A FileError becomes false; any other exception propagates.
        return false;
    }
}

}  // namespace kaviron
