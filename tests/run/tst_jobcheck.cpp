// The check of a job file: every problem a run would stop at, reported one message each,
// and nothing written, started or changed on the way.
#include "JobCheck.h"
#include "JobSpec.h"
#include "ScriptedServer.h"
#include "SettingsStore.h"
#include "StartOptions.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

class TestJobCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkJobFile_data();
    void checkJobFile();
};

namespace {
// Each value picks one arrangement of registry, environment and job file made in checkJobFile. The
// row stores it in an int column.
enum Setup
{
    GoodJob,
    EveryProblem,
    NoSyntaxFiles,
    TestMeWithoutSyntax,
    OtherRegistration,
    NotRegistered,
    ServerProgramMissing,
    NotAJobFile,
    JobFileIsAFifo,
    MissingJobFile,
    DamagedJobFile,
};
}

// messages: parts of the messages reported, in order.
void TestJobCheck::checkJobFile_data()
{
    QTest::addColumn<int>("setup");
    // Each entry is split at its first '=' into a macro name and a value further down.
    QTest::addColumn<QStringList>("given"); // "--set" values, "@name=value"
    QTest::addColumn<bool>("wouldStart");
    QTest::addColumn<QStringList>("messages");
    using L = QStringList;

    QTest::newRow("good job, values given")
        << int(GoodJob) << L{"@year=2027", "@region=South"} << true << L{};
    // Problems come in this order: each syntax entry that is missing or not a file, then the
    // output folder, then each unknown --set name. The existing a.qsy in the list gives no
    // message. "@Year" is reported while "@year" is not, so names are not matched without regard
    // to case.
    QTest::newRow("every problem is reported")
        << int(EveryProblem) << L{"@nope=1", "@year=2027", "@Year=1"} << false
        << L{"jobs/missing1.qsy file cannot be found.",
             "jobs/folder.qsy file cannot be found.",
             "jobs/missing2.qsy file cannot be found.",
             "The path does not exist.",
             "--set @nope: the job defines no macro symbol",
             "--set @Year: the job defines"};
    QTest::newRow("no syntax files")
        << int(NoSyntaxFiles) << L{} << false << L{"At least one syntax file must be given"};
    // A job whose comments start with "Test Me!!!" passes with no syntax file.
    QTest::newRow("Test Me!!! runs no syntax") << int(TestMeWithoutSyntax) << L{} << true << L{};
    // Registered under another class id, the job still passes, because the run would register
    // again. The check itself rewrites nothing, as the class-id comparison at the end shows.
    QTest::newRow("other class id: the run registers darerur")
        << int(OtherRegistration) << L{} << true << L{};
    // With the program folder pointed at the test root and nothing registered, two messages are
    // expected: one for re-registering and one for starting the program.
    QTest::newRow("not registered, nothing to register with")
        << int(NotRegistered) << L{} << false
        << L{"Error re-registering Qorv type libraries", "Unable to start DARERUR.EXE"};
    QTest::newRow("registered program missing")
        << int(ServerProgramMissing) << L{} << false
        << L{"/nowhere/statsapp Unable to start DARERUR.EXE"};
    QTest::newRow("not a job file")
        << int(NotAJobFile) << L{} << false << L{"weekly.qpj is not a valid Jobwright file."};
    QTest::newRow("FIFO as job file")
        << int(JobFileIsAFifo) << L{} << false << L{"weekly.qpj is not a valid Jobwright file."};
    QTest::newRow("missing job file")
        << int(MissingJobFile) << L{} << false << L{"weekly.qpj file cannot be found."};
    QTest::newRow("damaged job file")
        << int(DamagedJobFile) << L{} << false << L{"Error! Invalid output type in line"};
}

