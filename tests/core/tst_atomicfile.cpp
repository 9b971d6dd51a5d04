// Whole-file writes under a file size limit: a write that does not fit leaves the old file
// as it was, whether it failed at once or only when the buffer was flushed.
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

class TestAtomicFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writeReplacesOnlyWhenWhole_data();
    void writeReplacesOnlyWhenWhole();
};

void TestAtomicFile::writeReplacesOnlyWhenWhole_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("fits");
    // 64 bytes may be written (the limit below).
    QTest::newRow("fits") << qsizetype(60) << true;
    QTest::newRow("too large, still in the write buffer") << qsizetype(1000) << false;
    QTest::newRow("too large, written at once") << qsizetype(1000000) << false;
}

void TestAtomicFile::writeReplacesOnlyWhenWhole()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, fits);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    QString error;
    QVERIFY(AtomicFile::write(path, "old", &error));

    rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, saved.rlim_max};
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    const bool written = AtomicFile::write(path, QByteArray(size, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(written, fits);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), fits ? QByteArray(size, 'n') : QByteArray("old"));
    if (!fits)
        QVERIFY2(error.startsWith(path + QStringLiteral(": ")), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.txt")});
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
