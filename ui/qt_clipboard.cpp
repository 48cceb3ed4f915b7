/*
 * Adapts the Qt desktop clipboard to ClipboardFormat requests. Unicode text passes through as
 * UTF-8, while other formats convert byte by byte through Windows-1252 in both directions, and
 * OemText is always refused. open only confirms that a GUI application exists, since only then is
 * there a clipboard.
 */
#include "ui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/windows_1252.h"

namespace kaviron::ui {
namespace {

// Only a GUI application has a desktop clipboard.
QClipboard* desktop_clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::clipboard()
                                                                                   : nullptr;
}

}  // namespace

bool QtClipboard::open() { return desktop_clipboard() != nullptr; }

bool QtClipboard::format_available(ClipboardFormat format) {
    if (format == ClipboardFormat::OemText) return false;
    const QMimeData* data = desktop_clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

std::optional<std::string> QtClipboard::get(ClipboardFormat format) {
    if (!format_available(format)) return std::nullopt;
    const QString text = desktop_clipboard()->text();
    if (format == ClipboardFormat::UnicodeText) return text.toStdString();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // Working on UCS-4 keeps a surrogate pair as one code point, and a code point with no
    // Windows-1252 byte becomes '?'.
    for (char32_t c : text.toUcs4()) {
        std::optional<std::uint8_t> b = unicode_to_windows_1252(c);
        bytes.push_back(b ? static_cast<char>(*b) : '?');
    }
    return bytes;
}

bool QtClipboard::empty() {
    desktop_clipboard()->clear();
    // Clearing always reports success.
    return true;
}

bool QtClipboard::set(ClipboardFormat format, std::string_view text) {
    if (format == ClipboardFormat::OemText) return false;
    // Like any C string on a clipboard, the text ends at its first zero byte.
    text = text.substr(0, text.find('\0'));
    if (format == ClipboardFormat::UnicodeText) {
        desktop_clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return true;
    }
    QString unicode;
    unicode.reserve(static_cast<qsizetype>(text.size()));
    for (char b : text) {
        // Each byte becomes exactly one QChar through windows_1252_to_unicode.
        unicode.append(QChar(static_cast<char16_t>(windows_1252_to_unicode(static_cast<std::uint8_t>(b)))));
    }
    desktop_clipboard()->setText(unicode);
    return true;
}

}  // namespace kaviron::ui
