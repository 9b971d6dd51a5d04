/*
 * Exercises the job window (frmProject) bound to one JobDocument in a fresh TestEnvironment. init
 * builds the record with addJob and then the window over it, so every test starts from the same
 * owner, two syntax files, CRLF comments, Zavod Idezuv output and an unchanged record. Tests reach
 * widgets by object name through find and check both directions of the binding: user input writes
 * into the record and marks it changed, while notifyChanged and setTitle push record values into
 * the widgets without marking anything. Message boxes and file dialogs go through the
 * environment's interaction recorder, which hands out queued answers and file names and records
 * what was shown. Modal dialogs are driven with driveNextModal.
 */
#include "frmProject.h"
#include "Interaction.h"
#include "JobDocument.h"
#include "MacroTable.h"
#include "ModalDriver.h"
#include "OpenJobTable.h"
#include "PictureButton.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "TestEnvironment.h"
#include "Twips.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

class TestJobWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void showsTheWholeRecord();
    void captionsTopicsAndLayout();
    void menus();
    void editsWriteThroughAndMarkChanged_data();
    void editsWriteThroughAndMarkChanged();
    void refreshFromRecordMarksNothing();
    void outputTypeMapsExportChoice();
    void closingAsksOnlyWhenChanged_data();
    void closingAsksOnlyWhenChanged();
    void yesSavesBeforeClosing();
    void runHandsTheMacroTableOver();
    void viewCallsFocusAndSelect();
    void arrowKeyMarksChangedAndClosingAsks();

    void reorderStates_data();
    void reorderStates();
    void removeSelectsTheLastItem();
    void addSyntaxFile_data();
    void addSyntaxFile();
    void reorderMouseSequences_data();
    void reorderMouseSequences();
    void reorderByKeyboard_data();
    void reorderByKeyboard();
    void reorderButtonsFollowTheListInTabOrder();
    void menuBarKeepsSharedAltLetters_data();
    void menuBarKeepsSharedAltLetters();
    void editorCommand_data();
    void editorCommand();
    void updateEditCommands_data();
    void updateEditCommands();
    void editCommandsAndUndo();
    void mouseSelectionEnablesCut();
    void dialogButtonsLeaveTheJobAlone();
    void tabIntoOptionGroupLandsOnTheSelectedOption();
    void everyControlHasAnAccessibleName();

private:
    // Builds the shared test record and hands it to the environment's document table, returning a
    // pointer the table now owns.
    JobDocument *addJob();
    // Real files as the job's syntax files, shown in the list.
    QStringList useSyntaxFiles(int count);
    // Encodes the Remove, Up and Down enable states as a three-character string.
    QString reorderState() const;
    // Returns null when no child has that name and type; the table-driven tests guard this with
    // QVERIFY2 so the failing name is reported.
    template <typename T> T *find(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }

    // Destroyed after the window in cleanup, since the window's record lives in this environment's
    // document table.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<frmProject> m_window;
    // Not owned: the unique_ptr went to the document table in addJob, so the pointer stays valid
    // until m_env is reset.
    JobDocument *m_job = nullptr;
    // Key for looking the record up again through documents().record(), which is where the tests
    // read the changed and in-use flags.
    int m_number = 0;
};

void TestJobWindow::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_job = addJob();
    m_number = m_job->jobNumber;
    // The window is built but not shown. Tests that need focus, painting, a double click or Tab
    // order show it themselves.
    m_window = std::make_unique<frmProject>(m_job, JobWindowServices{&m_env->flows(), {}, {}});
}

void TestJobWindow::cleanup()
{
    // Cleared so clipboard text from one test cannot enable Paste in the next.
    QGuiApplication::clipboard()->clear();
    m_window.reset();
    m_env.reset();
}

JobDocument *TestJobWindow::addJob()
{
    auto record = std::make_unique<JobDocument>();
    record->owner = QStringLiteral("analyst");
    record->syntaxFiles = {QStringLiteral("/data/prep.qsy"), QStringLiteral("/data/report.qsy")};
    record->comments = QStringLiteral("Monthly run\r\nsecond line");
    // The output folder is a real folder of the environment, so showsTheWholeRecord can compare it
    // with workFolder().
    record->outputFolder = m_env->workFolder();
    record->printOutput = 1;
    // intOutputType 1 selects optOutputType1 (Zavod Idezuv), and intExportWhat 1 is the value
    // outputTypeMapsExportChoice maps back to 0 when Viewer is chosen.
    record->intOutputType = 1;
    record->intExportWhat = 1;
    record->intExpFileType = 1;
    record->strSyntaxInput = QStringLiteral("INTERACTIVE");
    record->strSyntaxError = QStringLiteral("CONTINUE");
    // The working copy is written to disk so that closingAsksOnlyWhenChanged can see a completed
    // close delete it.
    record->strTempFileName = m_env->writeFile(QStringLiteral("tmp/newfile1.qpj"), "x");
    // Only a path: nothing writes it until a Yes answer saves. closingAsksOnlyWhenChanged checks
    // that it still does not exist after a close.
    record->strRealFileName = m_env->path(QStringLiteral("work/monthly.qpj"));
    record->macros = {{QStringLiteral("@year"), QStringLiteral("Year"), QStringLiteral("2026"),
                       QStringLiteral("No")}};
    // The title is the real file name, which showsTheWholeRecord expects as the window title.
    record->setTitle(record->strRealFileName);
    JobDocument *job = record.get();
    m_env->documents().addEntry(std::move(record));
    job->setHasFile(true);
    return job;
}

