/*
 * Tests frmExportOptions: which entries its three lists offer and preselect, which frames are
 * enabled, when the spreadsheet warning appears, and what OK and Cancel do to a job. init creates
 * a TestEnvironment and writes image formats, including two damaged entries, into SettingsStore.
 * makeJob adds a JobDocument to the environment's table and keeps its number in m_number. Some
 * tests build the dialog directly from a job's exportSettings(). Others let driveNextModal answer
 * it when JobDialogs::editExportOptions shows it. choose() and warningsDuring() stand in for the
 * user.
 */
#include "ExportChoices.h"
#include "frmExportOptions.h"
#include "JobDialogs.h"
#include "JobDocument.h"
#include "JobFileReader.h"
#include "JobFileWriter.h"
#include "ModalDriver.h"
#include "OpenJobTable.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Item texts of the list in display order.
QStringList texts(const QComboBox *list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all.append(list->itemText(i));
    return all;
}

// Picks the entry with the code as the user does.
void choose(QComboBox *list, int code)
{
    // The lists hold each numeric code as item data, so an entry is found by its code, not its
    // position. A code the list does not offer fails the test here.
    const int index = list->findData(code);
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt emits only for user interaction. It is
    // emitted by hand so the dialog's user handlers run.
    Q_EMIT list->activated(index);
}

// Runs the call and counts the spreadsheet warnings it shows; each is closed with OK,
// its box ticked when asked.
int warningsDuring(const std::function<void()> &call, bool tick = false)
{
    // Both counters are shared with the handler, which is captured by copy, so it updates the
    // values this function reads. watching is cleared after the call so that later modals are not
    // counted.
    auto shown = std::make_shared<int>(0);
    auto watching = std::make_shared<bool>(true);
    driveNextModal(
        [shown, watching, tick](QWidget *modal) {
            // Modals other than the spreadsheet warning are left alone.
            if (!*watching || modal->objectName() != QLatin1String("frmXlsExpWarning"))
                return;
            ++*shown;
            // A ticked box is what stores NoExcelWarning; see spreadsheetWarning.
            child<QCheckBox>(modal, "chkDontShowAgain")->setChecked(tick);
            QTest::mouseClick(child<QPushButton>(modal, "cmdOk"), Qt::LeftButton);
        },
        0);
    call();
    *watching = false;
    return *shown;
}
} // namespace

class TestExportOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void listsAndPreselection_data();
    void listsAndPreselection();
    void enableRules_data();
    void enableRules();
    void imageFormatsFromTheSettings();
    void spreadsheetWarning();
    void okWritesTheChoices();
    void okKeepsWhatTheListsDoNotShow();
    void cancelWritesNothingButTheJobIsChanged();

private:
    // The returned reference points into a document owned by the environment's table. Its number
    // is kept in m_number.
    JobDocument &makeJob(int outputType, int what, int format, const QString &image = {});
    QComboBox *list(frmExportOptions &dialog, const char *name)
    {
        return child<QComboBox>(&dialog, name);
    }
    // A frame counts as enabled only when the group box and the first combo box inside it are both
    // enabled.
    bool enabled(frmExportOptions &dialog, const char *frame)
    {
        auto *group = child<QGroupBox>(&dialog, frame);
        const auto *box = group->findChild<QComboBox *>();
        return group->isEnabled() && box->isEnabled();
    }

    std::unique_ptr<TestEnvironment> m_env;
    // Number of the most recent job added by makeJob, used to look its record up again.
    int m_number = 0;
};

void TestExportOptions::init()
{
    m_env = std::make_unique<TestEnvironment>();
    SettingsStore &store = SettingsStore::instance();
    // Each image format is a subkey of this key, holding its extension under the value
    // "Extension".
    const QString key = QStringLiteral("Darerur\\Export Options\\");
    const QList<std::pair<QString, QString>> formats = {
        {QStringLiteral("Portable Network Graphics"), QStringLiteral("png")},
        {QStringLiteral("JPEG File"), QStringLiteral("jpg")},
        {QStringLiteral("Tagged Image File"), QStringLiteral("tiff")},
        {QStringLiteral("Windows Bitmap"), QStringLiteral("bmp")}};
    for (const auto &[name, extension] : formats)
        store.writeValue(key + name, QStringLiteral("Extension"), extension);
    // Damaged entries: no extension value, an empty one.
    store.writeValue(key + QStringLiteral("Broken"), QStringLiteral("Other"), QStringLiteral("x"));
    // "Broken" has no Extension value and "Empty" has an empty one. imageFormatsFromTheSettings
    // expects neither to be listed.
    store.writeValue(key + QStringLiteral("Empty"), QStringLiteral("Extension"), QString());
}

