/*
 * Checks SingleInstance's per-user lock and Platform's folder helpers. The cross-process tests
 * start this same test binary again with QORV_INSTANCE_CHILD set: initMain then runs the lock
 * holder in place of the tests, which takes the lock, prints one line and keeps the lock until its
 * input ends or it is killed. ScopedEnv points QORV_INSTANCE_ROOT, TMPDIR, XDG_RUNTIME_DIR and
 * QORV_PROGRAM_DIR at temporary folders, or unsets them, and restores each when its scope ends.
 * The Platform tests cover user-folder checks, the temporary and program folders, and the life of
 * the private temporary folder, including the removal of stale ones.
 */
#include "Platform.h"
#include "SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The child side of the other-process tests: takes the lock, says so, holds it until its
// input closes or it is killed.
void runHolderChild()
{
    // Uses the same lock name as the tests and reads the lock root from the environment the parent
    // passed on.
    SingleInstance instance(QStringLiteral("qorvtest"));
    // The parent waits for this single line before it goes on.
    std::fputs(instance.tryAcquire() ? "held\n" : "refused\n", stdout);
    std::fflush(stdout);
    char line[64];
    // Reading until end of input keeps the lock until the parent closes the channel.
    while (std::fgets(line, sizeof line, stdin)) {
    }
    // Ends the process here so that the child never runs the tests.
    std::exit(0);
}

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    // A null value unsets the variable, while an empty but non-null one sets it empty.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Puts back the earlier value, or removes the variable when it had none.
        if (m_old.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_old);
    }

private:
    // Only the pointer is stored, so the name must outlive the object; string literals are passed
    // here.
    const char *m_name;
    QByteArray m_old;
};

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Runs before the test functions, so the child takes the holder path at once.
        if (!qEnvironmentVariableIsEmpty("QORV_INSTANCE_CHILD"))
            runHolderChild();
    }

private Q_SLOTS:
    void secondInstanceInProcess();
    void holderInOtherProcess();
    void lockIsPerUser();
    void waitForHolder();
    void userFolder_data();
    void userFolder();
    void folders();
    void privateTempFolder();
    void staleTempFoldersRemoved();
};

void TestPlatform::secondInstanceInProcess()
{
    QTemporaryDir root;
    ScopedEnv env("QORV_INSTANCE_ROOT", QFile::encodeName(root.path()));
    // Held in a unique_ptr so that the lock can be let go in the middle of the test by reset.
    auto first = std::make_unique<SingleInstance>(QStringLiteral("qorvtest"));
    // The lock folder is the root plus "qorvprod-instance-" and the effective user id.
    const QString folder = root.filePath("qorvprod-instance-" + QString::number(geteuid()));
    QCOMPARE(first->lockPath(), folder + "/qorvtest.lock");
    QVERIFY(first->tryAcquire());
    QCOMPARE(first->problem(), QString());
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    // The lock folder is private to the user.
    QCOMPARE(info.st_mode & 0777, 0700u);
    // The holder asking again still succeeds.
    QVERIFY(first->tryAcquire());
    SingleInstance second(QStringLiteral("qorvtest"));
    // A second object in the same process is refused as well.
    QVERIFY(!second.tryAcquire());
    first.reset();
    // Destroying the first object frees the lock.
    QVERIFY(second.tryAcquire());
}

void TestPlatform::holderInOtherProcess()
{
    QTemporaryDir root;
    ScopedEnv env("QORV_INSTANCE_ROOT", QFile::encodeName(root.path()));
    QProcess child;
    // Read after ScopedEnv set the root, so the child shares it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QORV_INSTANCE_CHILD", "1");
    child.setProcessEnvironment(environment);
    // The child's stderr goes to the test output, while its stdout is read here.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    while (!child.canReadLine())
        QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readLine(), QByteArray("held\n"));

    // A live holder is never taken over, however old its lock file is.
    SingleInstance instance(QStringLiteral("qorvtest"));
    QVERIFY(!instance.tryAcquire());
    QFile lockFile(instance.lockPath());
    QVERIFY(lockFile.open(QIODevice::ReadWrite));
    // The lock file is dated two days back; it is still refused, so its age plays no part.
    QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                 QFileDevice::FileModificationTime));
    lockFile.close();
    QVERIFY(!instance.tryAcquire());

    // The lock of a process that died is taken over.
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    // The lock file outlives its holder and is taken over anyway.
    QVERIFY(QFileInfo::exists(instance.lockPath()));
    QVERIFY(instance.tryAcquire());
}