void TestJobWindow::showsTheWholeRecord()
{
    // The window takes its title from the record's title, here the real file name set in addJob.
    QCOMPARE(m_window->windowTitle(), m_job->strRealFileName);
    QCOMPARE(find<QLineEdit>("owner")->text(), QStringLiteral("analyst"));
    auto *list = find<QListWidget>("syntaxfilenames");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("/data/prep.qsy"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("/data/report.qsy"));
    // The record stores CRLF; the box shows the same text with plain newlines.
    QCOMPARE(find<QPlainTextEdit>("Comments")->toPlainText(),
             QStringLiteral("Monthly run\nsecond line"));
    QCOMPARE(find<QLineEdit>("FolderforOutput")->text(), m_env->workFolder());
    QVERIFY(find<QCheckBox>("chkPrintoutput")->isChecked());
    QVERIFY(find<QRadioButton>("optOutputType1")->isChecked());
    QVERIFY(!find<QRadioButton>("optOutputType0")->isChecked());
    // "INTERACTIVE" is shown as the first syntax-input option and "CONTINUE" as the first error
    // option.
    QVERIFY(find<QRadioButton>("optSyntaxInput0")->isChecked());
    QVERIFY(find<QRadioButton>("optSyntaxError0")->isChecked());
    // Each option carries its position in the group as an "index" property.
    QCOMPARE(find<QRadioButton>("optSyntaxError1")->property("index").toInt(), 1);
    // Zavod Idezuv output cannot be published.
    QVERIFY(!find<QPushButton>("cmdPubToWeb")->isEnabled());

    // Building the window registers it as the record's view.
    QCOMPARE(m_job->view(), static_cast<JobView *>(m_window.get()));
    QVERIFY(!m_env->documents().record(m_number)->isChanged());
    // Making the window does not change the record.
    QCOMPARE(m_job->intExportWhat, 1);
    QCOMPARE(m_job->strSyntaxInput, QStringLiteral("INTERACTIVE"));

    // A new title of the record is the window's title.
    m_job->setTitle(QStringLiteral("/elsewhere/x.qpj"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("/elsewhere/x.qpj"));
}

void TestJobWindow::captionsTopicsAndLayout()
{
    // One row per control: object name, the StringTable id of its caption, and its What's This
    // topic. 0 is expected where none is set, which an absent property also reads as.
    const struct
    {
        const char *name;
        int id;
        int topic;
    } controls[] = {
        {"lblCreateOwn", 15, 100},    {"lblSyntaxFile", 16, 102},  {"lblComments", 17, 106},
        {"cmdAdd", 19, 104},          {"cmdRemove", 20, 105},      {"chkPrintoutput", 21, 108},
        {"FraFolderOutput", 22, 109}, {"cmdBrowse", 23, 111},      {"cmdSubstitute", 24, 114},
        {"cmdEdit", 85, 128},         {"cmdPubToWeb", 170, 0},     {"cmdExport", 133, 113},
        {"fraOutputType", 159, 0},    {"optOutputType0", 160, 0},  {"optOutputType1", 161, 0},
        {"fraSyntaxInput", 199, 0},   {"optSyntaxInput0", 200, 0}, {"optSyntaxInput1", 201, 0},
        {"fraSyntaxError", 209, 0},   {"optSyntaxError0", 210, 0}, {"optSyntaxError1", 211, 0}};
    for (const auto &control : controls) {
        QWidget *widget = find<QWidget>(control.name);
        QVERIFY2(widget, control.name);
        // Group boxes keep their caption in title(); buttons, labels and options keep it in the
        // "text" property.
        const QString caption = qobject_cast<QGroupBox *>(widget)
                                    ? qobject_cast<QGroupBox *>(widget)->title()
                                    : widget->property("text").toString();
        // Alt letters the menu bar uses are taken away (menuBarKeepsSharedAltLetters).
        QCOMPARE(QString(caption).remove(QLatin1Char('&')),
                 StringTable::text(control.id).remove(QLatin1Char('&')));
        QCOMPARE(widget->property("whatsThisTopic").toInt(), control.topic);
    }
    QCOMPARE(find<QWidget>("syntaxfilenames")->property("whatsThisTopic").toInt(), 103);
    QCOMPARE(find<QWidget>("cmdUp")->property("whatsThisTopic").toInt(), 126);
    QCOMPARE(find<QWidget>("cmdDown")->property("whatsThisTopic").toInt(), 127);

    // Starting states: nothing selected, nothing to reorder.
    QVERIFY(!find<QPushButton>("cmdRemove")->isEnabled());
    QVERIFY(!find<QPushButton>("cmdEdit")->isEnabled());
    // The up and down controls are PictureButtons, whose disabled look is checked through
    // showsDisabled rather than isEnabled.
    QVERIFY(find<PictureButton>("cmdUp")->showsDisabled());
    QVERIFY(find<PictureButton>("cmdDown")->showsDisabled());
    // No publishing server configured: the button is not there at all.
    QVERIFY(!find<QPushButton>("cmdPubToWeb")->isVisibleTo(m_window.get()));

    // Layout is given in twips and converted through Twips, so these checks hold whatever pixel
    // factor Twips applies.
    QCOMPARE(find<QWidget>("owner")->geometry(), Twips::rect(1260, 60, 6492, 312));
    QCOMPARE(find<QWidget>("cmdSubstitute")->geometry(), Twips::rect(6240, 5460, 1512, 372));
    // FolderforOutput sits inside the FraFolderOutput frame, so its geometry checked below is
    // relative to that frame.
    QCOMPARE(find<QWidget>("FolderforOutput")->parentWidget()->objectName(),
             QStringLiteral("FraFolderOutput"));
    QCOMPARE(find<QWidget>("FolderforOutput")->geometry(), Twips::rect(96, 252, 6108, 288));
    // The minimum size is the form's twip size converted through Twips::toPixels.
    QCOMPARE(m_window->minimumSize(), QSize(Twips::toPixels(7875), Twips::toPixels(5910)));
}

void TestJobWindow::menus()
{
    QStringList titles;
    // Each entry reads as objectName=title, so both the names and the '&' Alt letters of the five
    // menus are checked in menu-bar order.
    for (QMenu *menu : m_window->menus())
        titles << menu->objectName() + QLatin1Char('=') + menu->title();
    QCOMPARE(titles,
             (QStringList{QStringLiteral("MnuFile=&File"), QStringLiteral("MnuEdit=&Edit"),
                          QStringLiteral("MnuRun=&Run"), QStringLiteral("MnuWindows=&Windows"),
                          QStringLiteral("MnuHelp=&Help")}));

    // Expected caption, shortcut text ("" for none) and enable state per action. Undo is the only
    // one that starts disabled.
    const struct
    {
        const char *name;
        const char *caption;
        const char *shortcut;
        bool enabled;
    } items[] = {{"MnuFileNew", "&New", "Ctrl+N", true},
                 {"MnuFileOpen", "&Open Prod. Job...", "Ctrl+O", true},
                 {"MnuFileClose", "&Close", "", true},
                 {"mnuFileSave", "&Save", "Ctrl+S", true},
                 {"mnuFileSaveAs", "Save &As...", "", true},
                 {"MnuFilePrint", "&Print", "Ctrl+P", true},
                 {"MnuFileExit", "E&xit", "", true},
                 {"MnuEditUndo", "&Undo", "Ctrl+Z", false},
                 {"MnuEditCut", "Cu&t", "Ctrl+X", true},
                 {"MnuEditCopy", "&Copy", "Ctrl+C", true},
                 {"MnuEditPaste", "&Paste", "Ctrl+V", true},
                 {"MnuEditDel", "&Delete", "Del", true},
                 {"MnuEditSelAll", "Select &All", "Ctrl+A", true},
                 {"mnuEditOptions", "&Options...", "", true},
                 {"MnuRunProdJob", "&Production Job", "", true},
                 {"MnuWinCascade", "&Cascade", "", true},
                 {"MnuHlpCont", "Help &Contents", "F1", true},
                 {"MnuHlpAbout", "&About Runwright...", "", true}};
    for (const auto &item : items) {
        auto *action = find<QAction>(item.name);
        QVERIFY2(action, item.name);
        QCOMPARE(action->text(), QLatin1String(item.caption));
        QCOMPARE(action->shortcut().toString(), QLatin1String(item.shortcut));
        QCOMPARE(action->isEnabled(), item.enabled);
    }
    QStringList fileMenu;
    // constFirst is the File menu. Separators are listed by object name too, so each separator
    // needs a name for this order to match.
    for (QAction *action : m_window->menus().constFirst()->actions())
        fileMenu << action->objectName();
    QCOMPARE(fileMenu, (QStringList{QStringLiteral("MnuFileNew"), QStringLiteral("MnuFileOpen"),
                                    QStringLiteral("MnuFileClose"), QStringLiteral("mnuFileSep1"),
                                    QStringLiteral("mnuFileSave"), QStringLiteral("mnuFileSaveAs"),
                                    QStringLiteral("MnuFileSep2"), QStringLiteral("MnuFilePrint"),
                                    QStringLiteral("MnuFileSep3"), QStringLiteral("MnuFileExit")}));
}

void TestJobWindow::editsWriteThroughAndMarkChanged_data()
{
    QTest::addColumn<QString>("edit");
    // marks: whether the record ends up flagged changed after the edit.
    QTest::addColumn<bool>("marks");
    QTest::newRow("key in owner") << "owner key" << true;
    // An arrow key changes no text but still marks the record changed.
    QTest::newRow("arrow key in owner") << "owner arrow" << true;
    QTest::newRow("key in output folder") << "folder key" << true;
    QTest::newRow("comments typed") << "comments" << true;
    QTest::newRow("print box clicked") << "print" << true;
    QTest::newRow("other syntax input") << "batch" << true;
    QTest::newRow("other error behaviour") << "stop" << true;
    QTest::newRow("Viewer chosen") << "viewer" << true;
    // Setting the text from code writes through but marks nothing, so marking follows user input
    // rather than text changes.
    QTest::newRow("owner set from code") << "owner code" << false;
}

void TestJobWindow::editsWriteThroughAndMarkChanged()
{
    QFETCH(QString, edit);
    QFETCH(bool, marks);
    if (edit == QLatin1String("owner key")) {
        QTest::keyClicks(find<QLineEdit>("owner"), QStringLiteral("2"));
        // A typed "2" lands after the existing text, giving "analyst2" in the record at once.
        QCOMPARE(m_job->owner, QStringLiteral("analyst2"));
    } else if (edit == QLatin1String("owner arrow")) {
        QTest::keyClick(find<QLineEdit>("owner"), Qt::Key_Left);
        QCOMPARE(m_job->owner, QStringLiteral("analyst"));
    } else if (edit == QLatin1String("folder key")) {
        auto *folder = find<QLineEdit>("FolderforOutput");
        folder->selectAll();
        QTest::keyClicks(folder, QStringLiteral("/srv/out"));
        QCOMPARE(m_job->outputFolder, QStringLiteral("/srv/out"));
    } else if (edit == QLatin1String("comments")) {
        auto *comments = find<QPlainTextEdit>("Comments");
        comments->moveCursor(QTextCursor::End);
        QTest::keyClick(comments, Qt::Key_Return);
        QTest::keyClicks(comments, QStringLiteral("third"));
        // Return typed in the box reaches the record as CRLF, matching the stored form of the
        // first two lines.
        QCOMPARE(m_job->comments, QStringLiteral("Monthly run\r\nsecond line\r\nthird"));
    } else if (edit == QLatin1String("print")) {
        QTest::mouseClick(find<QCheckBox>("chkPrintoutput"), Qt::LeftButton);
        // The record starts with printOutput 1, so one click clears the box and writes 0.
        QCOMPARE(m_job->printOutput, 0);
    } else if (edit == QLatin1String("batch")) {
        find<QRadioButton>("optSyntaxInput1")->click();
        QCOMPARE(m_job->strSyntaxInput, QStringLiteral("BATCH"));
    } else if (edit == QLatin1String("stop")) {
        find<QRadioButton>("optSyntaxError1")->click();
        QCOMPARE(m_job->strSyntaxError, QStringLiteral("STOP"));
    } else if (edit == QLatin1String("viewer")) {
        find<QRadioButton>("optOutputType0")->click();
        QCOMPARE(m_job->intOutputType, 0);
    } else if (edit == QLatin1String("owner code")) {
        find<QLineEdit>("owner")->setText(QStringLiteral("someone"));
        QCOMPARE(m_job->owner, QStringLiteral("someone"));
    }
    QCOMPARE(m_env->documents().record(m_number)->isChanged(), marks);
}

void TestJobWindow::refreshFromRecordMarksNothing()
{
    m_job->owner = QStringLiteral("reader");
    m_job->syntaxFiles = {QStringLiteral("/x.qsy")};
    m_job->comments = QStringLiteral("a\r\nb");
    m_job->outputFolder = QStringLiteral("/out");
    m_job->printOutput = 0;
    // Set through selectOutputType rather than the field, so the record itself remaps the export
    // choice. That is where the intExportWhat of 0 checked at the end comes from.
    m_job->selectOutputType(0);
    m_job->strSyntaxInput = QStringLiteral("BATCH");
    m_job->strSyntaxError = QStringLiteral("STOP");
    // notifyChanged is what pushes the edited values into the widgets checked below.
    m_job->notifyChanged();

    QCOMPARE(find<QLineEdit>("owner")->text(), QStringLiteral("reader"));
    QCOMPARE(find<QListWidget>("syntaxfilenames")->count(), 1);
    QCOMPARE(find<QPlainTextEdit>("Comments")->toPlainText(), QStringLiteral("a\nb"));
    QCOMPARE(find<QLineEdit>("FolderforOutput")->text(), QStringLiteral("/out"));
    QVERIFY(!find<QCheckBox>("chkPrintoutput")->isChecked());
    QVERIFY(find<QRadioButton>("optOutputType0")->isChecked());
    QVERIFY(find<QRadioButton>("optSyntaxInput1")->isChecked());
    QVERIFY(find<QRadioButton>("optSyntaxError1")->isChecked());
    // With Viewer output selected, publishing is available again.
    QVERIFY(find<QPushButton>("cmdPubToWeb")->isEnabled());
    QVERIFY(!m_env->documents().record(m_number)->isChanged());
    // Showing the record left its values alone.
    QCOMPARE(m_job->comments, QStringLiteral("a\r\nb"));
    QCOMPARE(m_job->intExportWhat, 0);
}

void TestJobWindow::outputTypeMapsExportChoice()
{
    auto *viewer = find<QRadioButton>("optOutputType0");
    auto *zavod = find<QRadioButton>("optOutputType1");
    auto *publish = find<QPushButton>("cmdPubToWeb");
    viewer->click();
    QCOMPARE(m_job->intExportWhat, 0); // "document without charts" back to "document"
    QCOMPARE(m_job->intExpFileType, 0);
    QVERIFY(publish->isEnabled());

    // Charts Only has no place in the Zavod Idezuv list: it becomes Nothing, and stays so.
    m_job->intExportWhat = 2;
    m_env->documents().record(m_number)->setChanged(false);
    zavod->click();
    // Worked through: 2 with Zavod Idezuv chosen becomes 3, and the file type follows to 1.
    QCOMPARE(m_job->intExportWhat, 3);
    QCOMPARE(m_job->intExpFileType, 1);
    QVERIFY(!publish->isEnabled());
    QVERIFY(m_env->documents().record(m_number)->isChanged());
    viewer->click();
    // Only 1 is mapped back to 0 on the way to Viewer, so 3 survives the switch.
    QCOMPARE(m_job->intExportWhat, 3);

    // Choosing the option already selected runs nothing.
    m_env->documents().record(m_number)->setChanged(false);
    // 1 is the value a real switch to Viewer turns into 0. Staying 1 after the click shows no
    // handler ran.
    m_job->intExportWhat = 1;
    viewer->click();
    QCOMPARE(m_job->intExportWhat, 1);
    QVERIFY(!m_env->documents().record(m_number)->isChanged());
}

void TestJobWindow::closingAsksOnlyWhenChanged_data()
{
    QTest::addColumn<bool>("changed");
    // 0 queues no answer, for the case where no box should appear; otherwise the code the recorder
    // returns for the one question.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("unchanged") << false << 0 << true;
    QTest::newRow("changed, Cancel") << true << 2 << false;
    QTest::newRow("changed, No") << true << 7 << true;
}

void TestJobWindow::closingAsksOnlyWhenChanged()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    m_job->setChanged(changed);
    if (answer)
        m_env->interaction().setNextAnswer(answer);
    // unloaded fires once per completed close; a refused close must leave it silent.
    QSignalSpy unloaded(m_window.get(), &frmProject::unloaded);
    const QString workingCopy = m_job->strTempFileName;

    // close() returns whether the window actually closed.
    QCOMPARE(m_window->close(), closes);
    if (changed) {
        QCOMPARE(m_env->interaction().shown().size(), 1);
        const auto &box = m_env->interaction().shown().constFirst();
        QCOMPARE(box.text,
                 QStringLiteral("Save Changes to ") + m_job->strRealFileName + QLatin1Char('?'));
        QCOMPARE(box.style, 3);
        QCOMPARE(box.caption, StringTable::title());
    } else {
        QVERIFY(m_env->interaction().shown().isEmpty());
    }
    // A completed close releases the record and deletes the working copy. A refused one keeps
    // both.
    QCOMPARE(unloaded.size(), closes ? 1 : 0);
    QCOMPARE(m_env->documents().record(m_number)->inUse(), !closes);
    QCOMPARE(QFile::exists(workingCopy), !closes);
    // Neither No nor an unchanged record saves, so the real file is never written here.
    QVERIFY(!QFile::exists(m_job->strRealFileName));
}

