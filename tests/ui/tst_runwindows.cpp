/*
 * Checks the windows around running and printing a job: the run alert, the print status window
 * driven by JobPrinter, message box styles and file dialogs opened through QtInteraction. init
 * makes a fresh TestEnvironment and sets the print-to-PDF variable to a file inside it. cleanup
 * removes the line hook and that variable before dropping the environment, so each test starts
 * with printing sent to its own PDF. makeJob registers a job with two syntax files in the
 * environment's document table for the print tests. Modal windows are answered by callbacks queued
 * with driveNextModal before the call that opens them.
 */
#include "frmPrnStatus.h"
#include "JobDocument.h"
#include "JobPrinter.h"
#include "ModalDriver.h"
#include "OpenJobTable.h"
#include "QtInteraction.h"
#include "RunAlert.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QtTest>

class TestRunWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void runAlertOkStoresHideAlert_data();
    void runAlertOkStoresHideAlert();
    void runAlertClosedByFrameIsNotAcknowledged();

    void printsJobFileLineByLine();
    void cancelStopsBetweenLines();
    void noPrinterReports132AndWritesNothing();

    void messageBoxStyles_data();
    void messageBoxStyles();
    void fileFilters_data();
    void fileFilters();
    void openDialogReturnsChosenFile();

private:
    JobDocument *makeJob();
    int printCopyLines() const;

    std::unique_ptr<TestEnvironment> m_env;
    QString m_pdf;
};

void TestRunWindows::initTestCase()
{
    // No print server: the system's default printer must not depend on the machine.
    qputenv("CUPS_SERVER", "/nonexistent/qorv-test-cups.sock");
}

void TestRunWindows::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_pdf = m_env->path(QStringLiteral("printed.pdf"));
    // With this variable set, a print writes a PDF to m_pdf, which the print tests check. The
    // no-printer test unsets it to reach the path that needs a real printer.
    qputenv("QORV_PRINT_TO_PDF", m_pdf.toUtf8());
}

void TestRunWindows::cleanup()
{
    // The hook is set on the class, not on an object, so it outlives a test. Without this reset, a
    // later print would call a lambda whose captured locals are gone.
    JobPrinter::setLineHook({});
    qunsetenv("QORV_PRINT_TO_PDF");
    m_env.reset();
}

JobDocument *TestRunWindows::makeJob()
{
    // addEntry takes ownership of the record; the raw pointer kept here stays valid while the
    // environment and its document table exist.
    auto record = std::make_unique<JobDocument>();
    record->owner = QStringLiteral("analyst");
    // Both syntax files end their line in CR LF, like the job file lines.
    record->syntaxFiles = {m_env->writeFile(QStringLiteral("a.qsy"), "GET FILE='x'.\r\n"),
                           m_env->writeFile(QStringLiteral("b.qsy"), "FREQ a.\r\n")};
    record->comments = QStringLiteral("first line\r\nsecond line");
    record->outputFolder = m_env->workFolder();
    record->strRealFileName = m_env->path(QStringLiteral("job.qpj"));
    record->setTitle(record->strRealFileName);
    JobDocument *job = record.get();
    m_env->documents().addEntry(std::move(record));
    job->setHasFile(true);
    return job;
}

int TestRunWindows::printCopyLines() const
{
    const QByteArray bytes = TestEnvironment::readFile(JobPrinter::printCopyPath());
    // Each line of the print copy ends in CR LF, so counting the pairs gives its line count, which
    // the print test compares with linesPrinted.
    return int(bytes.count("\r\n"));
}

void TestRunWindows::runAlertOkStoresHideAlert_data()
{
    QTest::addColumn<bool>("checked");
    QTest::newRow("box checked") << true;
    QTest::newRow("box clear") << false;
}

void TestRunWindows::runAlertOkStoresHideAlert()
{
    QFETCH(bool, checked);
    QtInteraction interaction;
    QString title;
    QString label;
    QString box;
    driveNextModal([&, checked](QWidget *modal) {
        title = modal->windowTitle();
        label = child<QLabel>(modal, "RunningAlert")->text();
        box = child<QCheckBox>(modal, "ckLeaveMeALone")->text();
        child<QCheckBox>(modal, "ckLeaveMeALone")->setChecked(checked);
        QTest::mouseClick(child<QPushButton>(modal, "cmdOk"), Qt::LeftButton);
    });
    // The flag starts out opposite to the box state, so the compare below shows runAlert wrote it.
    bool dontShowAgain = !checked;
    QVERIFY(interaction.runAlert(&dontShowAgain));
    QCOMPARE(dontShowAgain, checked);
    QCOMPARE(title, StringTable::text(119));
    QCOMPARE(label, StringTable::text(117));
    QCOMPARE(box, StringTable::text(118));
    // A checked box stores "1" under HideAlert; a clear box stores nothing, which reads back as an
    // empty string.
    QCOMPARE(SettingsStore::instance().readProgramSetting(QStringLiteral("HideAlert")),
             checked ? QStringLiteral("1") : QString());
}