void TestJobCheck::checkJobFile()
{
    QFETCH(int, setup);
    QFETCH(QStringList, given);
    QFETCH(bool, wouldStart);
    QFETCH(QStringList, messages);

    TestEnvironment env;
    qunsetenv("QORV_PRINT_TO_PDF");
    ScriptedServer server(env.path(QStringLiteral("server")));
    // OtherRegistration registers a different class id. ServerProgramMissing writes only the
    // ProgID's class id and then a command for a program that does not exist. NotRegistered writes
    // nothing, and every other setup registers the test server.
    if (setup == OtherRegistration)
        QVERIFY(server.registerServer(QLatin1String(ScriptedServer::DefaultProgId),
                                      QStringLiteral("{00000000-0000-0000-0000-000000000001}")));
    else if (setup == ServerProgramMissing)
        QVERIFY(SettingsStore::instance().writeClassDefault(
            QStringLiteral("Qorv.CS_Application\\CLSID"),
            QLatin1String(ScriptedServer::DefaultClassId)));
    else if (setup != NotRegistered)
        QVERIFY(server.registerServer());
    if (setup == ServerProgramMissing)
        QVERIFY(SettingsStore::instance().writeClassDefault(
            QStringLiteral("CLSID\\%1\\LocalServer32").arg(ScriptedServer::DefaultClassId),
            QStringLiteral("/nowhere/statsapp -x")));
    // Saved so the variable can be put back right after the check, before any QCOMPARE can end the
    // row early.
    const QByteArray oldProgramDir = qgetenv("QORV_PROGRAM_DIR");
    if (setup == NotRegistered)
        qputenv("QORV_PROGRAM_DIR", env.root().toUtf8());

    JobSpec job;
    job.syntax = {env.writeFile(QStringLiteral("jobs/a.qsy"), "ECHO 'a'.\n")};
    job.folder = env.path(QStringLiteral("out"));
    QDir().mkpath(job.folder);
    // The job defines exactly @year and @region, which the given --set names are matched against.
    job.macroLines = {QStringLiteral("* @year|Year|2026|No|."),
                      QStringLiteral("* @region|Region|North|Yes|.")};
    if (setup == EveryProblem) {
        QDir().mkpath(env.path(QStringLiteral("jobs/folder.qsy")));
        job.syntax = {env.path(QStringLiteral("jobs/missing1.qsy")), job.syntax.first(),
                      env.path(QStringLiteral("jobs/folder.qsy")),
                      env.path(QStringLiteral("jobs/missing2.qsy"))};
        // An output folder that does not exist.
        job.folder = env.path(QStringLiteral("gone"));
    } else if (setup == NoSyntaxFiles || setup == TestMeWithoutSyntax) {
        job.syntax.clear();
        if (setup == TestMeWithoutSyntax)
            job.comments = QStringLiteral("Test Me!!! connection only");
    }
    const QString path = env.path(QStringLiteral("jobs/weekly.qpj"));
    if (setup == NotAJobFile)
        env.writeFile(path, "SET MXCELLS=AUTOMATIC .\r\n");
    else if (setup == JobFileIsAFifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (setup == DamagedJobFile)
        env.writeFile(path, job.text() + "*Output Type: 7.\r\n");
    else if (setup != MissingJobFile)
        env.writeFile(path, job.text());

    MacroOverrides::Values values;
    for (const QString &text : given)
        values.append({text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1)});

    const bool result = JobCheck::checkJobFile(path, values);
    if (setup == NotRegistered)
        qputenv("QORV_PROGRAM_DIR", oldProgramDir);

    QCOMPARE(result, wouldStart);
    const QStringList shown = env.interaction().boxTexts();
    // Exactly one message per expected entry, and each shown text must contain its entry in the
    // same position.
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(shown.at(i).contains(messages.at(i)), qPrintable(shown.at(i)));
    // Nothing was written: no registration, no working or run copy, no log, and the
    // statistics application was never started.
    QCOMPARE(SettingsStore::instance().readClassDefault(
                 QStringLiteral("Qorv.CS_Application\\CLSID")) == ScriptedServer::DefaultClassId,
             setup != OtherRegistration && setup != NotRegistered);
    // Each check below would catch a file that the check should never have created.
    QCOMPARE(QDir(env.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(QDir(env.path(QStringLiteral("out"))).entryList(QDir::Files), QStringList());
    QVERIFY(!QFile::exists(env.workFolder() + QStringLiteral("/qorvprod.log")));
    QVERIFY(!QFile::exists(server.transcriptPath()));
}

QTEST_MAIN(TestJobCheck)
#include "tst_jobcheck.moc"