void TestJobWindow::yesSavesBeforeClosing()
{
    // Marked changed so that closing asks, and the queued answer 6 below is taken as the Yes this
    // test is named for.
    m_env->documents().record(m_number)->setChanged(true);
    // The save fails (its folder is missing): the window stays open with its changes.
    m_job->strRealFileName = m_env->path(QStringLiteral("missing/monthly.qpj"));
    m_env->interaction().setNextAnswer(6);
    // The failed save refuses the close rather than discarding the changes.
    QVERIFY(!m_window->close());
    QVERIFY(m_env->documents().record(m_number)->inUse());
    QVERIFY(m_env->documents().record(m_number)->isChanged());

    m_job->strRealFileName = m_env->path(QStringLiteral("work/monthly.qpj"));
    // The recorded boxes from the first attempt are cleared, and an answer is queued again for the
    // second question.
    m_env->interaction().clear();
    m_env->interaction().setNextAnswer(6);
    QVERIFY(m_window->close());
    const QByteArray saved = TestEnvironment::readFile(m_job->strRealFileName);
    // The save writes the record as text starting with the owner line, and the macro table goes
    // with it.
    QVERIFY(saved.startsWith("*Creator/owner: analyst."));
    QVERIFY(saved.contains("@year"));
    QVERIFY(!m_env->documents().record(m_number)->inUse());
}

