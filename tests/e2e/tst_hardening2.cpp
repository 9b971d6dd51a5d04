// Whole-program unattended runs against an unlucky machine and a careless or hostile job:
// a full disk, a file size limit, a closed standard error, a stale display, a job that would
// overwrite itself, syntax files in UTF-16, relative or endless INSERT FILEs. Each run ends
// with the right status and says why; no earlier output is lost.
#include "FileNames.h"
#include "JobSpec.h"
#include "ProgramRunner.h"
#include "RunWorld.h"
#include "ScriptedServer.h"
#include "TestEnvironment.h"

#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The bound on the waits the tests provoke, instead of the minute a real run allows.
constexpr int BoundMs = 1500;

// Encodes text as UTF-16 with a byte order mark, writing each code unit's high and low bytes in
// the chosen order. Iterating a QString yields UTF-16 code units, so characters outside the Basic
// Multilingual Plane come out as surrogate pairs. Example: 'ü' (U+00FC) becomes FC 00
// little-endian and 00 FC big-endian.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}
} // namespace

// One run's world: settings, temporary and output folders, a job with one syntax file and
// the scripted server registered as the statistics application (or darerur, on request).
class World : public RunWorld
{
public:
    World()
    {
        // Unattended runs must not depend on the caller's display or PDF-printing setting, so
        // these are removed from the child's environment; the display rows set one again.
        runner.unsetEnv(QStringLiteral("QORV_PRINT_TO_PDF"));
        runner.unsetEnv(QStringLiteral("DISPLAY"));
        runner.unsetEnv(QStringLiteral("WAYLAND_DISPLAY"));
        runner.setEnv(QStringLiteral("QORV_AUTOMATION_TIMEOUT_MS"), QString::number(BoundMs));
    }
    ~World() override
    {
        // MNT_DETACH unmounts lazily, so teardown does not fail if something still holds the tmpfs
        // open.
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    }

    // The run registers the reference application itself when the settings name none.
    void useDarerur() const { QFile::remove(env.registryPath()); }
    // A small file system of its own at the output folder, filled up to the last byte;
    // false when it cannot be mounted here.
    bool fullOutputFolder()
    {
        const QByteArray folder = QFile::encodeName(outputFolder());
        // Mounting needs privileges here. A failed mount returns false, and the setup turns that
        // into a skip rather than a failure.
        if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            return false;
        m_mounted = outputFolder();
        // This is written after mounting, so the earlier output lives inside the small file system
        // and must survive its filling up.
        env.writeFile(QStringLiteral("out/weekly.qvo"), "the earlier output");
        QFile filler(outputFolder() + QStringLiteral("/filler"));
        // Unbuffered writes go straight to the file system, so a short write shows exactly when
        // space runs out.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        // Whole 4 KiB blocks go in until one no longer fits, then single bytes until none fit,
        // leaving no free byte. A block-only fill could leave up to one block free.
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
        return true;
    }

    // Runs the program with this world's arguments, applying inChild in the child before the
    // program starts. An empty function is not installed, since calling an empty std::function
    // would throw.
    ProgramRun run(const std::function<void()> &inChild) const
    {
        QProcess process;
        runner.prepare(process, arguments);
        if (inChild)
            process.setChildProcessModifier(inChild);
        return ProgramRunner::startAndCollect(process);
    }

    // unluckyRun sets this after replacing the JOB placeholder with the job path.
    QStringList arguments;
    // Runs in the child before the program starts (limits, closed descriptors).
    std::function<void()> inChild;

private:
    // The folder where fullOutputFolder mounted a tmpfs, so the destructor can detach it; it stays
    // empty when nothing was mounted.
    QString m_mounted;
};

// Prepares the world; returns why the case cannot be shown here, or empty.
using Setup = std::function<QString(World &)>;
// What the run left; returns what is wrong, or empty.
using Check = std::function<QString(const World &)>;
// Both function types are registered so QTest data columns can carry per-row setup and check
// lambdas.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Check)

class TestHardening2 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unluckyRun_data();
    void unluckyRun();
    void passwordStaysOffTheProcessList_data();
    void passwordStaysOffTheProcessList();
    void byteNamedFiles_data();
    void byteNamedFiles();
};