void TestRunWindows::runAlertClosedByFrameIsNotAcknowledged()
{
    QtInteraction interaction;
    driveNextModal([](QWidget *modal) {
        child<QCheckBox>(modal, "ckLeaveMeALone")->setChecked(true);
        modal->close();
    });
    // The flag starts out true and must come back false: closing by the frame discards the checked
    // box and stores nothing.
    bool dontShowAgain = true;
    QVERIFY(!interaction.runAlert(&dontShowAgain));
    QVERIFY(!dontShowAgain);
    QCOMPARE(SettingsStore::instance().readProgramSetting(QStringLiteral("HideAlert")), QString());

    // Without a display nobody can answer: the alert counts as acknowledged.
    QVERIFY(HeadlessInteraction().runAlert(&dontShowAgain));
}

void TestRunWindows::printsJobFileLineByLine()
{
    JobDocument *job = makeJob();
    const QString title = job->title();
    QStringList statusTexts;
    JobPrinter::setLineHook([&statusTexts](int line, frmPrnStatus *status) {
        if (line == 1)
            statusTexts << status->windowTitle()
                        << status->findChild<QLabel *>(QStringLiteral("Label1"))->text()
                        << status->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->text();
    });
    const JobPrinter::Result result = JobPrinter::print(job);
    QVERIFY(result.printed);
    QVERIFY(!result.cancelled);
    // The copy must hold several lines, and exactly as many as the result reports as printed.
    QVERIFY(printCopyLines() > 5);
    QCOMPARE(result.linesPrinted, printCopyLines());
    // The print copy includes the job file's INSERT FILE=' text, and the PDF output starts with
    // its signature.
    QVERIFY(TestEnvironment::readFile(JobPrinter::printCopyPath()).contains("INSERT FILE='"));
    QVERIFY(TestEnvironment::readFile(m_pdf).startsWith("%PDF"));
    // Printing must leave the job's title as it was.
    QCOMPARE(job->title(), title);
    QCOMPARE(statusTexts,
             (QStringList{StringTable::text(13), StringTable::text(14), StringTable::text(66)}));
    // No message box is shown when the print succeeds.
    QVERIFY(m_env->interaction().shown().isEmpty());
}

void TestRunWindows::cancelStopsBetweenLines()
{
    JobDocument *job = makeJob();
    // The click arrives as an event, the way a user's does; the loop handles it before the
    // next line.
    JobPrinter::setLineHook([](int line, frmPrnStatus *status) {
        // The click is queued, so the event loop delivers it while printing is under way, not
        // inside the hook call itself.
        if (line == 1)
            QMetaObject::invokeMethod(status->findChild<QPushButton *>(QStringLiteral("cmdCancel")),
                                      "click", Qt::QueuedConnection);
    });
    const JobPrinter::Result result = JobPrinter::print(job);
    QVERIFY(result.cancelled);
    QCOMPARE(result.linesPrinted, 1);
    QVERIFY(printCopyLines() > 1);
    // The document is ended with the line already sent.
    QVERIFY(TestEnvironment::readFile(m_pdf).startsWith("%PDF"));
}

void TestRunWindows::noPrinterReports132AndWritesNothing()
{
    // Without the PDF variable, printing needs a default printer. The print server setting from
    // initTestCase keeps the machine's own printers out of reach where that server is used.
    qunsetenv("QORV_PRINT_TO_PDF");
    // If a default printer is still found, the no-printer path cannot be reached, so the test is
    // skipped.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    const JobPrinter::Result result = JobPrinter::print(makeJob());
    QVERIFY(!result.printed);
    QCOMPARE(result.linesPrinted, 0);
    // The only message box shows string 132, and neither the print copy nor a PDF is written.
    QCOMPARE(m_env->interaction().boxTexts(), QStringList{StringTable::text(132)});
    QVERIFY(!QFile::exists(JobPrinter::printCopyPath()));
    QVERIFY(!QFile::exists(m_pdf));
}

