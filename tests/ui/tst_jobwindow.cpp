#include "frmProject.h"
#include "JobRecord.h"
#include "MacroExchange.h"
#include "MacroTable.h"
#include "OpenJobTable.h"
#include "PictureButton.h"
#include "StringTable.h"
#include "TestEnvironment.h"
#include "Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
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

private:
    JobRecord *addJob();
    template <typename T> T *find(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<frmProject> m_window;
    JobRecord *m_job = nullptr;
    int m_number = 0;
};

void TestJobWindow::init()
{
    m_env = std::make_unique<TestEnvironment>();
    OpenJobTable::instance().reset();
    m_job = addJob();
    m_number = m_job->jobNumber;
    m_window = std::make_unique<frmProject>(m_job);
}

void TestJobWindow::cleanup()
{
    frmProject::setRunHandler({});
    m_window.reset();
    OpenJobTable::instance().reset();
    m_env.reset();
}

JobRecord *TestJobWindow::addJob()
{
    auto record = std::make_unique<JobRecord>();
    record->owner = QStringLiteral("analyst");
    record->syntaxFiles = {QStringLiteral("/data/prep.qsy"), QStringLiteral("/data/report.qsy")};
    record->comments = QStringLiteral("Monthly run\r\nsecond line");
    record->outputFolder = m_env->workFolder();
    record->printOutput = 1;
    record->intOutputType = 1;
    record->intExportWhat = 1;
    record->intExpFileType = 1;
    record->strSyntaxInput = QStringLiteral("INTERACTIVE");
    record->strSyntaxError = QStringLiteral("CONTINUE");
    record->strTempFileName = m_env->writeFile(QStringLiteral("tmp/newfile1.qpj"), "x");
    record->strRealFileName = m_env->path(QStringLiteral("work/monthly.qpj"));
    record->macros = {{QStringLiteral("@year"), QStringLiteral("Year"), QStringLiteral("2026"),
                       QStringLiteral("No")}};
    record->setTitle(record->strRealFileName);
    JobRecord *job = record.get();
    OpenJobTable::instance().addEntry(std::move(record), JobState{false, true, true});
    return job;
}

void TestJobWindow::showsTheWholeRecord()
{
    QCOMPARE(m_window->windowTitle(), m_job->strRealFileName);
    QCOMPARE(find<QLineEdit>("owner")->text(), QStringLiteral("analyst"));
    auto *list = find<QListWidget>("syntaxfilenames");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("/data/prep.qsy"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("/data/report.qsy"));
    QCOMPARE(find<QPlainTextEdit>("Comments")->toPlainText(),
             QStringLiteral("Monthly run\nsecond line"));
    QCOMPARE(find<QLineEdit>("FolderforOutput")->text(), m_env->workFolder());
    QVERIFY(find<QCheckBox>("chkPrintoutput")->isChecked());
    QVERIFY(find<QRadioButton>("optOutputType1")->isChecked());
    QVERIFY(!find<QRadioButton>("optOutputType0")->isChecked());
    QVERIFY(find<QRadioButton>("optSyntaxInput0")->isChecked());
    QVERIFY(find<QRadioButton>("optSyntaxError0")->isChecked());
    QCOMPARE(find<QRadioButton>("optSyntaxError1")->property("index").toInt(), 1);
    // Zavod Idezuv output cannot be published.
    QVERIFY(!find<QPushButton>("cmdPubToWeb")->isEnabled());

    QCOMPARE(m_job->view(), static_cast<JobView *>(m_window.get()));
    QVERIFY(!OpenJobTable::instance().state(m_number).changed);
    // Making the window does not change the record.
    QCOMPARE(m_job->intExportWhat, 1);
    QCOMPARE(m_job->strSyntaxInput, QStringLiteral("INTERACTIVE"));

    // A new title of the record is the window's title.
    m_job->setTitle(QStringLiteral("/elsewhere/x.qpj"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("/elsewhere/x.qpj"));
}

void TestJobWindow::captionsTopicsAndLayout()
{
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
        const QString caption = qobject_cast<QGroupBox *>(widget)
                                    ? qobject_cast<QGroupBox *>(widget)->title()
                                    : widget->property("text").toString();
        QCOMPARE(caption, StringTable::text(control.id));
        QCOMPARE(widget->property("whatsThisTopic").toInt(), control.topic);
    }
    QCOMPARE(find<QWidget>("syntaxfilenames")->property("whatsThisTopic").toInt(), 103);
    QCOMPARE(find<QWidget>("cmdUp")->property("whatsThisTopic").toInt(), 126);
    QCOMPARE(find<QWidget>("cmdDown")->property("whatsThisTopic").toInt(), 127);

    // Starting states: nothing selected, nothing to reorder.
    QVERIFY(!find<QPushButton>("cmdRemove")->isEnabled());
    QVERIFY(!find<QPushButton>("cmdEdit")->isEnabled());
    QVERIFY(find<PictureButton>("cmdUp")->showsDisabled());
    QVERIFY(find<PictureButton>("cmdDown")->showsDisabled());
    // No publishing server configured: the button is not there at all.
    QVERIFY(!find<QPushButton>("cmdPubToWeb")->isVisibleTo(m_window.get()));

    QCOMPARE(find<QWidget>("owner")->geometry(), Twips::rect(1260, 60, 6492, 312));
    QCOMPARE(find<QWidget>("cmdSubstitute")->geometry(), Twips::rect(6240, 5460, 1512, 372));
    QCOMPARE(find<QWidget>("FolderforOutput")->parentWidget()->objectName(),
             QStringLiteral("FraFolderOutput"));
    QCOMPARE(find<QWidget>("FolderforOutput")->geometry(), Twips::rect(96, 252, 6108, 288));
    QCOMPARE(m_window->minimumSize(), QSize(Twips::toPixels(7875), Twips::toPixels(5910)));
}