// Neither the runtime nor the temporary folder of the environment decides where the lock is.
void TestPlatform::lockIsPerUser()
{
    QTemporaryDir root;
    // The null value unsets the root, so the default location is used.
    ScopedEnv env("QORV_INSTANCE_ROOT", QByteArray());
    ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(root.path()));
    ScopedEnv tmp("TMPDIR", QFile::encodeName(root.path()));
    const QString lock = SingleInstance(QStringLiteral("qorvtest")).lockPath();
    // The lock lies in /tmp whatever XDG_RUNTIME_DIR and TMPDIR say.
    QCOMPARE(lock, "/tmp/qorvprod-instance-" + QString::number(geteuid()) + "/qorvtest.lock");
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", QByteArray());
    ScopedEnv noTmp("TMPDIR", QByteArray());
    QCOMPARE(SingleInstance(QStringLiteral("qorvtest")).lockPath(), lock);
}

void TestPlatform::waitForHolder()
{
    QTemporaryDir root;
    ScopedEnv env("QORV_INSTANCE_ROOT", QFile::encodeName(root.path()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QORV_INSTANCE_CHILD", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    while (!child.canReadLine())
        QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readLine(), QByteArray("held\n"));

    SingleInstance instance(QStringLiteral("qorvtest"));
    QElapsedTimer clock;
    clock.start();
    // A 400 ms limit with no wake descriptor (-1) fails and lasts at least the limit.
    QVERIFY(!instance.waitAcquire(400, -1));
    QVERIFY(clock.elapsed() >= 400);

    // A readable wake descriptor ends even an unlimited wait at once.
    int wake[2];
    // One byte is written first, so the read end is readable before the wait starts.
    QCOMPARE(::pipe(wake), 0);
    QCOMPARE(::write(wake[1], "x", 1), ssize_t(1));
    clock.restart();
    QVERIFY(!instance.waitAcquire(-1, wake[0]));
    QVERIFY(clock.elapsed() < 5000);
    ::close(wake[0]);
    ::close(wake[1]);

    // The holder ends while this one waits: the lock passes on.
    child.closeWriteChannel();
    // Closing the child's input ends its fgets loop, the child exits, and the unlimited wait gets
    // the lock.
    QVERIFY(instance.waitAcquire(-1, -1));
    QVERIFY(child.waitForFinished(30000));
}

void TestPlatform::userFolder_data()
{
    QTest::addColumn<QString>("entry"); // what is there before: "", "folder", "link", "file",
                                        // "foreign" (a folder of another user)
    QTest::addColumn<bool>("usable");

    QTest::newRow("made") << "" << true;
    QTest::newRow("own folder, narrowed to 0700") << "folder" << true;
    QTest::newRow("link to an own folder") << "link" << false;
    QTest::newRow("file") << "file" << false;
    QTest::newRow("folder of another user") << "foreign" << false;
}

void TestPlatform::userFolder()
{
    QFETCH(QString, entry);
    QFETCH(bool, usable);
    // Handing a folder to another owner needs root; otherwise the row is skipped.
    if (entry == "foreign" && geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    QTemporaryDir dir;
    const QString path = dir.filePath("runtime-x");
    const QString target = dir.filePath("target");
    QVERIFY(QDir().mkpath(target));
    // The target is 0755 so that any change made through the link would show.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    if (entry == "folder" || entry == "foreign") {
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        if (entry == "foreign")
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    } else if (entry == "link") {
        QVERIFY(QFile::link(target, path));
    } else if (entry == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // An empty string means the folder can be used; anything else is the problem text.
    const QString problem = Platform::makeUserFolder(path);
    QCOMPARE(problem.isEmpty(), usable);
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    if (usable)
        QCOMPARE(info.st_mode & 07777, 0700u);
    else if (entry == "foreign")
        QCOMPARE(info.st_mode & 07777, 0755u);
    // What a link points at is never changed.
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    // stat follows the link: the target keeps 0755 in every row.
    QCOMPARE(info.st_mode & 07777, 0755u);
}

void TestPlatform::folders()
{
    QTemporaryDir dir;
    {
        ScopedEnv tmp("TMPDIR", QFile::encodeName(dir.path()));
        // The temporary folder comes from TMPDIR with a trailing slash.
        QCOMPARE(Platform::tempFolder(), dir.path() + "/");
    }
    ScopedEnv program("QORV_PROGRAM_DIR", QFile::encodeName(dir.path()));
    QCOMPARE(Platform::programFolder(), dir.path());
    ScopedEnv none("QORV_PROGRAM_DIR", QByteArray());
    // Without QORV_PROGRAM_DIR the program folder is the application's own folder.
    QCOMPARE(Platform::programFolder(), QCoreApplication::applicationDirPath());
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"

// Made once per process and temporary folder, private to the user, gone with its contents.
void TestPlatform::privateTempFolder()
{
    QTemporaryDir dir;
    ScopedEnv tmp("TMPDIR", QFile::encodeName(dir.path()));
    const QString folder = Platform::privateTempFolder();
    // The name is TMPDIR + "/qorvprod-" + the process id + "-" + a suffix, ending in a slash.
    QVERIFY(folder.startsWith(dir.path() + "/qorvprod-" + QString::number(getpid()) + "-"));
    QVERIFY(folder.endsWith("/"));
    // A second call returns the same folder rather than making another.
    QCOMPARE(Platform::privateTempFolder(), folder);
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_mode & 0777, 0700u);

    QFile file(folder + "newfile1.qpj");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Removal takes the folder with its contents.
    Platform::removePrivateTempFolder();
    QVERIFY(!QFileInfo::exists(folder));
    // The next use makes a fresh one.
    const QString again = Platform::privateTempFolder();
    QVERIFY(QFileInfo(again).isDir());
    Platform::removePrivateTempFolder();

    // After successful uses no problem is recorded.
    QCOMPARE(Platform::privateTempFolderProblem(), QString());

    // A temporary folder that cannot hold it: nothing lands in the temporary folder itself
    // (where a planted link could be followed), and the problem names the folder.
    ScopedEnv missing("TMPDIR", QFile::encodeName(dir.filePath("missing")));
    // With TMPDIR missing, the returned path is outside it and nothing can be created there.
    const QString unusable = Platform::privateTempFolder();
    QVERIFY2(!unusable.startsWith(dir.path()), qPrintable(unusable));
    QVERIFY(!QFile(unusable + "newfile1.qpj").open(QIODevice::WriteOnly));
    QCOMPARE(Platform::privateTempFolderProblem(),
             "The private temporary folder cannot be made in \"" + dir.filePath("missing") +
                 "/\" (No such file or directory).");
}

// Only folders of ended processes of this user go; running ones, links and other names stay.
void TestPlatform::staleTempFoldersRemoved()
{
    QTemporaryDir dir;
    ScopedEnv tmp("TMPDIR", QFile::encodeName(dir.path()));
    QProcess ended;
    // Running "true" gives the id of a process that has already ended.
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const QString deadPid = QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());
    const QString dead = dir.filePath("qorvprod-" + deadPid + "-aB3dE9");
    // The parent process is running, so its folder must stay.
    const QString live = dir.filePath("qorvprod-" + QString::number(getppid()) + "-xY7zQ1");
    // A name without a numeric id is left alone.
    const QString other = dir.filePath("qorvprod-notapid-abcdef");
    QVERIFY(QDir().mkpath(dead + "/inner"));
    QVERIFY(QDir().mkpath(live));
    QVERIFY(QDir().mkpath(other));
    const QString target = dir.filePath("target");
    QVERIFY(QDir().mkpath(target));
    // A link with the name of a stale folder stays, and its target is not followed.
    const QString link = dir.filePath("qorvprod-" + deadPid + "-linked");
    QVERIFY(QFile::link(target, link));

    Platform::removeStaleTempFolders();
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo(live).isDir());
    QVERIFY(QFileInfo(other).isDir());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(target).isDir());
}
