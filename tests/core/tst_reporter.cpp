/*
 * Tests the routes MessageReporter gives a message: a box through the test interaction, an entry
 * in the log file when silent, and a line on standard error when no display can answer or run mode
 * is on. init makes a fresh TestEnvironment before every test and every data row, and cleanup
 * drops it; the counts and empty checks in each test assume that fresh start. StderrCapture points
 * descriptor 2 at a file so that standard error can be compared as text. logMessages turns the log
 * back into messages by its three-line entry layout. setSilent changes only the silent flag of the
 * mode.
 */
#include "MessageReporter.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <memory>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Captures what is written to standard error while it lives.
class StderrCapture
{
public:
    // Flushes stdio first, so text still buffered from before the capture does not land in the
    // file. Then keeps a duplicate of descriptor 2 for restore, and points descriptor 2 at the
    // file, which is truncated and created readable only by its owner.
    explicit StderrCapture(const QString &path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The temporary descriptor can be closed after this, because descriptor 2 now refers to
        // the same open file.
        dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    // Restores before reading, so that anything still buffered for stderr is flushed into the file
    // and later output goes back to the real stream.
    QString text()
    {
        restore();
        return QString::fromUtf8(TestEnvironment::readFile(m_path));
    }

private:
    void restore()
    {
        // m_saved is -1 once restored, so calling text() and then running the destructor restores
        // only once.
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QString m_path;
    // Duplicate of the original descriptor 2; -1 means there is nothing to put back.
    int m_saved = -1;
};

// The log's entries: a time stamp line, the message, an empty line.
QStringList logMessages(const QString &log)
{
    QStringList messages;
    const QStringList lines = log.split('\n');
    // Steps three lines at a time and ignores the short tail left by the final newline. For
    // example, "stamp\nmsg\n\n" splits into four parts: i=0 takes "msg", and i=3 stops because 5 <
    // 4 fails.
    for (int i = 0; i + 2 < lines.size(); i += 3) {
        // The stamp line must be a date, a time and a signed UTC offset, and the line after the
        // message must be empty. Any other layout returns one item holding the whole log, so the
        // comparison fails and prints it.
        if (!QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                               "[+-]\\d\\d:\\d\\d$"))
                 .match(lines[i])
                 .hasMatch() ||
            !lines[i + 2].isEmpty())
            return {QStringLiteral("malformed: ") + log};
        messages.append(lines[i + 1]);
    }
    return messages;
}
} // namespace

namespace {
void setSilent(bool silent)
{
    // Reads the current mode and writes it back, so fields other than silent keep their values
    // between calls.
    MessageReporter::Mode mode = MessageReporter::mode();
    mode.silent = silent;
    MessageReporter::setMode(mode);
}
} // namespace

class TestReporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void boxes_data();
    void boxes();
    void silentWritesLog();
    void logAppendsToExistingFile();
    void missingLogFolder();
    void undefinedIdShowsTitle_data();
    void undefinedIdShowsTitle();
    void noDisplay();
    void runModeWritesStandardError();
    void showBoxInSilentMode();
    void logFilePath();

private:
    // Reads whatever file logFilePath names at the moment of the call, so it follows setLogFolder.
    QString log() const
    {
        return QString::fromUtf8(TestEnvironment::readFile(MessageReporter::logFilePath()));
    }
    // Owns the per-test environment: created in init, destroyed in cleanup.
    std::unique_ptr<TestEnvironment> m_env;
};

void TestReporter::init()
{
    m_env = std::make_unique<TestEnvironment>();
}

void TestReporter::cleanup()
{
    m_env.reset();
}

void TestReporter::boxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");

    // Rows with empty text expect the message alone. Rows with text expect the text, a space, then
    // the message, as in "/tmp/b.qpj file already exists...".
    QTest::newRow("ok") << "" << 46 << 48 << 1 << "Error opening file.";
    QTest::newRow("leading text") << "/tmp/a.qpj" << 121 << 48 << 1
                                  << "/tmp/a.qpj is a read-only file.";
    QTest::newRow("replace yes") << "/tmp/b.qpj" << 44 << 4 << 6
                                 << "/tmp/b.qpj file already exists. Replace existing file?";
    QTest::newRow("replace no") << "x" << 44 << 4 << 7
                                << "x file already exists. Replace existing file?";
    QTest::newRow("trimmed id text") << "" << 58 << 48 << 1 << "&Open Prod. Job...";
}