void TestJobWindow::runHandsTheMacroTableOver()
{
    // The run checks the syntax files first: the first is missing, so it stops there with
    // the list's item selected, after the macro table was handed over.
    find<QAction>("MnuRunProdJob")->trigger();
    // The message is the missing path, a blank and StringTable text 36. No other box appears, so
    // the run stops at the first file.
    QCOMPARE(m_env->interaction().boxTexts(),
             QStringList{QStringLiteral("/data/prep.qsy ") + StringTable::text(36)});
    QCOMPARE(find<QListWidget>("syntaxfilenames")->currentRow(), 0);
}

void TestJobWindow::viewCallsFocusAndSelect()
{
    // focusSyntaxFile both selects row 1 and moves keyboard focus to the list.
    m_window->focusSyntaxFile(1);
    auto *list = find<QListWidget>("syntaxfilenames");
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(m_window->focusWidget(), list);

    auto *folder = find<QLineEdit>("FolderforOutput");
    folder->setText(QStringLiteral("  /out  "));
    m_window->selectOutputFolder();
    // The selection skips the blanks: in "  /out  " it covers only the four characters "/out".
    QCOMPARE(folder->selectedText(), QStringLiteral("/out"));
    QCOMPARE(m_window->focusWidget(), folder);

    m_window->focusPrintCheck();
    QCOMPARE(m_window->focusWidget(), find<QWidget>("chkPrintoutput"));
}

