// A syntax error's place in the run copy, told as the place in the syntax file it came from.
#include "RunCopyPlaces.h"
#include "TestEnvironment.h"

#include <QtTest>

class TestRunCopyPlaces : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void told_data();
    void told();
};

void TestRunCopyPlaces::told_data()
{
    QTest::addColumn<int>("line");     // in the run copy
    QTest::addColumn<QString>("file"); // "first", "second" or empty: unchanged
    QTest::addColumn<int>("fileLine");
    // The run copy: three lines before the syntax, "SET" on line 4, then first.qsy's three
    // lines (lines 5 to 7) and second.qsy's two (lines 8 and 9).
    QTest::newRow("before the syntax") << 2 << QString() << 0;
    QTest::newRow("first line of the first file") << 5 << "first" << 1;
    QTest::newRow("last line of the first file, ended by CR") << 7 << "first" << 3;
    QTest::newRow("second file, after a mixed line end") << 8 << "second" << 1;
    QTest::newRow("last line without its end") << 9 << "second" << 2;
    QTest::newRow("after the syntax") << 11 << QString() << 0;
}

void TestRunCopyPlaces::told()
{
    QFETCH(int, line);
    QFETCH(QString, file);
    QFETCH(int, fileLine);
    TestEnvironment env;
    const QString first = env.writeFile(QStringLiteral("first.qsy"), "A.\r\nB.\nC.\r");
    const QString second = env.writeFile(QStringLiteral("second.qsy"), "\xEF\xBB\xBF"
                                                                       "D.\r\nE.");
    const QString copy = env.writeFile(
        QStringLiteral("qorvprod.qpj"),
        "*Creator/owner: t.\r\n*Date: 1/1/2027.\r\n\r\nSET MXCELLS=AUTOMATIC .\r\nA.\r\nB.\r\n"
        "C.\r\nD.\r\nE.\r\n\r\n*Comments:\r\n");
    const QString error =
        QStringLiteral("%1, line %2: unterminated quoted text").arg(copy).arg(line);
    const QString expected = file.isEmpty()
                                 ? error
                                 : QStringLiteral("%1, line %2: unterminated quoted text")
                                       .arg(file == QLatin1String("first") ? first : second)
                                       .arg(fileLine);
    QCOMPARE(RunCopyPlaces::told(error, copy, {first, second}), expected);
    // Another file's place is not the run copy's.
    QCOMPARE(RunCopyPlaces::told(QStringLiteral("/x.qsy, line 5: e"), copy, {first, second}),
             QStringLiteral("/x.qsy, line 5: e"));
}

QTEST_GUILESS_MAIN(TestRunCopyPlaces)
#include "tst_runcopyplaces.moc"
