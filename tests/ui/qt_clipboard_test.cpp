// Qt's clipboard behind the pipeline's clipboard interface: bytes become
// their Windows-1252 characters and come back whole.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

#include "app/windows_1252.h"
#include "ui/qt_clipboard.h"

using namespace kaviron;
using namespace kaviron::ui;

class QtClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void emptyClipboardOffersNoText() {
        QGuiApplication::clipboard()->clear();
        QtClipboard c;
        QVERIFY(c.open());
        QVERIFY(!c.format_available(ClipboardFormat::Text));
        QVERIFY(!c.format_available(ClipboardFormat::OemText));
        QCOMPARE(c.get(ClipboardFormat::Text), std::optional<std::string>());
    }

    void everyByteComesBack() {
        std::string all;
        for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
        QtClipboard c;
        QVERIFY(c.empty());
        QVERIFY(c.set(ClipboardFormat::Text, all));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(windows_1252_to_utf8(all)));
        QCOMPARE(c.get(ClipboardFormat::Text), std::optional<std::string>(all));
    }

    void textEndsAtItsZeroByte() {
        QtClipboard c;
        QVERIFY(c.set(ClipboardFormat::Text, std::string("ab\0cd", 5)));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("ab"));
        QVERIFY(!c.set(ClipboardFormat::OemText, "x"));
    }

    void textFromAnotherProgram() {
        QGuiApplication::clipboard()->setText(QString::fromUtf8("\xC2\xAE\xC2\xA6 \xE2\x80\x9C x\xE0\xAE\xA4"));
        QtClipboard c;
        QVERIFY(c.format_available(ClipboardFormat::Text));
        QCOMPARE(c.get(ClipboardFormat::Text), std::optional<std::string>("\xAE\xA6 \x93 x?"));
    }
};

QTEST_MAIN(QtClipboardTest)
#include "qt_clipboard_test.moc"