void TestJobWindow::arrowKeyMarksChangedAndClosingAsks()
{
    // Right arrow moves the cursor without changing the text, yet it marks the record changed, so
    // the close below must ask.
    QTest::keyClick(find<QLineEdit>("owner"), Qt::Key_Right);
    QVERIFY(m_env->documents().record(m_number)->isChanged());
    m_env->interaction().setNextAnswer(Interaction::Cancel);
    QVERIFY(!m_window->close());
    // The only box shown is the save question, and Cancel keeps the window open.
    QCOMPARE(m_env->interaction().boxTexts(),
             QStringList{QStringLiteral("Save Changes to ") + m_job->strRealFileName +
                         QLatin1Char('?')});
}

QStringList TestJobWindow::useSyntaxFiles(int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << m_env->writeFile(QStringLiteral("syntax/s%1.qsy").arg(i), "ECHO 'x'.\n");
    m_job->syntaxFiles = files;
    // The list widget is refreshed from the record only by this call.
    m_job->notifyChanged();
    return files;
}

QString TestJobWindow::reorderState() const
{
    // Remove and Edit, Up, Down: "+" enabled, "-" disabled.
    const auto sign = [](bool enabled) { return enabled ? QLatin1Char('+') : QLatin1Char('-'); };
    QString state;
    // Remove's state stands for Edit too; reorderStates checks that Edit follows the first sign.
    state += sign(find<QPushButton>("cmdRemove")->isEnabled());
    state += sign(!find<PictureButton>("cmdUp")->showsDisabled());
    state += sign(!find<PictureButton>("cmdDown")->showsDisabled());
    return state;
}

void TestJobWindow::reorderStates_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("select"); // -1: nothing; -2: remove the last item after selecting it
    QTest::addColumn<QString>("state");
    // Worked through: "first of several" is "+-+", meaning Remove is on, Up is off with nothing
    // above row 0, and Down is on.
    QTest::newRow("just loaded") << 3 << -1 << "---";
    QTest::newRow("first of several") << 3 << 0 << "+-+";
    QTest::newRow("middle") << 3 << 1 << "+++";
    QTest::newRow("last of several") << 3 << 2 << "++-";
    QTest::newRow("only item") << 1 << 0 << "+--";
    QTest::newRow("after removing the only item") << 1 << -2 << "---";
}

void TestJobWindow::reorderStates()
{
    QFETCH(int, count);
    QFETCH(int, select);
    QFETCH(QString, state);
    useSyntaxFiles(count);
    auto *list = find<QListWidget>("syntaxfilenames");
    // Selected with a real click on the item's centre, so the window's own selection handling sets
    // the buttons.
    if (select >= 0)
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(select)).center());
    // With one item, selecting it and removing it empties the list, so all three controls go off
    // again.
    if (select == -2) {
        list->setCurrentRow(count - 1);
        find<QPushButton>("cmdRemove")->click();
        QCOMPARE(list->count(), count - 1);
    }
    QCOMPARE(reorderState(), state);
    QCOMPARE(find<QPushButton>("cmdEdit")->isEnabled(), state.at(0) == QLatin1Char('+'));
}

void TestJobWindow::removeSelectsTheLastItem()
{
    const QStringList files = useSyntaxFiles(3);
    auto *list = find<QListWidget>("syntaxfilenames");
    list->setCurrentRow(0);
    find<QPushButton>("cmdRemove")->click();
    QCOMPARE(m_job->syntaxFiles, (QStringList{files.at(1), files.at(2)}));
    // Removing row 0 of three leaves two, and the selection goes to row 1, the new last item,
    // hence "++-".
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(reorderState(), QStringLiteral("++-"));
    QCOMPARE(m_window->focusWidget(), list);
    // Removing a file also moves focus back to the list.
    QVERIFY(m_env->documents().record(m_number)->isChanged());
}

void TestJobWindow::addSyntaxFile_data()
{
    QTest::addColumn<QString>("chosen"); // below the test root; "" cancels
    QTest::addColumn<bool>("added");
    QTest::newRow("existing file") << "syntax/s0.qsy" << true;
    // s1 is already in the list and is still added again: duplicates are accepted.
    QTest::newRow("the same file again") << "syntax/s1.qsy" << true;
    // The dialog is asked for an existing file, yet a typed missing name gets through and must
    // still not be added.
    QTest::newRow("typed name of a missing file") << "syntax/none.qsy" << false;
    QTest::newRow("cancelled") << "" << false;
}

void TestJobWindow::addSyntaxFile()
{
    QFETCH(QString, chosen);
    QFETCH(bool, added);
    const QStringList files = useSyntaxFiles(2);
    // With no file name queued, the open dialog returns nothing, which the window takes as Cancel.
    if (!chosen.isEmpty())
        m_env->interaction().setNextFileName(m_env->path(chosen));
    find<QPushButton>("cmdAdd")->click();

    const auto &shown = m_env->interaction().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, QStringLiteral("open"));
    QCOMPARE(shown.at(0).request.title, StringTable::text(103));
    QCOMPARE(shown.at(0).request.filter, StringTable::text(113));
    QVERIFY(shown.at(0).request.mustExist);
    // The open dialog is asked with its title and filter from StringTable and must start without a
    // file name.
    QVERIFY(shown.at(0).request.fileName.isEmpty());

    auto *list = find<QListWidget>("syntaxfilenames");
    QCOMPARE(list->count(), added ? 3 : 2);
    QCOMPARE(m_job->syntaxFiles.size(), added ? 3 : 2);
    QCOMPARE(m_env->documents().record(m_number)->isChanged(), added);
    if (added) {
        QCOMPARE(m_job->syntaxFiles.last(), m_env->path(chosen));
        // An added file is appended and selected as the new last row (2 of 3), so Down turns off.
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(reorderState(), QStringLiteral("++-"));
        // The next Add starts without a name again.
        find<QPushButton>("cmdAdd")->click();
        QVERIFY(m_env->interaction().shown().at(1).request.fileName.isEmpty());
    }
}

