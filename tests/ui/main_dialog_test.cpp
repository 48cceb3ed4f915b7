// The real main dialog on the offscreen platform: its controls, defaults,
// the code of every button, the prompts and messages of OK, Help, keys.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "app/places.h"
#include "ui/dialog_pipeline_host.h"
#include "ui/file_prompt.h"
#include "ui/help.h"
#include "ui/main_dialog.h"
#include "ui/message_box.h"

using namespace kaviron;
using namespace kaviron::ui;

// Holds the arguments of one call to the dialog's convert callback. Formats and style are stored
// as int, so rows can be written as plain numbers. The defaulted == lets QCOMPARE compare whole
// vectors of calls.
struct ConvertCall {
    int source, target, style;
    std::string input, output;
    bool operator==(const ConvertCall&) const = default;
};

class MainDialogTest : public QObject {
    Q_OBJECT

private:
    // A fresh dialog is built in init and deleted in cleanup.
    MainDialog* dialog = nullptr;
    // Every call of the fake converter is appended here. A test that expects one conversion
    // compares against a one-element vector.
    std::vector<ConvertCall> calls;
    // The fake converter returns this value. With 1 the dialog says "Converted", and with 0 it
    // shows the failure message of messagesAndTheDialogStaysOpen.
    int convert_result = 1;

    // Where a user clicks: a radio button on its circle, a push button anywhere.
    void click(int id) {
        QAbstractButton* b = dialog->button(id);
        // For a radio button the point is (h/2, h/2), where h is its height. For a 20-pixel button
        // that is (10, 10), near the left end where the indicator is drawn, rather than the centre
        // of a wide button.
        const QPoint at = qobject_cast<QRadioButton*>(b) ? QPoint(b->height() / 2, b->height() / 2) : b->rect().center();
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Returns the object name of the focused widget, or "" when nothing has focus. Tests compare
    // it with names such as "IDOK".
    QString focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : ""; }
    std::set<int> checked_ids() const {
        std::set<int> ids;
        // The cast skips push buttons and labels. Only checked radio buttons add their controlId
        // property.
        for (QWidget* w : dialog->controls()) {
            if (auto* r = qobject_cast<QRadioButton*>(w); r && r->isChecked()) ids.insert(w->property("controlId").toInt());
        }
        return ids;
    }
    // Only a visible window counts, so a hidden one left by an earlier click is not mistaken for a
    // new one.
    static QWidget* help_window() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "helpWindow" && w->isVisible()) return w;
        }
        return nullptr;
    }