void TestRunWindows::messageBoxStyles_data()
{
    // style is the number passed to messageBox, and result is the number it returns for the
    // pressed button. The rows show style 48 giving a warning icon, and styles 3 and 4 offering
    // Yes, No or Cancel. Ok maps to 1, Cancel to 2, Yes to 6 and No to 7.
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("icon");
    QTest::newRow("48 OK") << 48 << int(QMessageBox::Ok) << 1 << int(QMessageBox::Warning);
    QTest::newRow("4 Yes") << 4 << int(QMessageBox::Yes) << 6 << int(QMessageBox::NoIcon);
    QTest::newRow("4 No") << 4 << int(QMessageBox::No) << 7 << int(QMessageBox::NoIcon);
    QTest::newRow("3 Cancel") << 3 << int(QMessageBox::Cancel) << 2 << int(QMessageBox::NoIcon);
    QTest::newRow("3 Yes") << 3 << int(QMessageBox::Yes) << 6 << int(QMessageBox::NoIcon);
    QTest::newRow("0 OK") << 0 << int(QMessageBox::Ok) << 1 << int(QMessageBox::NoIcon);
}

void TestRunWindows::messageBoxStyles()
{
    QFETCH(int, style);
    QFETCH(int, button);
    QFETCH(int, result);
    QFETCH(int, icon);
    QtInteraction interaction;
    QString caption;
    QString text;
    int shownIcon = -1;
    driveNextModal([&, button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        shownIcon = int(box->icon());
        // Presses the standard button named by this data row, as a user's click would.
        box->button(QMessageBox::StandardButton(button))->click();
    });
    QCOMPARE(interaction.messageBox(QStringLiteral("job.qpj <file> cannot be found."),
                                    QStringLiteral("Qorv Jobwright"), style),
             result);
    QCOMPARE(caption, QStringLiteral("Qorv Jobwright"));
    QCOMPARE(text, QStringLiteral("job.qpj <file> cannot be found."));
    QCOMPARE(shownIcon, icon);
}

void TestRunWindows::fileFilters_data()
{
    // Input filters are pipe-separated pairs of shown text and pattern, and qtFilter joins the
    // results with ";;". The rows show *.* becoming * and the shown text being respaced. A label
    // without patterns in parentheses gets them from the pattern, with ';' turned into spaces. A
    // trailing piece without a pattern is dropped.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("job files") << QStringLiteral(
                                      "Qorv Production Job (*.qpj)|*.qpj|All Files(*.*)|*.*")
                               << QStringLiteral("Qorv Production Job (*.qpj);;All Files (*)");
    QTest::newRow("no shown pattern")
        << QStringLiteral("Programs|*.exe;*.sh") << QStringLiteral("Programs (*.exe *.sh)");
    QTest::newRow("odd piece ignored")
        << QStringLiteral("Syntax|*.qsy|Dangling") << QStringLiteral("Syntax (*.qsy)");
}

void TestRunWindows::fileFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(QtInteraction::qtFilter(filter), expected);
}

void TestRunWindows::openDialogReturnsChosenFile()
{
    // A real file is written inside the environment so that a dialog asking for an existing file
    // can accept it.
    const QString job = m_env->writeFile(QStringLiteral("jobs/one.qpj"), "*Creator/owner: a.\r\n");
    QtInteraction interaction;
    QStringList filters;
    QString title;
    driveNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        dialog->selectFile(job);
        static_cast<QDialog *>(dialog)->accept();
    });
    Interaction::FileDialog request;
    request.title = QStringLiteral("Open Production Job");
    // String 102 is a job filter that must turn into the two Qt name filters checked below.
    request.filter = StringTable::text(102);
    request.mustExist = true;
    QCOMPARE(interaction.openFileName(request), job);
    QCOMPARE(title, request.title);
    QCOMPARE(filters, (QStringList{QStringLiteral("Qorv Production Job (*.qpj)"),
                                   QStringLiteral("All Files (*)")}));

    // Rejecting the save dialog gives an empty name.
    driveNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    QCOMPARE(interaction.saveFileName(request), QString());
}

// QTEST_MAIN creates the application and runs the private slots; the .moc include is needed
// because the QObject class is declared in this .cpp.
QTEST_MAIN(TestRunWindows)
#include "tst_runwindows.moc"