void TestHardening2::unluckyRun_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("arguments"); // "JOB" stands for the job file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("standardError"); // contained in it
    QTest::addColumn<Check>("check");

    // These are the two command lines most rows use; unluckyRun swaps JOB for the real job path.
    const QStringList silent = {QStringLiteral("-s"), QStringLiteral("JOB")};
    const QStringList check = {QStringLiteral("--check"), QStringLiteral("JOB")};
    const Setup nothing = [](World &) -> QString { return QString(); };
    const Check noCheck = [](const World &) { return QString(); };
    // Passes only when the scripted server received no calls, meaning the program stopped before
    // starting the application. Otherwise it returns the calls as the failure text.
    const Check noCalls = [](const World &w) -> QString {
        return w.server.calls().isEmpty() ? QString() : w.server.calls().join(QLatin1Char('\n'));
    };
    // Switches to the reference application, writes the given syntax, and asks for a plain-text
    // export, so the result can be read back from the .txt output.
    const auto exportText = [](World &w, const QByteArray &syntax) {
        w.useDarerur();
        w.env.writeFile(QStringLiteral("jobs/tables.qsy"), syntax);
        w.job.exportWhat = 1;
        w.job.fileType = 1; // plain text
        return QString();
    };
    // Builds a check that passes when the .txt output contains the expected text, and otherwise
    // returns the whole text for the failure message.
    const auto textHolds = [](const QString &expected) {
        return Check([expected](const World &w) -> QString {
            const QString text =
                QString::fromUtf8(TestEnvironment::readFile(w.output(QStringLiteral(".txt"))));
            return text.contains(expected) ? QString() : text;
        });
    };

    // The output tmpfs is already full when the run starts, so saving fails. The check requires
    // weekly.qvo to still hold the earlier output, with no file whose name starts with
    // "weekly.qvo." left beside it.
    QTest::newRow("full disk keeps the earlier output")
        << Setup([](World &w) -> QString {
               w.useDarerur();
               return w.fullOutputFolder() ? QString()
                                           : QStringLiteral("a tmpfs cannot be mounted here");
           })
        << silent << 1
        << "Unable to save Qorv output file. Make sure disk is not full and disk is loaded. "
        << Check([](const World &w) -> QString {
               const QByteArray kept = TestEnvironment::readFile(w.output(QStringLiteral(".qvo")));
               const QStringList files = QDir(w.outputFolder()).entryList(QDir::Files);
               if (kept != "the earlier output")
                   return QStringLiteral("the earlier output became: ") + QString::fromUtf8(kept);
               return files.filter(QStringLiteral("weekly.qvo.")).isEmpty()
                          ? QString()
                          : files.join(QLatin1Char(' '));
           });
    // The log lives in the same full folder, so the run must say on standard error which log file
    // it could not write, and why.
    QTest::newRow("full disk: the log that cannot be written is said")
        << Setup([](World &w) -> QString {
               w.useDarerur();
               return w.fullOutputFolder() ? QString()
                                           : QStringLiteral("a tmpfs cannot be mounted here");
           })
        << silent << 1 << "qorvprod.log\" cannot be written (No space left on device)" << noCheck;
    QTest::newRow("file size limit")
        << Setup([](World &w) -> QString {
               // This is a file size limit of 16 bytes in the child, so writing the working copy
               // of the job fails before the application is ever contacted. The row expects status
               // 2 and no calls.
               w.inChild = [] {
                   const rlimit limit{16, 16};
                   ::setrlimit(RLIMIT_FSIZE, &limit);
               };
               return QString();
           })
        << silent << 2
        << "Error opening file. The working copy of \"%JOBS%/weekly.qpj\" cannot be written"
        << noCalls;
    QTest::newRow("closed standard error") << Setup([](World &w) -> QString {
        w.server.exitDuring(QStringLiteral("RunSyntax"), 7);
        // Standard error becomes a pipe whose read end is closed, so nothing written there can be
        // read. The run must still end with status 1 and keep the full report in its log.
        w.inChild = [] {
            int ends[2];
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                ::dup2(ends[1], STDERR_FILENO);
            }
        };
        return QString();
    }) << silent << 1 << QString() << Check([](const World &w) -> QString {
        if (!w.log().contains(QStringLiteral("Error occurred while executing syntax.\n"
                                             "The application ended with exit status 7.")))
            return w.log();
        // After the log is confirmed, the check fails only if something is left in the temporary
        // folder.
        return w.tempLeftovers().join(QLatin1Char(' '));
    });

    // A stale display: the unattended modes never need one, a run with windows says so.
    const auto display = [](const QString &name, const QString &value, const QString &platform) {
        return Setup([=](World &w) -> QString {
            w.runner.setEnv(name, value);
            if (platform.isEmpty())
                w.runner.unsetEnv(QStringLiteral("QT_QPA_PLATFORM"));
            else
                w.runner.setEnv(QStringLiteral("QT_QPA_PLATFORM"), platform);
            return QString();
        });
    };
    // No display server exists at this name during the test, so the variable points at a display
    // that cannot be opened.
    const QString gone = QStringLiteral(":97");
    QTest::newRow("-s with a display that is gone")
        << display(QStringLiteral("DISPLAY"), gone, QString()) << silent << 0 << QString()
        << noCheck;
    QTest::newRow("-s with the X platform asked for")
        << display(QStringLiteral("DISPLAY"), gone, QStringLiteral("xcb")) << silent << 0
        << QString() << noCheck;
    QTest::newRow("-s with a Wayland display that is gone")
        << display(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-97"), QString())
        << silent << 0 << QString() << noCheck;
    QTest::newRow("-i with a display that is gone")
        << display(QStringLiteral("DISPLAY"), gone, QString())
        << QStringList{QStringLiteral("-i"), QStringLiteral("JOB")} << 0 << QString() << noCheck;
    // -r must stop with status 2 before contacting the application, naming the display that
    // failed.
    QTest::newRow("-r with a display that is gone")
        << display(QStringLiteral("DISPLAY"), gone, QString())
        << QStringList{QStringLiteral("-r"), QStringLiteral("JOB")} << 2
        << "The display \":97\" cannot be opened" << noCalls;

    // A job whose output would be one of its own files does not run.
    const auto jobNamedLikeItsExport = [](World &w) -> QString {
        // The job file sits in the output folder under the very name the message says its export
        // would replace.
        w.jobPath = w.outputFolder() + QStringLiteral("/report.htm");
        w.job.exportWhat = 1;
        w.job.fileType = 0;
        return QString();
    };
    // Both the silent run and --check must refuse before writing anything: the job file still
    // holds exactly what was written, and the server saw no calls.
    const Check jobUntouched = [noCalls](const World &w) -> QString {
        if (TestEnvironment::readFile(w.jobPath) != w.job.text())
            return QStringLiteral("the job file changed");
        return noCalls(w);
    };
    QTest::newRow("job file named like its export")
        << Setup(jobNamedLikeItsExport) << silent << 1
        << "The run's output would replace \"%OUT%/report.htm\"" << jobUntouched;
    QTest::newRow("--check: job file named like its export")
        << Setup(jobNamedLikeItsExport) << check << 1
        << "The run's output would replace \"%OUT%/report.htm\"" << jobUntouched;
    // The syntax file is placed at the path of the saved output, weekly.qvo in the output folder,
    // so the run would overwrite its own input.
    QTest::newRow("syntax file named like the saved output") << Setup([](World &w) -> QString {
        w.job.syntax = {w.env.writeFile(QStringLiteral("out/weekly.qvo"), "ECHO 'x'.\n")};
        return QString();
    }) << silent << 1 << "The run's output would replace \"%OUT%/weekly.qvo\""
                                                             << noCalls;

    // Syntax files as darerur reads them alone.
    QTest::newRow("relative INSERT FILE from the syntax file's folder")
        << Setup([exportText](World &w) -> QString {
               // The inserted path is relative. It must be found beside the syntax file in jobs,
               // which the text output proves by containing the echoed line.
               w.env.writeFile(QStringLiteral("jobs/parts/more.qsy"), "ECHO 'from the part'.\n");
               return exportText(w, "INSERT FILE='parts/more.qsy'.\n");
           })
        << silent << 0 << QString() << textHolds(QStringLiteral("from the part"));
    QTest::newRow("--check: relative INSERT FILE that is missing")
        << Setup([](World &w) -> QString {
               // The only parts/gone.qsy lies under work, not beside the syntax file. --check must
               // report the path resolved from the syntax file's folder and fail.
               w.env.writeFile(QStringLiteral("work/parts/gone.qsy"), "ECHO 'beside the cwd'.\n");
               w.env.writeFile(QStringLiteral("jobs/tables.qsy"),
                               "INSERT FILE='parts/gone.qsy'.\n");
               return QString();
           })
        << check << 1 << "%JOBS%/tables.qsy, line 1: the file \"%JOBS%/parts/gone.qsy\"" << noCalls;
    // Non-ASCII letters make a wrong decoding visible in the text output. The little-endian row
    // uses CR LF line ends and the big-endian row uses LF.
    const QString greeting = QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln");
    QTest::newRow("UTF-16 LE syntax file") << Setup([=](World &w) -> QString {
        return exportText(w, utf16(QStringLiteral("ECHO '%1'.\r\n").arg(greeting), true));
    }) << silent << 0 << QString() << textHolds(greeting);
    QTest::newRow("UTF-16 BE syntax file") << Setup([=](World &w) -> QString {
        return exportText(w, utf16(QStringLiteral("ECHO '%1'.\n").arg(greeting), false));
    }) << silent << 0 << QString() << textHolds(greeting);
    // A FIFO can block a reader indefinitely and /dev/zero has no end. Both must be refused as not
    // regular files, with status 1.
    QTest::newRow("INSERT FILE of a FIFO") << Setup([exportText](World &w) -> QString {
        ::mkfifo(QFile::encodeName(w.env.path(QStringLiteral("jobs/pipe.qsy"))).constData(), 0600);
        return exportText(w, "INSERT FILE='pipe.qsy'.\n");
    }) << silent << 1 << "pipe.qsy: it is not a regular file"
                                           << noCheck;
    QTest::newRow("INSERT FILE of /dev/zero") << Setup([exportText](World &w) -> QString {
        return exportText(w, "INSERT FILE='/dev/zero'.\n");
    }) << silent << 1 << "/dev/zero: it is not a regular file"
                                              << noCheck;

    // A check looks at what the run's start looks at: it says ready only when the run starts.
    const Setup settingsFifo = [](World &w) -> QString {
        QFile::remove(w.env.registryPath());
        ::mkfifo(QFile::encodeName(w.env.registryPath()).constData(), 0600);
        return QString();
    };
    QTest::newRow("--check: settings file that is a FIFO")
        << settingsFifo << check << 1
        << "The settings file \"%ROOT%/registry.reg\" cannot be read (not a regular file)."
        << noCalls;
    QTest::newRow("settings file that is a FIFO")
        << settingsFifo << silent << 1
        << "Unable to start DARERUR.EXE application. The settings file \"%ROOT%/registry.reg\" "
           "cannot be read (not a regular file)."
        << noCalls;

    // Each message says which file or folder it means, and why.
    QTest::newRow("syntax file that is a folder")
        << Setup([](World &w) -> QString {
               // The syntax path becomes a folder, and the message must say both that the file
               // cannot be found and that the path is a folder.
               QFile::remove(w.syntaxFile);
               QDir().mkpath(w.syntaxFile);
               return QString();
           })
        << silent << 1
        << "%JOBS%/tables.qsy file cannot be found. Make sure that the correct path and "
           "filename are given. \"%JOBS%/tables.qsy\" is a folder."
        << noCalls;
    QTest::newRow("syntax file that is a FIFO") << Setup([](World &w) -> QString {
        QFile::remove(w.syntaxFile);
        ::mkfifo(QFile::encodeName(w.syntaxFile).constData(), 0600);
        return QString();
    }) << check << 1 << "\"%JOBS%/tables.qsy\" cannot be read (not a regular file)."
                                                << noCalls;
    // The job's output folder is pointed at a path that was never created, and the run must name
    // it.
    QTest::newRow("output folder that does not exist")
        << Setup([](World &w) -> QString {
               w.job.folder = w.env.path(QStringLiteral("gone"));
               return QString();
           })
        << silent << 1
        << "The path does not exist. Make sure that the correct path is given. The output folder "
           "\"%ROOT%/gone\" does not exist."
        << noCalls;
    // An unterminated quote is a syntax error, and the message must name the syntax file it came
    // from.
    QTest::newRow("syntax error with ERROR=STOP")
        << Setup([exportText](World &w) { return exportText(w, "ECHO 'open.\n"); }) << silent << 1
        << "Error occurred while executing syntax. %JOBS%/tables.qsy" << noCheck;

    // Without its private temporary folder a run does not start, and a check says so.
    const Setup tempIsAFile = [](World &w) -> QString {
        // TMPDIR points at a regular file. --check reports "not a folder" in its own words, while
        // the real run reports the system's error text.
        w.runner.setEnv(QStringLiteral("TMPDIR"),
                        w.env.writeFile(QStringLiteral("notafolder"), "x"));
        return QString();
    };
    QTest::newRow("--check: temporary folder that is a file")
        << tempIsAFile << check << 1
        << "The private temporary folder cannot be made in \"%ROOT%/notafolder/\" (not a folder)."
        << noCalls;
    QTest::newRow("temporary folder that is a file")
        << tempIsAFile << silent << 1
        << "The private temporary folder cannot be made in \"%ROOT%/notafolder/\" (Not a "
           "directory)."
        << noCalls;
}

