// File names that are not UTF-8: their bytes survive the trip through text, and the
// toolkit's file classes reach such files, also after their folder was made anew.
#include "AtomicFile.h"
#include "FileNames.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Opens the exact bytes with open(2), so the result shows what lies under that name; "(missing)"
// when it cannot be opened makes a failed comparison readable.
QByteArray readRaw(const QByteArray &name)
{
    QByteArray content;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    char buffer[256];
    // Stops when read returns 0 at the end or -1 on error.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

// Lists a folder's entry names as raw bytes, leaving out "." and ".."; the list is empty when the
// folder cannot be opened.
QList<QByteArray> entriesRaw(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names.append(entry->d_name);
        ::closedir(dir);
    }
    return names;
}
} // namespace

class TestFileNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void toolkitReachesByteNames_data();
    void toolkitReachesByteNames();
    void syntaxLineKeepsQuotedByteNames_data();
    void syntaxLineKeepsQuotedByteNames();
};

void TestFileNames::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("raw"); // holds bytes that are not UTF-8

    // A byte b stands as code point 0xF700 + b; 0xFF becomes U+F7FF.
    const auto escaped = [](uchar byte) { return QString(QChar(char16_t(0xF700 + byte))); };
    QTest::newRow("empty") << QByteArray() << QString() << false;
    QTest::newRow("ASCII") << QByteArray("/tmp/job.qpj") << QStringLiteral("/tmp/job.qpj") << false;
    QTest::newRow("valid UTF-8, two to four bytes")
        << QByteArray("Gr\xC3\xBC\xC3\x9F"
                      "e/\xE6\x97\xA5/\xF0\x9F\x98\x80")
        << QStringLiteral(u"Grüße/日/\U0001F600") << false;
    // Each byte that is not part of valid UTF-8 gets its own escape.
    QTest::newRow("single invalid byte") << QByteArray("\xFF") << escaped(0xFF) << true;
    QTest::newRow("mixed") << QByteArray("a\xFF/\xC3\xA9\xE9.qpj")
                           << QStringLiteral(u"a") + escaped(0xFF) + QStringLiteral(u"/é") +
                                  escaped(0xE9) + QStringLiteral(u".qpj")
                           << true;
    // A sequence cut short at the end escapes each of its bytes, while "x" decodes normally.
    QTest::newRow("truncated sequence at the end")
        << QByteArray("x\xE2\x82") << QStringLiteral("x") + escaped(0xE2) + escaped(0x82) << true;
    // Overlong forms and encoded surrogates are not accepted as UTF-8, so each of their bytes is
    // escaped.
    QTest::newRow("overlong form")
        << QByteArray("\xC0\xAF") << escaped(0xC0) + escaped(0xAF) << true;
    QTest::newRow("encoded surrogate")
        << QByteArray("\xED\xA0\x80") << escaped(0xED) + escaped(0xA0) + escaped(0x80) << true;
    // Valid UTF-8 of a code point that stands for a byte is kept as its three bytes.
    QTest::newRow("UTF-8 of an escape code point")
        << QByteArray("\xEF\x9F\xBF") << escaped(0xEF) + escaped(0x9F) + escaped(0xBF) << true;
    // U+F77F is 0xF700 + 0x7F, below the escaped bytes seen here, so it decodes from its own three
    // UTF-8 bytes as plain text.
    QTest::newRow("private use just below the escapes")
        << QByteArray("\xEF\x9D\xBF") << QString(QChar(0xF77F)) << false;
}

void TestFileNames::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, raw);
    // decodeName and encodeName must invert each other on every row.
    QCOMPARE(FileNames::decodeName(bytes), text);
    QCOMPARE(FileNames::encodeName(text), bytes);
    QCOMPARE(FileNames::hasRawBytes(text), raw);
    // readable drops every escape and puts U+FFFD in its place, so a replacement shows up exactly
    // when the name held raw bytes.
    const QString readable = FileNames::readable(text);
    QCOMPARE(FileNames::hasRawBytes(readable), false);
    QCOMPARE(readable.contains(QChar::ReplacementCharacter), raw);
}

void TestFileNames::toolkitReachesByteNames_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("folder named by bytes") << QByteArray("out\xFF") << QByteArray("job.txt");
    QTest::newRow("file named by bytes") << QByteArray("out") << QByteArray("job\xE9.txt");
    QTest::newRow("both") << QByteArray("\xC0out") << QByteArray("\xFFjob.txt");
}