void TestExportOptions::cleanup()
{
    m_env.reset();
}

JobDocument &TestExportOptions::makeJob(int outputType, int what, int format, const QString &image)
{
    auto record = std::make_unique<JobDocument>();
    JobDocument &job = *record;
    job.intOutputType = qint16(outputType);
    job.intExportWhat = qint16(what);
    job.intExpFileType = qint16(format);
    job.strImgFileType = image;
    m_number = m_env->documents().addEntry(std::move(record));
    return job;
}

void TestExportOptions::listsAndPreselection_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("what");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("whatShown");
    QTest::addColumn<QString>("formatShown");
    QTest::addColumn<bool>("formatEnabled");
    QTest::addColumn<bool>("imageEnabled");
    // Output type 0 gets the full lists; any other type gets the short draft lists.
    QTest::newRow("full, charts only") << 0 << 2 << 0 << "Charts Only"
                                       << "HTML file (*.htm)" << false << true;
    QTest::newRow("full, spreadsheet") << 0 << 0 << 2 << "Output Document"
                                       << "Excel file (*.xls)" << true << false;
    QTest::newRow("draft, document") << 1 << 0 << 0 << "Output Document (No Charts)"
                                     << "Text file (*.txt)" << true << false;
    // A draft job has no "Charts Only" entry and only a text format. Code 2 therefore shows
    // "Nothing", code 4 shows the text format, and both frames are off.
    QTest::newRow("draft, charts only") << 1 << 2 << 4 << "Nothing"
                                        << "Text file (*.txt)" << false << false;
    // Codes the lists do not hold select nothing (empty text), and both frames stay enabled.
    QTest::newRow("codes out of range") << 0 << 9 << -1 << ""
                                        << "" << true << true;
}

void TestExportOptions::listsAndPreselection()
{
    QFETCH(int, outputType);
    QFETCH(int, what);
    QFETCH(int, format);
    QFETCH(QString, whatShown);
    QFETCH(QString, formatShown);
    QFETCH(bool, formatEnabled);
    QFETCH(bool, imageEnabled);
    // Every row uses the image format "JPEG File", which must preselect "JPEG File (*.jpg)".
    frmExportOptions dialog(
        makeJob(outputType, what, format, QStringLiteral("JPEG File")).exportSettings());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Options"));
    const QStringList fullWhat = {"Output Document", "Output Document (No Charts)", "Charts Only",
                                  "Nothing"};
    const QStringList fullFormats = {"HTML file (*.htm)", "Text file (*.txt)", "Excel file (*.xls)",
                                     "Word/RTF file (*.doc)", "PowerPoint file (*.ppt)"};
    const QStringList draftWhat = {"Output Document (No Charts)", "Nothing"};
    const QStringList draftFormats = {"Text file (*.txt)"};
    QCOMPARE(texts(list(dialog, "cboExportWhat")), outputType == 0 ? fullWhat : draftWhat);
    QCOMPARE(texts(list(dialog, "cboExportFormat")), outputType == 0 ? fullFormats : draftFormats);
    QCOMPARE(list(dialog, "cboExportWhat")->currentText(), whatShown);
    QCOMPARE(list(dialog, "cboExportFormat")->currentText(), formatShown);
    QCOMPARE(enabled(dialog, "fraExportFormat"), formatEnabled);
    QCOMPARE(enabled(dialog, "fraImageFormat"), imageEnabled);
    // Image entries show the settings' description with its extension in parentheses.
    QCOMPARE(list(dialog, "cboImageFormat")->currentText(), QStringLiteral("JPEG File (*.jpg)"));
    // Loading never warns, even for a job set to spreadsheet export.
    QVERIFY(m_env->interaction().shown().isEmpty());
}