void TestJobWindow::menus()
{
    QStringList titles;
    for (QMenu *menu : m_window->menus())
        titles << menu->objectName() + QLatin1Char('=') + menu->title();
    QCOMPARE(titles,
             (QStringList{QStringLiteral("MnuFile=&File"), QStringLiteral("MnuEdit=&Edit"),
                          QStringLiteral("MnuRun=&Run"), QStringLiteral("MnuWindows=&Windows"),
                          QStringLiteral("MnuHelp=&Help")}));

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
    QTest::addColumn<bool>("marks");
    QTest::newRow("key in owner") << "owner key" << true;
    QTest::newRow("arrow key in owner") << "owner arrow" << true;
    QTest::newRow("key in output folder") << "folder key" << true;
    QTest::newRow("comments typed") << "comments" << true;
    QTest::newRow("print box clicked") << "print" << true;
    QTest::newRow("other syntax input") << "batch" << true;
    QTest::newRow("other error behaviour") << "stop" << true;
    QTest::newRow("Viewer chosen") << "viewer" << true;
    QTest::newRow("owner set from code") << "owner code" << false;
}

void TestJobWindow::editsWriteThroughAndMarkChanged()
{
    QFETCH(QString, edit);
    QFETCH(bool, marks);
    if (edit == QLatin1String("owner key")) {
        QTest::keyClicks(find<QLineEdit>("owner"), QStringLiteral("2"));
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
        QCOMPARE(m_job->comments, QStringLiteral("Monthly run\r\nsecond line\r\nthird"));
    } else if (edit == QLatin1String("print")) {
        QTest::mouseClick(find<QCheckBox>("chkPrintoutput"), Qt::LeftButton);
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
    QCOMPARE(OpenJobTable::instance().state(m_number).changed, marks);
}

void TestJobWindow::refreshFromRecordMarksNothing()
{
    m_job->owner = QStringLiteral("reader");
    m_job->syntaxFiles = {QStringLiteral("/x.qsy")};
    m_job->comments = QStringLiteral("a\r\nb");
    m_job->outputFolder = QStringLiteral("/out");
    m_job->printOutput = 0;
    m_job->selectOutputType(0);
    m_job->strSyntaxInput = QStringLiteral("BATCH");
    m_job->strSyntaxError = QStringLiteral("STOP");
    m_job->notifyChanged();

    QCOMPARE(find<QLineEdit>("owner")->text(), QStringLiteral("reader"));
    QCOMPARE(find<QListWidget>("syntaxfilenames")->count(), 1);
    QCOMPARE(find<QPlainTextEdit>("Comments")->toPlainText(), QStringLiteral("a\nb"));
    QCOMPARE(find<QLineEdit>("FolderforOutput")->text(), QStringLiteral("/out"));
    QVERIFY(!find<QCheckBox>("chkPrintoutput")->isChecked());
    QVERIFY(find<QRadioButton>("optOutputType0")->isChecked());
    QVERIFY(find<QRadioButton>("optSyntaxInput1")->isChecked());
    QVERIFY(find<QRadioButton>("optSyntaxError1")->isChecked());
    QVERIFY(find<QPushButton>("cmdPubToWeb")->isEnabled());
    QVERIFY(!OpenJobTable::instance().state(m_number).changed);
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
    OpenJobTable::instance().state(m_number).changed = false;
    zavod->click();
    QCOMPARE(m_job->intExportWhat, 3);
    QCOMPARE(m_job->intExpFileType, 1);
    QVERIFY(!publish->isEnabled());
    QVERIFY(OpenJobTable::instance().state(m_number).changed);
    viewer->click();
    QCOMPARE(m_job->intExportWhat, 3);

    // Choosing the option already selected runs nothing.
    OpenJobTable::instance().state(m_number).changed = false;
    m_job->intExportWhat = 1;
    viewer->click();
    QCOMPARE(m_job->intExportWhat, 1);
    QVERIFY(!OpenJobTable::instance().state(m_number).changed);
}

void TestJobWindow::closingAsksOnlyWhenChanged_data()
{
    QTest::addColumn<bool>("changed");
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
    OpenJobTable::instance().state(m_number).changed = changed;
    if (answer)
        m_env->interaction().setNextAnswer(answer);
    QSignalSpy unloaded(m_window.get(), &frmProject::unloaded);
    const QString workingCopy = m_job->strTempFileName;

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
    QCOMPARE(unloaded.size(), closes ? 1 : 0);
    QCOMPARE(OpenJobTable::instance().state(m_number).inUse, !closes);
    QCOMPARE(QFile::exists(workingCopy), !closes);
    QVERIFY(!QFile::exists(m_job->strRealFileName));
}

void TestJobWindow::yesSavesBeforeClosing()
{
    OpenJobTable::instance().state(m_number).changed = true;
    // The save fails (its folder is missing): the window stays open with its changes.
    m_job->strRealFileName = m_env->path(QStringLiteral("missing/monthly.qpj"));
    m_env->interaction().setNextAnswer(6);
    QVERIFY(!m_window->close());
    QVERIFY(OpenJobTable::instance().state(m_number).inUse);
    QVERIFY(OpenJobTable::instance().state(m_number).changed);

    m_job->strRealFileName = m_env->path(QStringLiteral("work/monthly.qpj"));
    m_env->interaction().clear();
    m_env->interaction().setNextAnswer(6);
    QVERIFY(m_window->close());
    const QByteArray saved = TestEnvironment::readFile(m_job->strRealFileName);
    QVERIFY(saved.startsWith("*Creator/owner: analyst."));
    QVERIFY(saved.contains("@year"));
    QVERIFY(!OpenJobTable::instance().state(m_number).inUse);
}

void TestJobWindow::runHandsTheMacroTableOver()
{
    MacroExchange::copyTo({});
    JobRecord *ran = nullptr;
    MacroTable handed;
    frmProject::setRunHandler([&](JobRecord *job) {
        ran = job;
        handed = MacroExchange::table();
    });
    find<QAction>("MnuRunProdJob")->trigger();
    QCOMPARE(ran, m_job);
    QCOMPARE(handed, m_job->macros);
}

void TestJobWindow::viewCallsFocusAndSelect()
{
    m_window->focusSyntaxFile(1);
    auto *list = find<QListWidget>("syntaxfilenames");
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(m_window->focusWidget(), list);

    auto *folder = find<QLineEdit>("FolderforOutput");
    folder->setText(QStringLiteral("  /out  "));
    m_window->selectOutputFolder();
    QCOMPARE(folder->selectedText(), QStringLiteral("/out"));
    QCOMPARE(m_window->focusWidget(), folder);

    m_window->focusPrintCheck();
    QCOMPARE(m_window->focusWidget(), find<QWidget>("chkPrintoutput"));
}

QTEST_MAIN(TestJobWindow)
#include "tst_jobwindow.moc"