void TestReporter::boxes()
{
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(int, style);
    QFETCH(int, answer);
    QFETCH(QString, expected);

    // The queued answer is what the fake box returns, and report hands that value back unchanged.
    m_env->interaction().setNextAnswer(answer);
    QCOMPARE(MessageReporter::report(text, id, style), answer);
    const auto shown = m_env->interaction().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, expected);
    QCOMPARE(shown[0].caption, QStringLiteral("Qorv Jobwright"));
    QCOMPARE(shown[0].style, style);
    // An answered box leaves no log file; only silent or headless reports log.
    QVERIFY(!QFile::exists(MessageReporter::logFilePath()));
    QCOMPARE(MessageReporter::reportCount(), 1);
}

void TestReporter::silentWritesLog()
{
    setSilent(true);
    // A silent report shows no box and returns 0. Its log entry is the leading text, a space and
    // the message, or the message alone when the text is empty.
    QCOMPARE(MessageReporter::report(QString(), 40, 48), 0);
    QCOMPARE(MessageReporter::report(QStringLiteral("/tmp/x.qpj"), 44, 4), 0);
    QCOMPARE(logMessages(log()), (QStringList{StringTable::text(40), QStringLiteral("/tmp/x.qpj ") +
                                                                         StringTable::text(44)}));

    // The log is LF text: the line break inside 132 becomes LF too.
    QCOMPARE(MessageReporter::report(QString(), 132, 48), 0);
    QString expected = StringTable::text(132);
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The leading newline ends the stamp line, and the trailing pair ends the message and the
    // entry's empty line.
    QVERIFY(log().endsWith(QLatin1Char('\n') + expected + QLatin1String("\n\n")));
    QVERIFY(!log().contains('\r'));
    QVERIFY(m_env->interaction().shown().isEmpty());
    // Silent reports count too, so three reports give 3.
    QCOMPARE(MessageReporter::reportCount(), 3);
}

void TestReporter::logAppendsToExistingFile()
{
    const QString path = MessageReporter::logFilePath();
    m_env->writeFile(path, "old entry\n\n");
    // appendToLog returns true when the entry was added, and it keeps earlier content rather than
    // truncating the file.
    QVERIFY(MessageReporter::appendToLog(path, QStringLiteral("first")));
    QVERIFY(MessageReporter::appendToLog(path, QStringLiteral("second")));
    const QString content = log();
    QVERIFY(content.startsWith(QLatin1String("old entry\n\n")));
    // "old entry\n\n" is 11 characters, so mid(11) leaves only the two new entries for
    // logMessages.
    QCOMPARE(logMessages(content.mid(11)), (QStringList{"first", "second"}));
}

void TestReporter::missingLogFolder()
{
    setSilent(true);
    MessageReporter::setLogFolder(m_env->path(QStringLiteral("gone/away")));
    // With the folder missing, appendToLog fails and does not create it, as the last check
    // confirms.
    QVERIFY(!MessageReporter::appendToLog(MessageReporter::logFilePath(), QStringLiteral("x")));
    // The silent report still returns 0 and shows nothing, even though its log write fails.
    QCOMPARE(MessageReporter::report(QString(), 46, 48), 0);
    QVERIFY(m_env->interaction().shown().isEmpty());
    QVERIFY(!QFileInfo::exists(MessageReporter::logFolder()));
}

void TestReporter::undefinedIdShowsTitle_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("interactive") << false;
    QTest::newRow("silent") << true;
}

void TestReporter::undefinedIdShowsTitle()
{
    QFETCH(bool, silent);
    setSilent(silent);
    // Although 1 is queued, a message id with no text makes report return 0 in both modes, and the
    // box shows the caption as its text.
    m_env->interaction().setNextAnswer(1);
    QCOMPARE(MessageReporter::report(QStringLiteral("lead"), 999, 4), 0);
    const auto shown = m_env->interaction().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Qorv Jobwright"));
    QCOMPARE(shown[0].style, 4);
    // An undefined id writes no log even in silent mode.
    QVERIFY(!QFile::exists(MessageReporter::logFilePath()));
    QCOMPARE(MessageReporter::reportCount(), 1);
}