void TestExportOptions::enableRules_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("what");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("formatEnabled");
    QTest::addColumn<bool>("imageEnabled");
    QTest::newRow("document, HTML") << 0 << 0 << 0 << true << true;
    QTest::newRow("document, text") << 0 << 0 << 1 << true << true;
    QTest::newRow("document, spreadsheet") << 0 << 0 << 2 << true << false;
    QTest::newRow("document, RTF") << 0 << 0 << 3 << true << false;
    QTest::newRow("document, presentation") << 0 << 0 << 4 << true << false;
    QTest::newRow("no charts, HTML") << 0 << 1 << 0 << true << false;
    // For "Charts Only" the image frame is on and the format frame off, whatever format is chosen.
    QTest::newRow("charts only") << 0 << 2 << 3 << false << true;
    QTest::newRow("nothing") << 0 << 3 << 1 << false << false;
    QTest::newRow("draft, no charts") << 1 << 1 << 1 << true << false;
    QTest::newRow("draft, nothing") << 1 << 3 << 1 << false << false;
}

void TestExportOptions::enableRules()
{
    QFETCH(int, outputType);
    QFETCH(int, what);
    QFETCH(int, format);
    QFETCH(bool, formatEnabled);
    QFETCH(bool, imageEnabled);
    // With NoExcelWarning set to "1", choosing format 2 shows no warning modal that would block
    // this test.
    SettingsStore::instance().writeValue(QStringLiteral("Darerur"),
                                         QStringLiteral("NoExcelWarning"), QStringLiteral("1"));
    // Starts from "Nothing" and text, then chooses the format and the export choice. Only the
    // final enabled state is compared, with each label following its frame.
    frmExportOptions dialog(makeJob(outputType, 3, 1).exportSettings());
    choose(list(dialog, "cboExportFormat"), format);
    choose(list(dialog, "cboExportWhat"), what);
    QCOMPARE(enabled(dialog, "fraExportFormat"), formatEnabled);
    QCOMPARE(child<QWidget>(&dialog, "lblExpFileType")->isEnabled(), formatEnabled);
    QCOMPARE(enabled(dialog, "fraImageFormat"), imageEnabled);
    QCOMPARE(child<QWidget>(&dialog, "lblImgFileType")->isEnabled(), imageEnabled);
}

void TestExportOptions::imageFormatsFromTheSettings()
{
    frmExportOptions dialog(makeJob(0, 0, 0, QStringLiteral("Tagged Image File")).exportSettings());
    QComboBox *images = list(dialog, "cboImageFormat");
    // Enumerated in the settings' order; keys without an extension are left out.
    QCOMPARE(texts(images), (QStringList{"JPEG File (*.jpg)", "Portable Network Graphics (*.png)",
                                         "Tagged Image File (*.tiff)", "Windows Bitmap (*.bmp)"}));
    // A four-letter extension is listed, but its description does not preselect it.
    QCOMPARE(images->currentIndex(), -1);

    // No formats at all: an empty list and no message.
    m_env.reset();
    // The new environment is created without the init formats, so the image list is empty.
    m_env = std::make_unique<TestEnvironment>();
    frmExportOptions empty(makeJob(0, 0, 0, QStringLiteral("JPEG File")).exportSettings());
    QCOMPARE(list(empty, "cboImageFormat")->count(), 0);
    QVERIFY(m_env->interaction().shown().isEmpty());
}

void TestExportOptions::spreadsheetWarning()
{
    // Starts at "Nothing" (3) with the spreadsheet format (2) already set, so loading shows no
    // warning.
    frmExportOptions dialog(makeJob(0, 3, 2).exportSettings());
    QComboBox *what = list(dialog, "cboExportWhat");
    QComboBox *format = list(dialog, "cboExportFormat");
    const auto noWarning = [] {
        return SettingsStore::instance().readValue(QStringLiteral("Darerur"),
                                                   QStringLiteral("NoExcelWarning"));
    };
    // From "Nothing" back to the document with the spreadsheet format still chosen.
    QCOMPARE(warningsDuring([&] { choose(what, 0); }), 1);
    // Closing the warning without ticking leaves the setting unset.
    QCOMPARE(noWarning(), QString());
    // Not ticked: it comes again.
    QCOMPARE(warningsDuring([&] { choose(format, 2); }), 1);
    // Choosing the text format shows no warning.
    QCOMPARE(warningsDuring([&] { choose(format, 1); }), 0);
    // Ticked: stored, and never again.
    QCOMPARE(warningsDuring([&] { choose(format, 2); }, true), 1);
    // Ticking the box stores "1". After that, neither a format choice nor an export choice warns
    // again.
    QCOMPARE(noWarning(), QStringLiteral("1"));
    QCOMPARE(warningsDuring([&] { choose(format, 2); }), 0);
    QCOMPARE(warningsDuring([&] { choose(what, 0); }), 0);
}

