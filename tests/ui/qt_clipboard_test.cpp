// Qt's clipboard behind the pipeline's clipboard interface: bytes become
// their Windows-1252 characters and come back whole; Unicode text stays
// itself.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

#include "app/windows_1252.h"
#include "ui/qt_clipboard.h"

using namespace kaviron;
using namespace kaviron::ui;

// Runs QtClipboard against the system clipboard through QGuiApplication; several slots read the
// system text directly to see what other programs would get.
class QtClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void emptyClipboardOffersNoText() {
        // Clearing first means open still succeeds on an empty clipboard, but no format is offered
        // and get returns an empty optional rather than an empty string.
        QGuiApplication::clipboard()->clear();
        QtClipboard c;
        QVERIFY(c.open());
        QVERIFY(!c.format_available(ClipboardFormat::Text));
        QVERIFY(!c.format_available(ClipboardFormat::OemText));
        QVERIFY(!c.format_available(ClipboardFormat::UnicodeText));
        QCOMPARE(c.get(ClipboardFormat::Text), std::optional<std::string>());
        QCOMPARE(c.get(ClipboardFormat::UnicodeText), std::optional<std::string>());
    }

    void everyByteComesBack() {
        std::string all;
        // Byte 0 is left out because text ends at a zero byte, which is tested next; every byte
        // from 1 to 255 must show up as its Windows-1252 character and read back unchanged.
        for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
        QtClipboard c;
        QVERIFY(c.empty());
        QVERIFY(c.set(ClipboardFormat::Text, all));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(windows_1252_to_utf8(all)));
        QCOMPARE(c.get(ClipboardFormat::Text), std::optional<std::string>(all));
    }

    void textEndsAtItsZeroByte() {
        QtClipboard c;
        // Only the bytes before the zero reach the clipboard, and setting OemText is refused with
        // false.
        QVERIFY(c.set(ClipboardFormat::Text, std::string("ab\0cd", 5)));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("ab"));
        QVERIFY(!c.set(ClipboardFormat::OemText, "x"));
    }

    void textFromAnotherProgram() {
        // Text that another program sets is read as Text: characters Windows-1252 holds become
        // their bytes, and the rest become '?'.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("\xC2\xAE\xC2\xA6 \xE2\x80\x9C x\xE0\xAE\xA4"));
        QtClipboard c;
        QVERIFY(c.format_available(ClipboardFormat::Text));
        QCOMPARE(c.get(ClipboardFormat::Text), std::optional<std::string>("\xAE\xA6 \x93 x?"));
    }

    void unicodeTextStaysItself() {
        // Tamil with Latin, an accent, a dash and an emoji.
        const std::string text = "\xE0\xAE\xB5\xE0\xAE\xA3\xE0\xAE\x95\xE0\xAF\x8D caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x99\x82";
        QtClipboard c;
        // The zero byte and whatever follows it are dropped from Unicode text as well.
        QVERIFY(c.set(ClipboardFormat::UnicodeText, text + std::string("\0tail", 5)));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(text));
        QVERIFY(c.format_available(ClipboardFormat::UnicodeText));
        QCOMPARE(c.get(ClipboardFormat::UnicodeText), std::optional<std::string>(text));
        // The same clipboard as 8-bit text: what Windows-1252 can hold.
        QCOMPARE(c.get(ClipboardFormat::Text), std::optional<std::string>("???? caf\xE9 \x97 ?"));
    }
};

// QTEST_MAIN supplies main and creates the QGuiApplication that the clipboard needs.
QTEST_MAIN(QtClipboardTest)
#include "qt_clipboard_test.moc"