private slots:
    // Both seams go into test mode, so no real message box or file dialog blocks. The dialog gets
    // a fake converter that records its arguments and returns convert_result.
    void init() {
        MessageBox::set_test_mode(true);
        FilePrompt::set_test_mode(true);
        calls.clear();
        convert_result = 1;
        dialog = new MainDialog(nullptr, [this](FormatCode s, FormatCode t, StyleOption st, const std::string& in,
                                                 const std::string& out) {
            calls.push_back({s, t, st, in, out});
            return convert_result;
        });
        dialog->show();
        dialog->activateWindow();
        // The wait for activation lets focus tests find IDOK focused at the start.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
    }
    void cleanup() {
        delete dialog;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Also closes help windows that are already hidden, so help_window() starts each test
            // with none.
            if (w->objectName() == "helpWindow") w->close();
        }
    }

    // Every control must match its MAIN_DIALOG_CONTROLS entry, in order. Sizes are in dialog units
    // turned into pixels by u.x and u.y, so the dialog's 321 by 264 units become u.x(321) by
    // u.y(264) pixels.
    void controlsFollowTheTemplate() {
        QCOMPARE(dialog->windowTitle(), QString("KAVIRON - Tamil Transliterator / Format Converter"));
        QVERIFY(dialog->windowIcon().availableSizes().contains(QSize(64, 64)));
        const DialogUnits u = dialog->units();
        QVERIFY(u.average_width > 0 && u.height > 0);
        QCOMPARE(dialog->size(), QSize(u.x(321), u.y(264)));
        QCOMPARE(dialog->controls().size(), std::size_t(38));
        for (std::size_t i = 0; i < 38; ++i) {
            const ControlTemplate& t = MAIN_DIALOG_CONTROLS[i];
            QWidget* w = dialog->controls()[i];
            // The message names the control by its 1-based number and its template text, for
            // example "control 1 (...)".
            const QString where = QString("control %1 (%2)").arg(i + 1).arg(QString::fromUtf8(t.text.data(), t.text.size()));
            QVERIFY2(w->property("controlId").toInt() == t.id, qPrintable(where));
            QVERIFY2(w->objectName() == QString::fromUtf8(t.name.data(), t.name.size()), qPrintable(where));
            QVERIFY2(w->geometry() == QRect(u.x(t.x), u.y(t.y), u.x(t.width), u.y(t.height)), qPrintable(where));
            QVERIFY2(w->isVisible(), qPrintable(where));
            // Inside the dialog, and clear of every other control.
            QVERIFY2(dialog->rect().contains(w->geometry()), qPrintable(where + " is outside the dialog"));
            // Each control is tested only against earlier ones, so each pair is checked once.
            for (std::size_t j = 0; j < i; ++j) {
                QVERIFY2(!dialog->controls()[j]->geometry().intersects(w->geometry()),
                         qPrintable(where + " overlaps control " + QString::number(j + 1)));
            }
            QString text = QString::fromUtf8(t.text.data(), t.text.size());
            // Template texts break lines with \r\n, while the widgets hold \n.
            text.replace("\r\n", "\n");
            // Every text must be readable whole in the space it has.
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                QVERIFY2(b->text() == text, qPrintable(where));
                // A size hint wider than the button would mean its text is cut off.
                QVERIFY2(b->sizeHint().width() <= w->width(), qPrintable(where + " is cut off"));
            } else {
                auto* l = qobject_cast<QLabel*>(w);
                QVERIFY2(l != nullptr && l->text() == text, qPrintable(where));
                // A label may lose the descenders of its last line: the template
                // gives "To Format" seven eighths of a line.
                QVERIFY2(l->heightForWidth(w->width()) <= w->height() + l->fontMetrics().descent(),
                         qPrintable(where + " is cut off"));
            }
        }
        auto* ok = qobject_cast<QPushButton*>(dialog->button(IDOK));
        // OK is the default button, so Return on another control presses it, as enterPressesOk
        // relies on.
        QVERIFY(ok && ok->isDefault());
        QVERIFY(!qobject_cast<QPushButton*>(dialog->button(IDCANCEL))->isDefault());
        QCOMPARE(dialog->button(IDC_HELP_BUTTON)->text(), QString("Help"));
    }

    void fiveRadioGroups() {
        // Each list is one exclusive group, and its size must match. The click order follows the
        // list, not numeric order: 1017 comes right after 1012.
        const std::vector<std::vector<int>> groups = {
            {1008, 1009}, {1010, 1011}, {1012, 1017, 1013, 1014, 1015, 1016, 1028, 1029, 1032, 1033, 1034},
            {1018, 1019, 1020, 1021, 1022, 1023, 1030, 1031, 1035, 1036, 1037}, {1025, 1026, 1027}};
        for (const std::vector<int>& ids : groups) {
            QButtonGroup* group = dialog->button(ids.front())->group();
            QVERIFY(group && group->exclusive());
            QCOMPARE(group->buttons().size(), qsizetype(ids.size()));
            for (int id : ids) {
                click(id);
                QVERIFY2(dialog->button(id)->isChecked(), qPrintable(QString::number(id)));
                // After each click only that button of the group is checked.
                for (int other : ids) QCOMPARE(dialog->button(other)->isChecked(), other == id);
            }
        }
    }

    void defaults() {
        QCOMPARE(checked_ids(), (std::set<int>{1009, 1011, 1012, 1020, 1026}));
        // Source 8, target 2 and style 0 are the codes of 1012, 1020 and 1026 in everyButtonsCode.
        // Both flags are true with 1009 and 1011 checked.
        QCOMPARE(dialog->choices(), (DialogChoices{true, true, 8, 2, 0}));
        QCOMPARE(focused(), QString("IDOK"));
    }

    void everyButtonsCode_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("style");
        // Changing one group keeps the defaults of the others: 8, 2, 0.
        QTest::newRow("Nelvi/Madurai source") << 1012 << 8 << 2 << 0;
        QTest::newRow("University source") << 1017 << 7 << 2 << 0;
        QTest::newRow("glyph source") << 1013 << 2 << 2 << 0;
        QTest::newRow("Mylai source") << 1014 << 1 << 2 << 0;
        QTest::newRow("typewriter source") << 1015 << 3 << 2 << 0;
        QTest::newRow("C-DAC source") << 1016 << 4 << 2 << 0;
        QTest::newRow("Unicode source") << 1028 << 5 << 2 << 0;
        QTest::newRow("TSCII source") << 1029 << 6 << 2 << 0;
        QTest::newRow("TAM source") << 1032 << 10 << 2 << 0;
        QTest::newRow("TAB source") << 1033 << 11 << 2 << 0;
        QTest::newRow("Bamini source") << 1034 << 12 << 2 << 0;
        QTest::newRow("Nelvi target") << 1018 << 8 << 8 << 0;
        QTest::newRow("Madurai target") << 1019 << 8 << 9 << 0;
        QTest::newRow("glyph target") << 1020 << 8 << 2 << 0;
        QTest::newRow("Mylai target") << 1021 << 8 << 1 << 0;
        QTest::newRow("typewriter target") << 1022 << 8 << 3 << 0;
        QTest::newRow("C-DAC target") << 1023 << 8 << 4 << 0;
        QTest::newRow("Unicode target") << 1030 << 8 << 5 << 0;
        QTest::newRow("TSCII target") << 1031 << 8 << 6 << 0;
        QTest::newRow("TAM target") << 1035 << 8 << 10 << 0;
        QTest::newRow("TAB target") << 1036 << 8 << 11 << 0;
        QTest::newRow("Bamini target") << 1037 << 8 << 12 << 0;
        QTest::newRow("old style") << 1025 << 8 << 2 << 1;
        QTest::newRow("modern style") << 1026 << 8 << 2 << 0;
        QTest::newRow("proposed style") << 1027 << 8 << 2 << 2;
    }
    void everyButtonsCode() {
        QFETCH(int, id);
        QFETCH(int, source);
        QFETCH(int, target);
        QFETCH(int, style);
        // Clipboard in and out first, so OK asks for no file and both paths stay empty.
        click(IDC_FROM_CLIPBOARD);
        click(IDC_TO_CLIPBOARD);
        click(id);
        click(IDOK);
        QCOMPARE(calls, (std::vector<ConvertCall>{{source, target, style, "", ""}}));
        // No file prompt may be requested on the clipboard path.
        QVERIFY(FilePrompt::take_requests().empty());
    }

    void laterCheckedButtonsOverride() {
        // Outside the dialog no group keeps one button: the order of the tests decides.
        const std::set<int> on = {1013, 1016, 1018, 1023, 1025, 1027, 1008, 1010};
        // read_choices asks a predicate per id, with no group rule. When two buttons of one group
        // say yes, the later one in the fiveRadioGroups order wins. Source 1013 (2) and 1016 (4)
        // give 4, target 1018 (8) and 1023 (4) give 4, and style 1025 (1) and 1027 (2) give 2.
        // With 1008 and 1010 on, both flags are false.
        const DialogChoices c = read_choices([&](int id) { return on.count(id) > 0; });
        QCOMPARE(c, (DialogChoices{false, false, 4, 4, 2}));
        const std::set<int> later = {1016, 1029, 1030, 1022};
        // Source 1016 (4) and 1029 (6) give 6, and target 1022 (3) and 1030 (5) give 5. The flags
        // stay true because 1008 and 1010 are off.
        QCOMPARE(read_choices([&](int id) { return later.count(id) > 0; }), (DialogChoices{true, true, 6, 5, 0}));
        // With nothing checked, read_choices gives the same values as the dialog's defaults.
        QCOMPARE(read_choices([](int) { return false; }), (DialogChoices{true, true, 8, 2, 0}));
    }

    void universityToNelvi() {
        click(IDC_FROM_CLIPBOARD);
        click(IDC_TO_CLIPBOARD);
        click(IDC_SRC_UNIVERSITY);
        click(IDC_DST_NELVI);
        click(IDOK);
        QCOMPARE(calls, (std::vector<ConvertCall>{{7, 8, 0, "", ""}}));
    }

    void promptsAndCancel_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("answers");  // "" cancels
        QTest::addColumn<QStringList>("prompts");  // mode:format:first filter
        QTest::addColumn<bool>("converted");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // A prompt is logged as "mode:format:first filter". The open prompt uses the source format
        // 8 and its open description. The save prompt uses the target 2.
        const QString open = "open:8:Nelvi/Madurai Format (*.TXT)";
        const QString save = "save:2:Kaviron Format (*.KVR)";
        QTest::newRow("file to file") << IDC_FROM_FILE << IDC_TO_FILE << QStringList{"/d/in.txt", "/d/out"}
                                      << QStringList{open, save} << true << "/d/in.txt" << "/d/out";
        // Cancelling the first prompt means the save prompt is never requested.
        QTest::newRow("first prompt cancelled") << IDC_FROM_FILE << IDC_TO_FILE << QStringList{""}
                                                << QStringList{open} << false << "" << "";
        QTest::newRow("second prompt cancelled") << IDC_FROM_FILE << IDC_TO_FILE << QStringList{"/d/in.txt", ""}
                                                 << QStringList{open, save} << false << "" << "";
        QTest::newRow("file to clipboard") << IDC_FROM_FILE << IDC_TO_CLIPBOARD << QStringList{"/d/in.txt"}
                                           << QStringList{open} << true << "/d/in.txt" << "";
        QTest::newRow("clipboard to file") << IDC_FROM_CLIPBOARD << IDC_TO_FILE << QStringList{"/d/out"}
                                           << QStringList{save} << true << "" << "/d/out";
        QTest::newRow("clipboard to clipboard") << IDC_FROM_CLIPBOARD << IDC_TO_CLIPBOARD << QStringList{}
                                                << QStringList{} << true << "" << "";
    }
    void promptsAndCancel() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, prompts);
        QFETCH(bool, converted);
        QFETCH(QString, input);
        QFETCH(QString, output);
        click(from);
        click(to);
        // Answers are queued before OK and consumed in order, the open answer before the save
        // answer. An empty string is queued as std::nullopt, a cancel.
        for (const QString& a : answers) FilePrompt::set_next_answer(a.isEmpty() ? std::nullopt : std::optional(a));
        click(IDOK);
        QStringList asked;
        for (const FilePrompt::Request& r : FilePrompt::take_requests()) {
            asked << QString("%1:%2:%3").arg(r.mode == PromptMode::Open ? "open" : "save").arg(r.format).arg(r.filters.value(0));
        }
        QCOMPARE(asked, prompts);
        // A finished conversion gets exactly one call with the chosen paths and one message. A
        // cancel gets neither.
        if (converted) {
            QCOMPARE(calls, (std::vector<ConvertCall>{{8, 2, 0, input.toStdString(), output.toStdString()}}));
            QCOMPARE(MessageBox::take_shown().size(), std::size_t(1));
        } else {
            // A cancelled prompt ends OK quietly.
            QVERIFY(calls.empty());
            QVERIFY(MessageBox::take_shown().empty());
        }
    }

    void messagesAndTheDialogStaysOpen() {
        click(IDC_FROM_CLIPBOARD);
        click(IDC_TO_CLIPBOARD);
        click(IDC_DST_MADURAI);
        click(IDOK);
        std::vector<MessageBox::Shown> shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].caption, QString("Kaviron"));
        QCOMPARE(shown[0].text, QString("Converted"));
        // Success shows "Converted" with no icon, and the dialog stays open.
        QCOMPARE(shown[0].icon, MessageIcon::None);
        QVERIFY(dialog->isVisible());

        // A 0 from the converter counts as failure. The same OK then shows the exclamation
        // message.
        convert_result = 0;
        click(IDOK);
        shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].caption, QString("Kaviron"));
        QCOMPARE(shown[0].text, QString("Conversion was not successful.\nThe strings may be longer than 64K.\n"
                                        "Memory may not be sufficient.\nThere might be no space on selected disk "
                                        "drive.\nTry again after cutting the text into smaller parts"));
        QCOMPARE(shown[0].icon, MessageIcon::Exclamation);
        QVERIFY(dialog->isVisible());
        // The choices stay as they were for the next OK.
        QCOMPARE(calls.size(), std::size_t(2));
        // Both OKs sent identical arguments, so a failed conversion resets no choice.
        QCOMPARE(calls[0], calls[1]);
        QCOMPARE(calls[1], (ConvertCall{8, 9, 0, "", ""}));
    }

    void pipelineMessageComesBeforeTheDialogs() {
        // A real conversion on an empty clipboard fails in the pipeline,
        // which says why; then the dialog says that it failed.
        QGuiApplication::clipboard()->clear();
        // Without a converter argument the dialog runs the real pipeline. The buttons are pressed
        // with click() here, not by mouse.
        MainDialog real(nullptr);
        real.button(IDC_FROM_CLIPBOARD)->click();
        real.button(IDC_TO_CLIPBOARD)->click();
        real.button(IDOK)->click();
        const std::vector<MessageBox::Shown> shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(2));
        QVERIFY(!shown[0].text.isEmpty());
        QCOMPARE(shown[0].icon, MessageIcon::Exclamation);
        QCOMPARE(shown[0].caption, QString("Kaviron"));
        // The second message is MSG_NOT_CONVERTED, the same text the fake converter's 0 produced.
        QCOMPARE(shown[1].text, QString::fromUtf8(MSG_NOT_CONVERTED.data(), MSG_NOT_CONVERTED.size()));
    }

    void realConversionsThroughClipboardAndFiles() {
        // Glyph-font text as a word processor copies it: the bytes
        // AE A6 A1 DC A1 AA DB as their Windows-1252 characters.
        const QString glyph_text = QString::fromUtf8("\xC2\xAE\xC2\xA6\xC2\xA1\xC3\x9C\xC2\xA1\xC2\xAA\xC3\x9B");
        QGuiApplication::clipboard()->setText(glyph_text);
        MainDialog real(nullptr);
        real.button(IDC_FROM_CLIPBOARD)->click();
        real.button(IDC_TO_CLIPBOARD)->click();
        real.button(IDC_SRC_GLYPH)->click();
        real.button(IDC_DST_GLYPH)->click();
        real.button(IDOK)->click();
        std::vector<MessageBox::Shown> shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, QString("Converted"));
        // Glyph to glyph gives the clipboard text back unchanged.
        QCOMPARE(QGuiApplication::clipboard()->text(), glyph_text);

        // The typical request: romanized text copied in a word processor,
        // the defaults but for the clipboard, OK.
        QGuiApplication::clipboard()->setText("vaNakkam");
        // Source switches to the romanized button, and the target stays glyph. "vaNakkam" then
        // gives the same clipboard text as glyph_text.
        real.button(IDC_SRC_ROMANIZED)->click();
        real.button(IDOK)->click();
        shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, QString("Converted"));
        QCOMPARE(QGuiApplication::clipboard()->text(), glyph_text);

        // Unicode text goes to the clipboard as itself, and comes back from it.
        const QString tamil = QString::fromUtf8("வணக்கம் café");
        // The "\roman" marker is not written, and the text after it, café with its é, reaches the
        // Unicode clipboard.
        QGuiApplication::clipboard()->setText("vaNakkam \\roman caf\u00E9");
        real.button(IDC_DST_UNICODE)->click();
        real.button(IDOK)->click();
        shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, QString("Converted"));
        QCOMPARE(QGuiApplication::clipboard()->text(), tamil);
        // TSCII is 8-bit text: its bytes are Windows-1252 characters there.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("வணக்கம் 1.7"));
        real.button(IDC_SRC_UNICODE)->click();
        real.button(IDC_DST_TSCII)->click();
        real.button(IDOK)->click();
        QCOMPARE(MessageBox::take_shown().size(), std::size_t(1));
        // The Tamil word becomes TSCII bytes shown as Windows-1252 characters, and " 1.7" passes
        // unchanged.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u00C5\u00BD\u00EC\u00B8\u00F5 1.7"));
        real.button(IDC_SRC_TSCII)->click();
        real.button(IDC_DST_UNICODE)->click();
        real.button(IDOK)->click();
        QCOMPARE(MessageBox::take_shown().size(), std::size_t(1));
        // Converting that clipboard text back from TSCII gives the original Unicode.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("வணக்கம் 1.7"));
        real.button(IDC_SRC_GLYPH)->click();
        real.button(IDC_DST_GLYPH)->click();

        QTemporaryDir dir;
        const QString in = dir.filePath("in.KVR"), out = dir.filePath("out");
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file ends in \r\n, which must come through byte for byte.
        f.write("\xAE\xA6\xA1\xDC\xA1\xAA\xDB\r\n");
        f.close();
        real.button(IDC_SRC_GLYPH)->click();
        real.button(IDC_FROM_FILE)->click();
        real.button(IDC_TO_FILE)->click();
        // The first queued answer goes to the open prompt, the second to the save prompt.
        FilePrompt::set_next_answer(in);
        FilePrompt::set_next_answer(out);
        real.button(IDOK)->click();
        shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, QString("Converted"));
        QFile result(out);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), QByteArray("\xAE\xA6\xA1\xDC\xA1\xAA\xDB\r\n"));

        // A missing input file: the pipeline names it, then the dialog's message.
        FilePrompt::set_next_answer(dir.filePath("missing.KVR"));
        FilePrompt::set_next_answer(out);
        real.button(IDOK)->click();
        shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(2));
        QVERIFY2(shown[0].text.contains("missing.KVR"), qPrintable(shown[0].text));
        QCOMPARE(shown[1].text, QString::fromUtf8(MSG_NOT_CONVERTED.data(), MSG_NOT_CONVERTED.size()));
    }

    void documentsConvertIntoTheirOwnKind() {
        // An RTF document: English in Arial, vaNakkam in KAVIRON.TTF's encoding.
        QTemporaryDir dir;
        const QString in = dir.filePath("letter.rtf"), out = dir.filePath("letter-unicode.rtf");
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 KAVIRON;}}{\\f0 Dear }{\\f1\\b \\'ae\\'a6\\'a1\\'dc\\'a1\\'aa\\'db}\\par}");
        f.close();
        MainDialog real(nullptr);
        real.button(IDC_FROM_FILE)->click();
        real.button(IDC_TO_FILE)->click();
        real.button(IDC_SRC_GLYPH)->click();
        real.button(IDC_DST_UNICODE)->click();
        FilePrompt::set_next_answer(in);
        FilePrompt::set_next_answer(out);
        real.button(IDOK)->click();
        std::vector<MessageBox::Shown> shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, QString("Converted"));
        QFile result(out);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QByteArray rtf = result.readAll();
        // The font table keeps its entries and gains \f2, a Unicode Tamil font. The English run is
        // kept as it was.
        QVERIFY2(rtf.startsWith("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 KAVIRON;}{\\f2\\fnil\\fcharset0 Noto Sans Tamil;}}{\\f0 Dear }"),
                 rtf.constData());
        // vaNakkam in Unicode: U+0BB5 U+0BA3 U+0B95 U+0BCD U+0B95 U+0BAE U+0BCD.
        QVERIFY2(rtf.contains("\\u2997?\\u2979?\\u2965?\\u3021?\\u2965?\\u2990?\\u3021?"), rtf.constData());
        // Every prompt offered the document kinds.
        for (const FilePrompt::Request& r : FilePrompt::take_requests()) {
            // Both the open and the save prompt list these document kinds.
            QVERIFY(r.filters.contains("RTF Documents (*.rtf)"));
            QVERIFY(r.filters.contains("Word Documents (*.docx)"));
        }
    }

    void closeAndEscape() {
        // Cancel hides the dialog with the Rejected result.
        click(IDCANCEL);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        dialog->show();
        dialog->activateWindow();
        // The dialog is shown and activated again so that Escape reaches it.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // Neither Cancel nor Escape calls the converter.
        QVERIFY(calls.empty());
    }

    void helpWithAndWithoutTheHelpFile() {
        QTemporaryDir dir;
        const std::filesystem::path missing = dir.filePath("KAVIRON.HLP").toStdString();
        const std::filesystem::path shipped = dir.filePath("kaviron-help.html").toStdString();
        // Candidates are tried in the order given. At first neither file exists: the second is
        // written later.
        dialog->set_help_candidates({missing, shipped});

        click(IDC_HELP_BUTTON);
        // With no candidate file, no help window opens and only the instruction message appears.
        QVERIFY(help_window() == nullptr);
        const std::vector<MessageBox::Shown> shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, QString("1. Copy KAVIRON.EXE and KAVIRON.HLP to the subdirectory which has WINWORD.EXE\n"
                                        "2. Copy KAVIRON.DOT to the subdirectory which has NORMAL.DOT\n"
                                        "3. While running WINWORD attach KAVIRON.DOT template to your document.\n"
                                        "4. If Kaviron buttons are not visible, select View Toolbars Kaviron."));
        QCOMPARE(shown[0].icon, MessageIcon::Exclamation);
        QCOMPARE(shown[0].caption, QString("Kaviron"));

        QFile f(QString::fromStdString(shipped.string()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body><h1>Kaviron help</h1></body></html>");
        f.close();
        // Now the first candidate is still missing and is passed over, and the second opens in a
        // QTextBrowser without any message.
        click(IDC_HELP_BUTTON);
        auto* help = qobject_cast<QTextBrowser*>(help_window());
        QVERIFY(help != nullptr);
        QVERIFY(help->toPlainText().contains("Kaviron help"));
        QVERIFY(MessageBox::take_shown().empty());
        QVERIFY(dialog->isVisible());
    }

    void helpLooksInTheCurrentDirectoryFirst() {
        QTemporaryDir dir;
        QFile local(dir.filePath("KAVIRON.HLP"));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write("<html><body>help from the current directory</body></html>");
        local.close();
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // help_file_candidates() is used here, so a KAVIRON.HLP in the current directory must come
        // before the other candidates.
        dialog->set_help_candidates(help_file_candidates());
        click(IDC_HELP_BUTTON);
        auto* help = qobject_cast<QTextBrowser*>(help_window());
        QVERIFY(help != nullptr);
        QVERIFY(help->toPlainText().contains("help from the current directory"));

        // Without it, the help that the build lays out beside the program.
        QVERIFY(local.remove());
        click(IDC_HELP_BUTTON);
        // The working directory is restored only after that second click.
        QDir::setCurrent(before);
        help = qobject_cast<QTextBrowser*>(help_window());
        QVERIFY(help != nullptr);
        QVERIFY(help->toPlainText().contains("Tamil Transliterator / Format Converter"));
        QVERIFY(help->toPlainText().contains("kaviron 820 in.txt out.kvr"));
        QVERIFY(MessageBox::take_shown().empty());
    }

    void tabStopsAndArrows() {
        const QStringList forward = {"IDCANCEL",          "IDC_HELP_BUTTON", "IDC_FROM_FILE",    "IDC_TO_FILE",
                                     "IDC_SRC_ROMANIZED", "IDC_DST_GLYPH",   "IDC_STYLE_MODERN", "IDOK"};
        // Tab visits the push buttons and one radio button per group, the checked one, and wraps
        // from IDOK round to IDCANCEL.
        QCOMPARE(focused(), QString("IDOK"));
        QStringList seen;
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << focused();
        }
        QCOMPARE(seen, forward);
        seen.clear();
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            seen << focused();
        }
        QStringList backward = {"IDC_STYLE_MODERN", "IDC_DST_GLYPH", "IDC_SRC_ROMANIZED", "IDC_TO_FILE",
                                "IDC_FROM_FILE",    "IDC_HELP_BUTTON", "IDCANCEL",        "IDOK"};
        // Backtab walks the same ring in reverse and ends back on IDOK.
        QCOMPARE(seen, backward);

        // Arrows move within a group and check the button they reach.
        dialog->button(IDC_SRC_ROMANIZED)->setFocus();
        // Down moves focus within the group and checks the button it reaches. choices() reports
        // source 7 at once.
        QTest::keyClick(dialog->button(IDC_SRC_ROMANIZED), Qt::Key_Down);
        QCOMPARE(focused(), QString("IDC_SRC_UNIVERSITY"));
        QVERIFY(dialog->button(IDC_SRC_UNIVERSITY)->isChecked());
        QCOMPARE(dialog->choices().source, FormatCode(7));
        dialog->button(IDC_FROM_FILE)->setFocus();
        // Up from IDC_FROM_FILE checks IDC_FROM_CLIPBOARD.
        QTest::keyClick(dialog->button(IDC_FROM_FILE), Qt::Key_Up);
        QVERIFY(dialog->button(IDC_FROM_CLIPBOARD)->isChecked());
        // Tab into a group lands on its checked button.
        dialog->button(IDC_HELP_BUTTON)->setFocus();
        QTest::keyClick(dialog->button(IDC_HELP_BUTTON), Qt::Key_Tab);
        // That group's checked button is now IDC_FROM_CLIPBOARD, so Tab from Help lands there, not
        // on IDC_FROM_FILE as in the forward list.
        QCOMPARE(focused(), QString("IDC_FROM_CLIPBOARD"));
    }

    void enterPressesOk() {
        click(IDC_FROM_CLIPBOARD);
        click(IDC_TO_CLIPBOARD);
        // setFocus only moves focus and checks nothing, so the style stays 0.
        dialog->button(IDC_STYLE_OLD)->setFocus();
        // Return on a radio button presses the default OK, giving exactly one call with the
        // defaults but for the clipboard.
        QTest::keyClick(dialog->button(IDC_STYLE_OLD), Qt::Key_Return);
        QCOMPARE(calls, (std::vector<ConvertCall>{{8, 2, 0, "", ""}}));
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, with init before
// and cleanup after each.
QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