void TestExportOptions::okWritesTheChoices()
{
    JobDocument &job = makeJob(0, 0, 1, QStringLiteral("JPEG File"));
    // The handler runs when editExportOptions shows the dialog. It picks "Charts Only" (2), format
    // 4 and the Windows Bitmap image, then presses OK.
    driveNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<frmExportOptions *>(modal);
        QVERIFY(dialog);
        choose(child<QComboBox>(dialog, "cboExportWhat"), 2);
        choose(child<QComboBox>(dialog, "cboExportFormat"), 4);
        QComboBox *images = child<QComboBox>(dialog, "cboImageFormat");
        images->setCurrentIndex(images->findText(QStringLiteral("Windows Bitmap (*.bmp)")));
        Q_EMIT images->activated(images->currentIndex());
        QTest::mouseClick(child<QPushButton>(dialog, "cmdOk"), Qt::LeftButton);
    });
    // OK makes editExportOptions return true and write the choices into the job. The image is
    // stored by description, without the extension shown in the list. The record is marked
    // changed.
    QVERIFY(JobDialogs::editExportOptions(job, nullptr));
    QCOMPARE(job.intExportWhat, 2);
    QCOMPARE(job.intExpFileType, 4);
    QCOMPARE(job.strImgFileType, QStringLiteral("Windows Bitmap"));
    QVERIFY(m_env->documents().record(m_number)->isChanged());

    // The choices survive saving and reading the job file.
    const QString saved = m_env->path(QStringLiteral("export.qpj"));
    QVERIFY(JobFileWriter::write(saved, job, job.macros, {}, false, false));
    const QString copy = m_env->tempFolder() + QStringLiteral("/newfile9.qpj");
    // The saved file is copied into the temp folder and opened through the environment's flows.
    // The returned number is looked up in the document table.
    QVERIFY(QFile::copy(saved, copy));
    const JobDocument *reread =
        m_env->documents().record(m_env->flows().openJobFile(copy, {}, saved));
    QVERIFY(reread);
    QCOMPARE(reread->intExportWhat, 2);
    QCOMPARE(reread->intExpFileType, 4);
    QCOMPARE(reread->strImgFileType, QStringLiteral("Windows Bitmap"));
}

void TestExportOptions::okKeepsWhatTheListsDoNotShow()
{
    // Codes the lists do not offer and a format the settings do not list stay as they are.
    JobDocument &job = makeJob(0, 7, -2, QStringLiteral("Old Format"));
    frmExportOptions dialog(job.exportSettings());
    QTest::mouseClick(child<QPushButton>(&dialog, "cmdOk"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // values() returns what the dialog accepted, and setExportSettings writes it back into the
    // job.
    job.setExportSettings(dialog.values());
    QCOMPARE(job.intExportWhat, 7);
    QCOMPARE(job.intExpFileType, -2);
    QCOMPARE(job.strImgFileType, QStringLiteral("Old Format"));
}

void TestExportOptions::cancelWritesNothingButTheJobIsChanged()
{
    JobDocument &job = makeJob(0, 0, 1, QStringLiteral("JPEG File"));
    driveNextModal([](QWidget *modal) {
        choose(child<QComboBox>(modal, "cboExportWhat"), 3);
        QTest::mouseClick(child<QPushButton>(modal, "cmdCancel"), Qt::LeftButton);
    });
    // After Cancel, editExportOptions returns false and leaves all three fields at their old
    // values. The record is still marked changed.
    QVERIFY(!JobDialogs::editExportOptions(job, nullptr));
    QCOMPARE(job.intExportWhat, 0);
    QCOMPARE(job.intExpFileType, 1);
    QCOMPARE(job.strImgFileType, QStringLiteral("JPEG File"));
    QVERIFY(m_env->documents().record(m_number)->isChanged());
}

QTEST_MAIN(TestExportOptions)
#include "tst_exportoptions.moc"
