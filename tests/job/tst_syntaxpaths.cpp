// Relative names of INSERT FILE commands in a syntax file, as the run copy gives them the
// syntax file's folder, and as a check finds the files they insert.
#include "SyntaxPaths.h"

#include <QtTest>

// The data-driven anchored checks one line at a time; insertedFiles scans a whole text.
class TestSyntaxPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void anchored_data();
    void anchored();
    void insertedFiles();
};

// Only INSERT or INCLUDE FILE, GET FILE, GET DATA /FILE and SAVE OUTFILE names are anchored, in
// any case, after blanks or a leading "+", in single or double quotes. Absolute and drive-letter
// names, another command's OUTFILE and text inside a quoted string stay as written. A quote in the
// folder is doubled inside a single-quoted name, so /srv/ann's becomes /srv/ann''s.
void TestSyntaxPaths::anchored_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    const QString jobs = QStringLiteral("/srv/jobs");
    QTest::newRow("relative") << jobs << "INSERT FILE='parts/a.qsy' SYNTAX=BATCH."
                              << "INSERT FILE='/srv/jobs/parts/a.qsy' SYNTAX=BATCH.";
    QTest::newRow("lower case, blanks, double quotes") << jobs << "  insert  file = \"a.qsy\"."
                                                       << "  insert  file = \"/srv/jobs/a.qsy\".";
    QTest::newRow("batch start mark and INCLUDE") << jobs << "+INCLUDE FILE='a.qsy'."
                                                  << "+INCLUDE FILE='/srv/jobs/a.qsy'.";
    QTest::newRow("doubled quote in the name") << jobs << "INSERT FILE='it''s.qsy'."
                                               << "INSERT FILE='/srv/jobs/it''s.qsy'.";
    QTest::newRow("quote in the folder") << "/srv/ann's"
                                         << "INSERT FILE='a.qsy'."
                                         << "INSERT FILE='/srv/ann''s/a.qsy'.";
    QTest::newRow("absolute") << jobs << "INSERT FILE='/opt/a.qsy'."
                              << "INSERT FILE='/opt/a.qsy'.";
    QTest::newRow("Windows drive") << jobs << "INSERT FILE='C:\\a.qsy'."
                                   << "INSERT FILE='C:\\a.qsy'.";
    QTest::newRow("GET FILE") << jobs << "GET FILE='data.qsd'."
                              << "GET FILE='" + jobs + "/data.qsd'.";
    QTest::newRow("GET DATA") << jobs << "GET DATA /TYPE=TXT /FILE='data/x.csv' /FIRSTCASE=2."
                              << "GET DATA /TYPE=TXT /FILE='" + jobs + "/data/x.csv' /FIRSTCASE=2.";
    QTest::newRow("SAVE OUTFILE") << jobs << "SAVE OUTFILE=\"out/x.qsd\"."
                                  << "SAVE OUTFILE=\"" + jobs + "/out/x.qsd\".";
    QTest::newRow("another command's FILE") << jobs << "EXPORT OUTFILE='data.csv'."
                                            << "EXPORT OUTFILE='data.csv'.";
    QTest::newRow("in a quoted text") << jobs << "ECHO 'INSERT FILE=''a.qsy'''."
                                      << "ECHO 'INSERT FILE=''a.qsy'''.";
}

void TestSyntaxPaths::anchored()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(SyntaxPaths::anchored(line, folder), expected);
    // mayNameFile on the line's UTF-8 bytes must be true exactly when "file" appears in any case,
    // which also covers "OUTFILE".
    QCOMPARE(SyntaxPaths::mayNameFile(line.toUtf8()),
             line.contains(QLatin1String("file"), Qt::CaseInsensitive));
}

void TestSyntaxPaths::insertedFiles()
{
    // Lines are numbered from 1 and end at CR LF, a lone CR or a lone LF; the ECHO line names no
    // file, the relative name is anchored and the absolute one kept, each reported with its line.
    const QList<SyntaxPaths::Inserted> found = SyntaxPaths::insertedFiles(
        QStringLiteral("ECHO 'x'.\r\nINSERT FILE='a.qsy'.\rinclude file=\"/opt/b.qsy\".\n"),
        QStringLiteral("/srv/jobs"));
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).line, 2);
    QCOMPARE(found.at(0).path, QStringLiteral("/srv/jobs/a.qsy"));
    QCOMPARE(found.at(1).line, 3);
    QCOMPARE(found.at(1).path, QStringLiteral("/opt/b.qsy"));
}

// No GUI application is created, as only strings are checked.
QTEST_GUILESS_MAIN(TestSyntaxPaths)
#include "tst_syntaxpaths.moc"