// Atomic writes, replacing writes and reads through the toolkit land on the very bytes; a
// folder made anew under the same name is the one written to, and nothing is left beside.
void TestFileNames::toolkitReachesByteNames()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    // The root folder as bytes, to which the raw names are joined.
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    // An external rm removes the byte-named folders and the renamed "old" one when the test ends.
    const auto removeAll = qScopeGuard([&dir] {
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
    });
    const QByteArray rawFolder = root + folder;
    const QByteArray rawFile = rawFolder + '/' + file;
    // The text form of the raw path, which is what AtomicFile is given.
    const QString path = FileNames::decodeName(rawFile);
    // Made through the raw bytes, so the folder exists only under those bytes.
    QCOMPARE(::mkdir(rawFolder.constData(), 0755), 0);

    QString error;
    QVERIFY2(AtomicFile::write(path, "one", &error), qPrintable(error));
    QVERIFY2(AtomicFile::write(path, "two", &error), qPrintable(error));
    // The second write replaced the first under the very same bytes.
    QCOMPARE(readRaw(rawFile), QByteArray("two"));
    // ioPath turns the text path into a form QFile opens.
    QFile reading(FileNames::ioPath(path));
    QVERIFY(reading.open(QIODevice::ReadOnly));
    QCOMPARE(reading.readAll(), QByteArray("two"));
    reading.close();
    // The atomic writes left only the target file behind.
    QCOMPARE(entriesRaw(rawFolder), QList<QByteArray>{file});

    // The folder is moved away and a new one is made under the same bytes; the next write must
    // land in the new folder.
    QCOMPARE(::rename(rawFolder.constData(), QByteArray(root + "old").constData()), 0);
    QCOMPARE(::mkdir(rawFolder.constData(), 0755), 0);
    QVERIFY2(AtomicFile::write(path, "three", &error), qPrintable(error));
    QCOMPARE(readRaw(rawFile), QByteArray("three"));
    // The moved folder still holds the earlier content.
    QCOMPARE(readRaw(QByteArray(root + "old/" + file)), QByteArray("two"));
    QFile appending(FileNames::ioPath(path));
    // Appending through ioPath also reaches the new folder.
    QVERIFY(appending.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(appending.write("+"), qint64(1));
    appending.close();
    QCOMPARE(readRaw(rawFile), QByteArray("three+"));
}

void TestFileNames::syntaxLineKeepsQuotedByteNames_data()
{
    QTest::addColumn<QByteArray>("line"); // @ stands for the test's folder
    QTest::addColumn<bool>("bytes");      // decoded keeping the bytes, else as Windows-1252

    // The expected text comes from fromLatin1, which agrees with Windows-1252 for the bytes used
    // here, all at or above 0xA0.
    QTest::newRow("Windows-1252 text") << QByteArray("ECHO 'Gr\xFC\xDF"
                                                     "e'.")
                                       << false;
    // A quoted absolute name of an existing file keeps the line's bytes.
    QTest::newRow("existing file, absolute") << QByteArray("INSERT FILE='@/a\xFF.qsy'.") << true;
    // A relative name is looked up under the folder given to decodeLine.
    QTest::newRow("existing file, relative to the folder")
        << QByteArray("GET DATA /FILE=\"a\xFF.qsy\".") << true;
    // A new file counts when its folder exists under the byte name.
    QTest::newRow("new file in a folder named by bytes")
        << QByteArray("SAVE OUTFILE='@/d\xFF/new.qsd'.") << true;
    // Its bytes could as well be text.
    QTest::newRow("new file named by bytes in a plain folder")
        << QByteArray("SAVE OUTFILE='@/new\xFF.qsd'.") << false;
    // Neither the file nor its folder exists, so the line is read as Windows-1252.
    QTest::newRow("neither file nor folder there")
        << QByteArray("INSERT FILE='@/gone\xFF/a.qsy'.") << false;
    // One byte-named file among several quoted names is enough for the whole line, \xE9 included,
    // to keep its bytes.
    QTest::newRow("second quoted name") << QByteArray("ECHO '\xE9' '@/a\xFF.qsy'.") << true;
}

// A line of syntax that is not UTF-8 is Windows-1252 text, unless it names a file by bytes.
void TestFileNames::syntaxLineKeepsQuotedByteNames()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, bytes);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The existing file with a byte name that the rows refer to as "@/a\xFF.qsy".
    const QByteArray file = folder + "/a\xFF.qsy";
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const QByteArray subfolder = folder + "/d\xFF";
    QCOMPARE(::mkdir(subfolder.constData(), 0755), 0);
    // Removes the byte-named entries through their raw bytes when the test ends.
    const auto removeRaw = qScopeGuard([&] {
        ::unlink(file.constData());
        ::rmdir(subfolder.constData());
    });
    // Every "@" becomes the folder's raw bytes before decoding.
    line.replace('@', folder);
    const QString decoded = FileNames::decodeLine(line, dir.path());
    QCOMPARE(decoded, bytes ? FileNames::decodeName(line) : QString::fromLatin1(line));
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