void TestJobWindow::reorderMouseSequences_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QPoint>("releaseAt");
    // newRow: where the middle file (row 1) should end up.
    QTest::addColumn<int>("newRow"); // -1: not moved
    QTest::newRow("up, released inside") << "cmdUp" << QPoint(5, 5) << 0;
    QTest::newRow("down, released inside") << "cmdDown" << QPoint(5, 5) << 2;
    // Dragging 60 pixels down leaves the button before the release, so nothing moves.
    QTest::newRow("up, dragged off and released") << "cmdUp" << QPoint(5, 60) << -1;
    // The leftmost column counts as outside.
    QTest::newRow("down, released on the left edge") << "cmdDown" << QPoint(0, 5) << -1;
}

void TestJobWindow::reorderMouseSequences()
{
    QFETCH(QString, button);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, newRow);
    const QStringList files = useSyntaxFiles(3);
    auto *list = find<QListWidget>("syntaxfilenames");
    list->setCurrentRow(1);
    // Cleared so that only a completed press and release can mark the record.
    m_env->documents().record(m_number)->setChanged(false);
    auto *picture = m_window->findChild<PictureButton *>(button);

    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(picture->shownPicture(), QStringLiteral("down"));
    // A hand-built move with the left button held, delivered straight to the button, stands for
    // dragging while it is pressed.
    QMouseEvent move(QEvent::MouseMove, releaseAt, picture->mapToGlobal(releaseAt), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &move);
    const bool inside = newRow >= 0;
    // Leaving the button while pressed shows the up picture again; inside it stays down.
    QCOMPARE(picture->shownPicture(), inside ? QStringLiteral("down") : QStringLiteral("up"));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, releaseAt);

    QCOMPARE(m_env->documents().record(m_number)->isChanged(), inside);
    if (!inside) {
        QCOMPARE(picture->shownPicture(), QStringLiteral("up"));
        QCOMPARE(m_job->syntaxFiles, files);
        QCOMPARE(list->currentRow(), 1);
        return;
    }
    QCOMPARE(list->currentRow(), newRow);
    QCOMPARE(m_job->syntaxFiles.at(newRow), files.at(1));
    QCOMPARE(list->item(newRow)->text(), files.at(1));
    // The moved item is now first or last: that direction is disabled.
    QCOMPARE(reorderState(), newRow == 0 ? QStringLiteral("+-+") : QStringLiteral("++-"));
}

void TestJobWindow::reorderByKeyboard_data()
{
    QTest::addColumn<QString>("keys"); // "space cmdUp", "alt Down", ...
    QTest::addColumn<int>("startRow");
    // newRow: where the file that started at startRow should land.
    QTest::addColumn<int>("newRow"); // -1: not moved
    QTest::newRow("Space on Up") << "space cmdUp" << 1 << 0;
    QTest::newRow("Space on Down") << "space cmdDown" << 1 << 2;
    // Up on the first row is disabled, so Space neither shows it pressed nor moves anything.
    QTest::newRow("Space on disabled Up") << "space cmdUp" << 0 << -1;
    QTest::newRow("Alt+Up in the list") << "alt Up" << 2 << 1;
    QTest::newRow("Alt+Down in the list") << "alt Down" << 0 << 1;
    QTest::newRow("Alt+Down on the last file") << "alt Down" << 2 << -1;
    QTest::newRow("assistive press on Down") << "action cmdDown" << 0 << 1;
    QTest::newRow("assistive press on disabled Down") << "action cmdDown" << 2 << -1;
}

void TestJobWindow::reorderByKeyboard()
{
    QFETCH(QString, keys);
    QFETCH(int, startRow);
    QFETCH(int, newRow);
    const QStringList files = useSyntaxFiles(3);
    auto *list = find<QListWidget>("syntaxfilenames");
    list->setCurrentRow(startRow);
    m_env->documents().record(m_number)->setChanged(false);
    const QStringList parts = keys.split(QLatin1Char(' '));
    if (parts.at(0) == QLatin1String("space")) {
        auto *picture = m_window->findChild<PictureButton *>(parts.at(1));
        // The press only shows the pressed picture; the move happens on the release.
        QTest::keyPress(picture, Qt::Key_Space);
        // Pressed while Space is held, unless disabled.
        QCOMPARE(picture->shownPicture(),
                 newRow >= 0 ? QStringLiteral("down") : QStringLiteral("disabled"));
        QTest::keyRelease(picture, Qt::Key_Space);
    } else if (parts.at(0) == QLatin1String("action")) {
        auto *picture = m_window->findChild<PictureButton *>(parts.at(1));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(picture);
        QVERIFY(accessible && accessible->actionInterface());
        // The accessibility press action moves the file the same way a click does, and does
        // nothing when the direction is disabled.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        // Alt with an arrow, with focus in the list, moves the current file one row in that
        // direction.
        QTest::keyClick(list, parts.at(1) == QLatin1String("Up") ? Qt::Key_Up : Qt::Key_Down,
                        Qt::AltModifier);
    }
    QCOMPARE(m_env->documents().record(m_number)->isChanged(), newRow >= 0);
    if (newRow < 0) {
        QCOMPARE(m_job->syntaxFiles, files);
        QCOMPARE(list->currentRow(), startRow);
        return;
    }
    QCOMPARE(list->currentRow(), newRow);
    // Worked through: "Alt+Up in the list" moves the file from row 2 to row 1, and the selection
    // follows it.
    QCOMPARE(m_job->syntaxFiles.at(newRow), files.at(startRow));
    QCOMPARE(list->item(newRow)->text(), files.at(startRow));
}

void TestJobWindow::reorderButtonsFollowTheListInTabOrder()
{
    useSyntaxFiles(3);
    // Shown and activated because Tab order and focus drawing need a live window.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *list = find<QListWidget>("syntaxfilenames");
    list->setCurrentRow(1);
    list->setFocus();
    QStringList order;
    QImage upFocused;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
        // Grabbed while Up has focus, to compare with its look once focus has moved on to Add.
        if (i == 0)
            upFocused = find<PictureButton>("cmdUp")->grab().toImage();
    }
    // The picture buttons come straight after the list in Tab order, before Add.
    QCOMPARE(order, (QStringList{"cmdUp", "cmdDown", "cmdAdd"}));
    // The keyboard focus is drawn on the picture.
    QVERIFY(find<PictureButton>("cmdUp")->grab().toImage() != upFocused);
}

