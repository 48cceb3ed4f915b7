// The open and save prompts: the file-type list of each format, how the
// real Qt prompt is set up, and the questions before creating or replacing.
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/file_prompt.h"
#include "ui/message_box.h"

using namespace kaviron;
using namespace kaviron::ui;

// Registers PromptMode with Qt's meta-type system, so that QTest::addColumn<PromptMode> and QFETCH
// can carry it in the data rows of fileTypeList.
Q_DECLARE_METATYPE(kaviron::ui::PromptMode)

class FilePromptTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function. With MessageBox in test mode, the save prompt's create and
    // replace questions are recorded for take_shown and answered from set_next_answer, so the
    // offscreen run never waits on a real box.
    void init() { MessageBox::set_test_mode(true); }

    // Each row gives a mode, a raw format number and the expected flat list of description and
    // pattern pairs. The format's own pair comes first, then the shared tail. Codes 0, 13 and -16
    // have no pair of their own and get only the tail, so values outside the known formats must
    // still yield a list.
    void fileTypeList_data() {
        QTest::addColumn<PromptMode>("mode");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("pairs");  // description, pattern, ...
        // The shared tail, compared string for string. Spacing counts too: "Text Files(*.TXT)" has
        // no space before its parenthesis, while "Word Documents (*.docx)" has one.
        const QStringList rest = {"Text Files(*.TXT)",          "*.TXT",  "Word Documents (*.docx)",  "*.docx",
                                  "OpenDocument Texts (*.odt)", "*.odt",  "RTF Documents (*.rtf)",    "*.rtf",
                                  "Web Pages (*.html *.htm)",   "*.html *.htm", "All Files(*.*)", "*.*"};
        QTest::newRow("Mylai, open") << PromptMode::Open << 1 << QStringList{"Mylai Format (*.MYL)", "*.MYL"} + rest;
        QTest::newRow("Mylai, save") << PromptMode::Save << 1 << QStringList{"Mylai Format (*.MYL)", "*.MYL"} + rest;
        QTest::newRow("glyph, open") << PromptMode::Open << 2 << QStringList{"Kaviron Format (*.KVR)", "*.KVR"} + rest;
        QTest::newRow("typewriter") << PromptMode::Save << 3 << QStringList{"Tamil Typewriter (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("C-DAC") << PromptMode::Open << 4 << QStringList{"C-DAC File Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("University") << PromptMode::Open << 7 << QStringList{"University Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("Nelvi, save") << PromptMode::Save << 8 << QStringList{"Nelvi Format (*.TXT)", "*.TXT"} + rest;
        // The open and save lists differ for this code. Opening offers one "Nelvi/Madurai" entry,
        // while saving names Nelvi under code 8 and Madurai under code 9 apart.
        QTest::newRow("Nelvi, open") << PromptMode::Open << 8
                                     << QStringList{"Nelvi/Madurai Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("Madurai, save") << PromptMode::Save << 9 << QStringList{"Madurai Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("code 0") << PromptMode::Open << 0 << rest;
        QTest::newRow("Unicode, open") << PromptMode::Open << 5 << QStringList{"Unicode Text (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("Unicode, save") << PromptMode::Save << 5 << QStringList{"Unicode Text (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("TSCII, open") << PromptMode::Open << 6 << QStringList{"TSCII Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("TSCII, save") << PromptMode::Save << 6 << QStringList{"TSCII Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("TAM, open") << PromptMode::Open << 10 << QStringList{"TAM Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("TAB, save") << PromptMode::Save << 11 << QStringList{"TAB Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("Bamini, open") << PromptMode::Open << 12 << QStringList{"Bamini Format (*.TXT)", "*.TXT"} + rest;
        QTest::newRow("code 13") << PromptMode::Save << 13 << rest;
        QTest::newRow("code -16") << PromptMode::Open << -16 << rest;
    }
    void fileTypeList() {
        QFETCH(PromptMode, mode);
        QFETCH(int, format);
        QFETCH(QStringList, pairs);
        QStringList got;
        // The format comes through as a plain int and is cast, so codes such as -16 that match no
        // named format reach file_type_list as they are.
        for (const FileType& t : file_type_list(mode, static_cast<FormatCode>(format))) {
            got << QString::fromStdString(t.description) << QString::fromStdString(t.pattern);
        }
        QCOMPARE(got, pairs);
        // The Qt prompt shows the descriptions as they are.
        QStringList descriptions;
        // The descriptions sit at even indexes 0, 2, 4 and so on. For Mylai, name_filters must be
        // "Mylai Format (*.MYL)", "Text Files(*.TXT)", and so on to "All Files(*.*)".
        for (int i = 0; i < pairs.size(); i += 2) descriptions << pairs[i];
        QCOMPARE(name_filters(mode, static_cast<FormatCode>(format)), descriptions);
    }

    // Checks the real FileNameDialog. Opening needs an existing file and preselects the format's
    // own filter. Saving takes any name.
    void realPromptsAreSetUp() {
        FileNameDialog open(PromptMode::Open, FMT_GLYPH, nullptr);
        QCOMPARE(open.acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(open.fileMode(), QFileDialog::ExistingFile);  // only an existing file
        QCOMPARE(open.nameFilters(), name_filters(PromptMode::Open, FMT_GLYPH));
        QCOMPARE(open.selectedNameFilter(), QString("Kaviron Format (*.KVR)"));
        QCOMPARE(open.defaultSuffix(), QString());
        // The open prompt starts in the process's current directory.
        QCOMPARE(open.directory().absolutePath(), QDir::currentPath());

        FileNameDialog save(PromptMode::Save, FMT_NELVI, nullptr);
        QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(save.fileMode(), QFileDialog::AnyFile);
        QCOMPARE(save.selectedNameFilter(), QString("Nelvi Format (*.TXT)"));
        QCOMPARE(save.defaultSuffix(), QString());  // a typed name gets no extension
    }

    // The pattern is upper case "*.KVR". Both story.kvr and POEM.KVR must show, and notes.txt must
    // not.
    void patternsMatchEitherCase() {
        // Files on this system are mostly named in lower case.
        QTemporaryDir dir;
        for (const char* name : {"story.kvr", "POEM.KVR", "notes.txt"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        FileNameDialog open(PromptMode::Open, FMT_GLYPH, nullptr);
        // The file system model is a child of the Qt widget dialog. The QVERIFY below fails if the
        // dialog has no such child.
        auto* model = open.findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        open.setDirectory(dir.path());
        // directoryLoaded may already have fired inside setDirectory. The count is checked first,
        // because wait() alone would then time out.
        QVERIFY(loaded.count() > 0 || loaded.wait());
        auto* view = open.findChild<QListView*>("listView");
        QVERIFY(view != nullptr);
        // The view fills and filters after the model has loaded: wait for it.
        auto shown = [view] {
            QStringList names;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                names << view->model()->index(row, 0, view->rootIndex()).data().toString();
            }
            names.sort();
            return names;
        };
        // QTRY_COMPARE polls shown() until it matches or times out.
        QTRY_COMPARE(shown(), (QStringList{"POEM.KVR", "story.kvr"}));
    }

    // The typed name "notes" has no extension and no file. Accepting it must first ask whether to
    // create it.
    void saveAsksBeforeCreating() {
        QTemporaryDir dir;
        const QString typed = dir.filePath("notes");  // no extension
        FileNameDialog save(PromptMode::Save, FMT_GLYPH, nullptr);
        save.setDirectory(dir.path());
        save.show();
        save.selectFile(typed);

        MessageBox::set_next_answer(false);
        // With the answer false, the dialog stays open and exactly one question is recorded.
        save.accept();
        QVERIFY(save.isVisible());
        std::vector<MessageBox::Shown> shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QVERIFY(shown[0].question);
        QCOMPARE(shown[0].text, typed + "\nThis file does not exist.\nCreate the file?");

        MessageBox::set_next_answer(true);
        // A true answer lets the same accept finish, and the selected file is the typed path
        // unchanged.
        save.accept();
        QVERIFY(!save.isVisible());
        QCOMPARE(save.result(), int(QDialog::Accepted));
        QCOMPARE(save.selectedFiles(), QStringList{typed});
        QVERIFY(!QFile::exists(typed));  // the prompt only names the file
    }

    // An existing file is chosen. Accepting asks to replace it, and a "no" keeps the prompt open.
    void saveAsksBeforeReplacing() {
        QTemporaryDir dir;
        const QString existing = dir.filePath("old.KVR");
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        FileNameDialog save(PromptMode::Save, FMT_GLYPH, nullptr);
        save.setDirectory(dir.path());
        save.show();
        save.selectFile(existing);

        MessageBox::set_next_answer(false);
        save.accept();
        QVERIFY(save.isVisible());
        std::vector<MessageBox::Shown> shown = MessageBox::take_shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, existing + " already exists.\nDo you want to replace it?");

        MessageBox::set_next_answer(true);
        save.accept();
        QCOMPARE(save.result(), int(QDialog::Accepted));
        QCOMPARE(save.selectedFiles(), QStringList{existing});
    }

    // In test mode, ask() returns the queued answers in the order they were set, and std::nullopt
    // stands for a cancel. Each call is recorded with its mode, format and filter list. C-DAC's
    // first filter is its own entry, as in the code 4 row of fileTypeList.
    void seamRecordsAndAnswers() {
        FilePrompt::set_test_mode(true);
        FilePrompt::set_next_answer(QString("/d/a b.txt"));
        FilePrompt::set_next_answer(std::nullopt);
        QCOMPARE(FilePrompt::ask(PromptMode::Open, FMT_MYLAI, nullptr), std::optional<std::string>("/d/a b.txt"));
        QCOMPARE(FilePrompt::ask(PromptMode::Save, FMT_CDAC, nullptr), std::optional<std::string>());
        const std::vector<FilePrompt::Request> r = FilePrompt::take_requests();
        QCOMPARE(r.size(), std::size_t(2));
        QCOMPARE(r[0].mode, PromptMode::Open);
        QCOMPARE(r[0].format, FMT_MYLAI);
        QCOMPARE(r[1].filters.value(0), QString("C-DAC File Format (*.TXT)"));
        // Turns the seam off so the real prompt is used again afterwards.
        FilePrompt::set_test_mode(false);
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test.
QTEST_MAIN(FilePromptTest)
#include "file_prompt_test.moc"