void TestHardening2::unluckyRun()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, standardError);
    QFETCH(Check, check);
    World w;
    // The setup may veto the row with a reason, which becomes a skip. Otherwise the job is written
    // as the setup left it.
    if (const QString skip = setup(w); !skip.isEmpty())
        QSKIP(qPrintable(skip));
    QFile jobFile(w.jobPath);
    // write must return more than zero, so an empty or failed write stops the row before the run.
    QVERIFY(jobFile.open(QIODevice::WriteOnly) && jobFile.write(w.job.text()) > 0);
    jobFile.close();
    arguments.replaceInStrings(QStringLiteral("JOB"), w.jobPath);
    w.arguments = arguments;
    // The run gets whatever child hook the setup chose, or none.
    const ProgramRun run = w.run(w.inChild);
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QVERIFY2(run.exitCode == status,
             qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.standardError)));
    // Placeholders in the expected text are expanded to this world's folders before matching, so
    // the rows stay independent of the temporary root.
    standardError.replace(QStringLiteral("%OUT%"), w.outputFolder());
    standardError.replace(QStringLiteral("%JOBS%"), w.env.path(QStringLiteral("jobs")));
    standardError.replace(QStringLiteral("%ROOT%"), w.env.root());
    QVERIFY2(run.standardError.contains(standardError), qPrintable(run.standardError));
    const QString fault = check(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestHardening2::passwordStaysOffTheProcessList_data()
{
    QTest::addColumn<QString>("passwordSwitch");
    QTest::addColumn<QByteArray>("input");
    // The first row passes the password on the command line. The second passes "-", and the
    // password is then read from standard input.
    QTest::newRow("-p=") << "-p=s3cret-pw" << QByteArray();
    QTest::newRow("-p=- reads standard input") << "-p=-" << QByteArray("s3cret-pw\n");
}

// While the run works, nobody sees the password in the process list; the log-on still gets it.
void TestHardening2::passwordStaysOffTheProcessList()
{
    QFETCH(QString, passwordSwitch);
    QFETCH(QByteArray, input);
    World w;
    // RunSyntax hangs, so the program is still running while its command line is read from /proc.
    w.server.hangDuring(QStringLiteral("RunSyntax"));
    QFile jobFile(w.jobPath);
    QVERIFY(jobFile.open(QIODevice::WriteOnly) && jobFile.write(w.job.text()) > 0);
    jobFile.close();
    QProcess process;
    w.runner.prepare(process, {QStringLiteral("-s"), QStringLiteral("-x=stats1"),
                               QStringLiteral("-u=ann"), passwordSwitch, w.jobPath});
    process.start();
    QVERIFY(process.waitForStarted());
    process.write(input);
    // Closing the write channel gives the program end of input after the password line, and gives
    // it no input at all in the first row.
    process.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(w.server.methods().contains(QStringLiteral("Application.RunSyntax")),
                             60000);
    // /proc/<pid>/cmdline shows the arguments as the process currently presents them. The password
    // must be absent, while -x=stats1 must still appear, showing the read saw the real arguments.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    const QByteArray shown = commandLine.readAll();
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(!shown.contains("s3cret"), shown.constData());
    QVERIFY2(shown.contains("-x=stats1"), shown.constData());
    // Exactly one log-on must have happened, and it must carry the password in quotes; the run's
    // log must never show it.
    const QStringList logOn = w.server.calls().filter(QStringLiteral("Connection.LogOn"));
    QCOMPARE(logOn.size(), 1);
    QVERIFY2(logOn.first().contains(QStringLiteral("\"s3cret-pw\"")), qPrintable(logOn.first()));
    QVERIFY(!w.log().contains(QStringLiteral("s3cret")));
}

namespace {
// Names below hold U+F7FF for the byte 0xFF, which is not UTF-8 alone.
const QString Byte = QString(QChar(0xF7FF));

// Creates or truncates a file by the raw bytes that FileNames::encodeName gives for the name. It
// returns true only when a single write wrote every byte.
bool writeBytes(const QString &name, const QByteArray &content)
{
    const int fd = ::open(FileNames::encodeName(name).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) ==
                                   ssize_t(content.size());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// A missing or unreadable file reads as empty, which the callers treat as no log or no output.
QByteArray readBytes(const QString &name)
{
    QFile file(FileNames::ioPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A shell hands the job file's bytes to the program: QProcess would pass its arguments
// through UTF-8 and lose them.
ProgramRun runWithRawName(const RunWorld &w, const QString &jobPath)
{
    QByteArray escaped;
    // Each byte of 0x80 or above, and the backslash, becomes \0 followed by its octal value, which
    // printf '%b' turns back into that byte. Example: 0xFF becomes \0377 and the backslash becomes
    // \0134. The escaped text is pure ASCII, so passing it as Latin-1 changes nothing.
    for (const char c : FileNames::encodeName(jobPath)) {
        if (uchar(c) >= 0x80 || c == '\\')
            escaped += "\\0" + QByteArray::number(uchar(c), 8);
        else
            escaped += c;
    }
    QProcess process;
    // prepare fills in the program and its environment. The arguments are then replaced and the
    // program becomes /bin/sh, with the real program passed as $0 and exec'd with -s and the
    // decoded path.
    w.runner.prepare(process, {});
    process.setArguments({QStringLiteral("-c"),
                          QStringLiteral("exec \"$0\" -s \"$(printf '%b' \"$1\")\""),
                          process.program(), QString::fromLatin1(escaped)});
    process.setProgram(QStringLiteral("/bin/sh"));
    return ProgramRunner::startAndCollect(process);
}
} // namespace

void TestHardening2::byteNamedFiles_data()
{
    // Each row gives folders relative to the world's root. outputFolder is what the job names and
    // madeFolder is what exists on disk; they differ only where a name must be read another way.
    QTest::addColumn<QString>("jobFolder");    // under the world's root
    QTest::addColumn<QString>("outputFolder"); // what the job names, under the root
    QTest::addColumn<QString>("madeFolder");   // the folder that exists
    QTest::addColumn<QByteArray>("syntax");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // on standard error, and in the log when it can be

    const QByteArray echo = "ECHO 'bytes ran'.\n";
    const QString jobs = QStringLiteral("jobs") + Byte;
    const QString out = QStringLiteral("out") + Byte;
    QTest::newRow("job, folders and syntax file named by bytes")
        << jobs << out << out << echo << 0 << QString();
    // A line that is not UTF-8 and names no file by its bytes comes from Windows.
    QTest::newRow("Windows-1252 output folder")
        << QStringLiteral("jobs") << out << QStringLiteral("out\u00FF") << echo << 0 << QString();
    // The inserted file reads its data from its own folder.
    QTest::newRow("INSERT FILE named by bytes, beside the syntax file")
        << jobs << out << out << QByteArray("INSERT FILE='more\xFF.qsy'.\n") << 0 << QString();
    // In messages an undecodable byte shows as U+FFFD, so the path stays readable.
    QTest::newRow("syntax error logged in the output folder named by bytes")
        << jobs << out << out << QByteArray("ECHO 'open.\n") << 1
        << QStringLiteral("%ROOT%/jobs\uFFFD/tables\uFFFD.qsy, line 1: unterminated quoted text");
    // Bytes that name no folder are read as Windows-1252 text, which names none either.
    QTest::newRow("missing output folder named by bytes")
        << jobs << out << QStringLiteral("out") << echo << 1
        << QStringLiteral("The output folder \"%ROOT%/out\u00FF\" does not exist.");
}

// Linux file names are bytes: a job file, its folder, its syntax file and its output folder
// whose names are not UTF-8 run, and messages show such names readably.
void TestHardening2::byteNamedFiles()
{
    QFETCH(QString, jobFolder);
    QFETCH(QString, outputFolder);
    QFETCH(QString, madeFolder);
    QFETCH(QByteArray, syntax);
    QFETCH(int, status);
    QFETCH(QString, message);
    World w;
    // The toolkit cannot remove what it cannot name.
    const auto removeAll = qScopeGuard([&w] {
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), w.env.root()});
    });
    w.useDarerur();
    const QString root = w.env.root() + QLatin1Char('/');
    // Both folders are made from raw bytes. When the two names are equal, the second mkdir fails
    // because the folder exists, and its result is not checked.
    for (const QString &folder : {jobFolder, madeFolder})
        ::mkdir(FileNames::encodeName(root + folder).constData(), 0755);
    const QString syntaxFile = root + jobFolder + QStringLiteral("/tables") + Byte + ".qsy";
    QVERIFY(writeBytes(syntaxFile, syntax));
    // The inserted file reads data.csv by a relative name, so it must be resolved from that file's
    // own folder.
    QVERIFY(writeBytes(root + jobFolder + QStringLiteral("/more") + Byte + ".qsy",
                       "GET DATA /TYPE=TXT /FILE='data.csv'.\nECHO 'bytes ran'.\n"));
    QVERIFY(writeBytes(root + jobFolder + QStringLiteral("/data.csv"), "x\n1\n"));
    w.job.syntax = {syntaxFile};
    w.job.folder = root + outputFolder;
    w.job.exportWhat = 1;
    w.job.fileType = 1; // plain text
    const QString job = root + jobFolder + QStringLiteral("/job") + Byte + ".qpj";
    // The job text is re-encoded so that the byte-named paths inside it are written as their raw
    // bytes.
    QVERIFY(writeBytes(job, FileNames::encodeName(QString::fromUtf8(w.job.text()))));

    const ProgramRun run = runWithRawName(w, job);
    QVERIFY2(!run.timedOut, qPrintable(run.standardError));
    QVERIFY2(run.exitCode == status,
             qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.standardError)));
    message.replace(QStringLiteral("%ROOT%"), w.env.root());
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
    const QString log = QString::fromUtf8(readBytes(root + madeFolder + "/qorvprod.log"));
    // On failure, the log is checked only when the folder the job names is the one that exists;
    // otherwise there is no such log to read.
    if (status != 0) {
        if (madeFolder == outputFolder)
            QVERIFY2(log.contains(message), qPrintable(log));
        return;
    }
    // A successful run leaves no log text, and its .txt and .qvo outputs are named after the job
    // file, including its byte.
    QVERIFY2(log.isEmpty(), qPrintable(log));
    const QString output = root + madeFolder + QStringLiteral("/job") + Byte;
    QVERIFY(readBytes(output + ".txt").contains("bytes ran"));
    QVERIFY(!readBytes(output + ".qvo").isEmpty());
}

// The program runs as a child process, so the tests need no display; QProcess only needs the core
// event loop.
QTEST_GUILESS_MAIN(TestHardening2)
#include "tst_hardening2.moc"