void TestJobWindow::menuBarKeepsSharedAltLetters_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    // The window's menus use F, E, R, W and H.
    QTest::newRow("Edit... yields to Edit") << "cmdEdit"
                                            << "Edit...";
    // Captions without any '&' lost their Alt letter to a menu-bar letter.
    QTest::newRow("Batch yields to Help") << "optSyntaxInput1"
                                          << "Batch";
    QTest::newRow("Remove yields to Run") << "cmdRemove"
                                          << "Remove";
    // Add and Export keep an '&' on a letter the menu bar does not take.
    QTest::newRow("Add keeps its letter") << "cmdAdd"
                                          << "&Add...";
    QTest::newRow("Export keeps its letter") << "cmdExport"
                                             << "E&xport Options...";
    QTest::newRow("Interactive keeps its letter") << "optSyntaxInput0"
                                                  << "&Interactive";
}

void TestJobWindow::menuBarKeepsSharedAltLetters()
{
    QFETCH(QString, control);
    QFETCH(QString, caption);
    auto *button = m_window->findChild<QAbstractButton *>(control);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
}

void TestJobWindow::editorCommand_data()
{
    QTest::addColumn<QString>("editor"); // "@EDITOR@": a script in a folder with blanks
    QTest::addColumn<QString>("file");   // below the test root
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("started");
    const QString editorInFolderWithBlanks = QStringLiteral("@EDITOR@");
    QTest::newRow("editor path with blanks") << editorInFolderWithBlanks << "syntax/s0.qsy"
                                             << "" << true;
    // An editor setting of only blanks counts as none configured.
    QTest::newRow("no editor configured") << "  "
                                          << "syntax/s0.qsy" << StringTable::text(130) << false;
    QTest::newRow("file gone") << editorInFolderWithBlanks << "syntax/gone.qsy"
                               << "@ROOT@/syntax/gone.qsy " + StringTable::text(36) << false;
    QTest::newRow("editor cannot be executed")
        << "@ROOT@/my tools/notes.txt"
        << "syntax/s0.qsy" << StringTable::text(145) << false;
    // A missing editor shows no box here and starts nothing.
    QTest::newRow("editor missing") << "@ROOT@/my tools/none"
                                    << "syntax/s0.qsy"
                                    << "" << false;
}

void TestJobWindow::editorCommand()
{
    QFETCH(QString, editor);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(bool, started);
    const QString root = m_env->root();
    useSyntaxFiles(1);
    const QString record = m_env->path(QStringLiteral("editor-arguments.txt"));
    // The script writes each argument on its own line to a .part file and then renames it, so the
    // file appears only complete and QTRY_VERIFY below cannot read half of it.
    const QString script = m_env->writeFile(
        QStringLiteral("my tools/edit file.sh"),
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\n"
                       "mv '%1.part' '%1'\n")
            .arg(record)
            .toUtf8());
    // Only the script is made executable; notes.txt stays plain, for the "cannot be executed" row.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env->writeFile(QStringLiteral("my tools/notes.txt"), "not a program");
    // Placeholders become the real script path and test root, so message texts can name files
    // under the root.
    editor.replace(QLatin1String("@EDITOR@"), script).replace(QLatin1String("@ROOT@"), root);
    message.replace(QLatin1String("@ROOT@"), root);
    // The window takes its editor from this program setting.
    SettingsStore::instance().writeProgramSetting(QStringLiteral("Text Editor"), editor);

    // The one syntax file may not exist (the "file gone" row); the edit attempt must report it.
    m_job->syntaxFiles = {m_env->path(file)};
    m_job->notifyChanged();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *list = find<QListWidget>("syntaxfilenames");
    list->setCurrentRow(0);
    // A double click on the item opens it exactly as Edit does.
    const QPoint item = list->visualItemRect(list->item(0)).center();
    // One click first selects the item, then the double click opens it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);

    QCOMPARE(m_env->interaction().boxTexts(),
             message.isEmpty() ? QStringList() : QStringList{message});
    if (started) {
        // The path is the editor's one argument, blanks and all.
        QTRY_VERIFY(QFile::exists(record));
        QCOMPARE(TestEnvironment::readFile(record),
                 (m_env->path(file) + QLatin1Char('\n')).toUtf8());
    } else {
        QVERIFY(!QFile::exists(record));
    }
    QCOMPARE(list->currentRow(), 0);
    // Opening an editor, successful or not, leaves the selection and marks nothing.
    QVERIFY(!m_env->documents().record(m_number)->isChanged());
}

void TestJobWindow::updateEditCommands_data()
{
    QTest::addColumn<QString>("focus"); // "owner", "owner selected", "list", "minimised"
    QTest::addColumn<bool>("clipboardText");
    // Six signs in this order. Worked through: "owner with text on the clipboard" gives "+---+-",
    // meaning Select All on, Delete, Cut and Copy off without a selection, Paste on for the
    // clipboard text, and Undo off.
    QTest::addColumn<QString>("enabled"); // SelAll, Del, Cut, Copy, Paste, Undo
    // Every item starts enabled but Undo.
    QTest::newRow("text box, no selection, empty clipboard") << "owner" << false
                                                             << "+----"
                                                                "-";
    QTest::newRow("text box, no selection, text on the clipboard") << "owner" << true
                                                                   << "+---+"
                                                                      "-";
    QTest::newRow("text box with a selection") << "owner selected" << true
                                               << "+++++"
                                                  "-";
    QTest::newRow("comments with a selection") << "comments selected" << false
                                               << "++++-"
                                                  "-";
    // Focus on the list leaves the starting states, where everything but Undo is enabled.
    QTest::newRow("focus on the list changes nothing") << "list" << false
                                                       << "+++++"
                                                          "-";
    // With the window minimised, every item goes off whatever the focus and clipboard.
    QTest::newRow("minimised frame") << "minimised" << true
                                     << "-----"
                                        "-";
}

void TestJobWindow::updateEditCommands()
{
    QFETCH(QString, focus);
    QFETCH(bool, clipboardText);
    QFETCH(QString, enabled);
    if (clipboardText)
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    else
        QGuiApplication::clipboard()->clear();
    auto *owner = find<QLineEdit>("owner");
    if (focus.startsWith(QLatin1String("owner"))) {
        owner->setFocus();
        if (focus.endsWith(QLatin1String("selected")))
            owner->setSelection(0, 3);
    } else if (focus == QLatin1String("comments selected")) {
        auto *comments = find<QPlainTextEdit>("Comments");
        comments->setFocus();
        comments->selectAll();
    } else if (focus == QLatin1String("list")) {
        find<QListWidget>("syntaxfilenames")->setFocus();
    } else {
        owner->setFocus();
        m_window->setWindowState(Qt::WindowMinimized);
    }
    // Called directly so the states reflect the focus, selection and clipboard set just above.
    m_window->UpdateEditCommands();

    QString state;
    for (const char *name : {"MnuEditSelAll", "MnuEditDel", "MnuEditCut", "MnuEditCopy",
                             "MnuEditPaste", "MnuEditUndo"})
        state += find<QAction>(name)->isEnabled() ? QLatin1Char('+') : QLatin1Char('-');
    QCOMPARE(state, enabled);
}