void TestReporter::noDisplay()
{
    // Nobody can answer: standard error and the log, and 0 as from a silent report.
    HeadlessInteraction headless;
    // The headless interaction takes the place of the environment's fake, so the fake records
    // nothing from here on.
    Interaction::install(&headless);
    StderrCapture capture(m_env->path(QStringLiteral("stderr.txt")));
    QCOMPARE(MessageReporter::report(QStringLiteral("/tmp/x.qpj"), 44, 4), 0);
    QCOMPARE(MessageReporter::showBox(QStringLiteral("Error! not a job"), 48), 0);
    QCOMPARE(MessageReporter::report(QString(), 999, 48), 0);
    // Taken before the checks, so standard error is back to normal when a failure is printed.
    const QString err = capture.text();

    QVERIFY(m_env->interaction().shown().isEmpty());
    const QString replace = QStringLiteral("/tmp/x.qpj ") + StringTable::text(44);
    // Each message becomes one line on standard error: the caption, a colon and a space, then the
    // text.
    QCOMPARE(err, QStringLiteral("Qorv Jobwright: ") + replace +
                      QStringLiteral("\nQorv Jobwright: Error! not a job\n"
                                     "Qorv Jobwright: Qorv Jobwright\n"));
    // Without a display, showBox output and the undefined-id caption are logged as well, unlike in
    // silent mode.
    QCOMPARE(logMessages(log()), (QStringList{replace, "Error! not a job", "Qorv Jobwright"}));
    QCOMPARE(MessageReporter::reportCount(), 3);
}

void TestReporter::runModeWritesStandardError()
{
    // Designated initializers leave every other mode field at its default, so silent is off here.
    MessageReporter::setMode({.runMode = true});
    StderrCapture capture(m_env->path(QStringLiteral("stderr.txt")));
    // In run mode a non-silent report both writes standard error and shows the box, returning the
    // box's answer.
    QCOMPARE(MessageReporter::report(QString(), 132, 48), 1);
    MessageReporter::setMode({.runMode = true, .silent = true});
    QCOMPARE(MessageReporter::report(QStringLiteral("a.qpj"), 38, 48), 0);
    QCOMPARE(MessageReporter::report(QStringLiteral("a.qpj"), 999, 48), 0);
    // The stderr form of message 132 is one line, while the log keeps its line break as LF.
    const QStringList lines = capture.text().split('\n', Qt::SkipEmptyParts);

    QCOMPARE(lines, (QStringList{
                        "Qorv Jobwright: There is no default printer.   To intall and select a "
                        "default printer, click the Start button, point to Settings, click "
                        "Printers, and then double-click Add Printer",
                        "Qorv Jobwright: a.qpj " + StringTable::text(38),
                        "Qorv Jobwright: a.qpj (undefined message 999)",
                    }));
    // The box still appears where it can be answered; the silent one went to the log.
    QCOMPARE(m_env->interaction().boxTexts(),
             (QStringList{StringTable::text(132), "Qorv Jobwright"}));
    // Only the defined silent message reaches the log; the undefined id goes to standard error and
    // the box instead.
    QCOMPARE(logMessages(log()), QStringList{"a.qpj " + StringTable::text(38)});
    QCOMPARE(MessageReporter::reportCount(), 3);
}

void TestReporter::showBoxInSilentMode()
{
    setSilent(true);
    m_env->interaction().setNextAnswer(1);
    // showBox ignores silent mode: it still shows the box, returns the answer and writes no log.
    QCOMPARE(MessageReporter::showBox(QStringLiteral("Error! something"), 48), 1);
    QCOMPARE(m_env->interaction().boxTexts(), QStringList{"Error! something"});
    QVERIFY(!QFile::exists(MessageReporter::logFilePath()));
}

void TestReporter::logFilePath()
{
    MessageReporter::setLogFolder(QStringLiteral("/srv/out/"));
    // The trailing slash on the folder does not give a doubled separator in the path.
    QCOMPARE(MessageReporter::logFilePath(), QStringLiteral("/srv/out/qorvprod.log"));
    MessageReporter::setLogFolder(QString());
    // An empty folder resolves against the current directory.
    QCOMPARE(MessageReporter::logFilePath(), QDir::current().filePath("qorvprod.log"));
}

QTEST_MAIN(TestReporter)
#include "tst_reporter.moc"