void TestJobWindow::editCommandsAndUndo()
{
    auto *owner = find<QLineEdit>("owner");
    owner->setFocus();
    owner->setSelection(0, 3); // "ana"
    QAction *undo = find<QAction>("MnuEditUndo");
    QVERIFY(!undo->isEnabled());

    // Copy puts the selected text on the clipboard but edits nothing, so Undo stays off and the
    // record stays unchanged.
    find<QAction>("MnuEditCopy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ana"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!m_env->documents().record(m_number)->isChanged());
    QVERIFY(find<QAction>("MnuEditPaste")->isEnabled());

    find<QAction>("MnuEditCut")->trigger();
    // Cutting the first three characters of "analyst" leaves "lyst", and the record follows at
    // once.
    QCOMPARE(m_job->owner, QStringLiteral("lyst"));
    QVERIFY(undo->isEnabled());
    QVERIFY(m_env->documents().record(m_number)->isChanged());
    // Nothing is selected any more.
    QVERIFY(!find<QAction>("MnuEditCut")->isEnabled());

    undo->trigger();
    QCOMPARE(m_job->owner, QStringLiteral("analyst"));
    // Undo stays enabled after undoing.
    QVERIFY(undo->isEnabled());

    find<QAction>("MnuEditSelAll")->trigger();
    QCOMPARE(owner->selectedText(), QStringLiteral("analyst"));
    find<QAction>("MnuEditDel")->trigger();
    QCOMPARE(m_job->owner, QString());
    // Delete removes the selection without touching the clipboard, which still holds the earlier
    // copy for the paste below.
    QVERIFY(QGuiApplication::clipboard()->text() == QStringLiteral("ana"));
    find<QAction>("MnuEditPaste")->trigger();
    QCOMPARE(m_job->owner, QStringLiteral("ana"));

    // Cut, Delete and Paste mark the job changed even when nothing is edited.
    find<QListWidget>("syntaxfilenames")->setFocus();
    m_env->documents().record(m_number)->setChanged(false);
    find<QAction>("MnuEditPaste")->trigger();
    QVERIFY(m_env->documents().record(m_number)->isChanged());
    // With the list focused, Paste changes no text, yet the record is marked changed.
    QCOMPARE(m_job->owner, QStringLiteral("ana"));
}

void TestJobWindow::mouseSelectionEnablesCut()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *comments = find<QPlainTextEdit>("Comments");
    comments->setFocus();
    m_window->UpdateEditCommands();
    QVERIFY(!find<QAction>("MnuEditCut")->isEnabled());
    QWidget *viewport = comments->viewport();
    // The drag starts at the start of the text and runs 40 pixels to the right, selecting the
    // first characters of the first line.
    const QPoint start = comments->cursorRect(QTextCursor(comments->document())).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QMouseEvent drag(QEvent::MouseMove, start + QPoint(40, 0),
                     viewport->mapToGlobal(start + QPoint(40, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(40, 0));
    QVERIFY(comments->textCursor().hasSelection());
    // Polled, since the Cut state is only required to follow the mouse selection eventually, not
    // within the release.
    QTRY_VERIFY(find<QAction>("MnuEditCut")->isEnabled());
    QVERIFY(find<QAction>("MnuEditCopy")->isEnabled());
    QVERIFY(find<QAction>("MnuEditDel")->isEnabled());
}

void TestJobWindow::dialogButtonsLeaveTheJobAlone()
{
    // Each button opens its dialog; cancelled, it leaves the job's values as they were.
    const QString folder = m_job->outputFolder;
    const MacroTable macros = m_job->macros;
    const struct
    {
        const char *button;
        const char *dialog;
    } cases[] = {{"cmdSubstitute", "frmSubDialog"},
                 {"cmdExport", "frmExportOptions"},
                 {"cmdBrowse", "frmOutputFolder"}};
    for (const auto &c : cases) {
        QString opened;
        // Registered again before each click, since each registration handles one modal dialog.
        // Rejecting closes it as Cancel.
        driveNextModal([&opened](QWidget *dialog) {
            opened = dialog->objectName();
            if (auto *modal = qobject_cast<QDialog *>(dialog))
                modal->reject();
        });
        find<QPushButton>(c.button)->click();
        // Polled until the handler has run on the dialog the button opened.
        QTRY_COMPARE(opened, QString::fromLatin1(c.dialog));
        QCOMPARE(m_job->outputFolder, folder);
        QCOMPARE(m_job->macros, macros);
    }
}

void TestJobWindow::tabIntoOptionGroupLandsOnTheSelectedOption()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Zavod Idezuv (the second option) is selected: Tab from the print box lands on it,
    // and the next Tab leaves the group.
    find<QCheckBox>("chkPrintoutput")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), find<QWidget>("optOutputType1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), find<QWidget>("FolderforOutput"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), find<QWidget>("optOutputType1"));
    // The arrow keys move between the options and select them.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), find<QWidget>("optOutputType0"));
    // Moving to an option with the arrow keys selects it and writes it straight into the record.
    QCOMPARE(m_job->intOutputType, 0);
}

void TestJobWindow::everyControlHasAnAccessibleName()
{
    QStringList unnamed;
    for (QWidget *control : m_window->findChildren<QWidget *>()) {
        const bool isControl =
            qobject_cast<QLabel *>(control) || qobject_cast<QLineEdit *>(control) ||
            qobject_cast<QAbstractButton *>(control) || qobject_cast<QGroupBox *>(control) ||
            qobject_cast<QListWidget *>(control) || qobject_cast<QPlainTextEdit *>(control) ||
            qobject_cast<PictureButton *>(control);
        // Children with no object name are skipped, so only named controls of the form are
        // checked.
        if (isControl && !control->objectName().isEmpty() && control->accessibleName().isEmpty())
            unnamed << control->objectName();
    }
    // On failure the message lists every unnamed control by object name.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    QCOMPARE(find<QWidget>("owner")->accessibleName(), QStringLiteral("Creator/owner"));
    // The accessible name is the caption without its '&'.
    QCOMPARE(find<QWidget>("cmdAdd")->accessibleName(), QStringLiteral("Add..."));
}

QTEST_MAIN(TestJobWindow)
#include "tst_jobwindow.moc"
