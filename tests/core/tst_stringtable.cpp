/*
 * Checks the program's string table with Qt data-driven tests. Chosen ids must give their exact
 * stored text, and ids with no text must give empty results. A full scan limits which ids exist.
 * raw returns the text as stored, while text and textOrTitle are expected to strip only leading
 * and trailing whitespace, so each stored row is compared against both forms. Each _data slot
 * builds rows that QtTest feeds one at a time, through QFETCH, to the slot of the same name.
 */
#include "StringTable.h"

#include <QtTest>

class TestStringTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs each slot with the _data slot of the same name, which supplies its rows.
    void storedTexts_data();
    void storedTexts();
    void undefinedIds_data();
    void undefinedIds();
    void trimming();
    void everyIdInRange();
};

void TestStringTable::storedTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("raw");

    // The rows cover trailing blanks, doubled inner blanks, embedded quotes, an embedded CR LF,
    // and the lowest and highest stored ids. The raw column must match character for character,
    // spelling included.
    QTest::newRow("title") << 10 << "Qorv Jobwright";
    QTest::newRow("typo thrid") << 37
                                << "There are already two copies of this file open. A thrid copy "
                                   "cannot be opened.";
    QTest::newRow("double blank") << 38 << "is not a valid Jobwright file.  Cannot open this file.";
    // The raw text ends in six blanks, and text(58) must drop all of them; trimming() checks this
    // result explicitly.
    QTest::newRow("menu trailing blanks") << 58 << "&Open Prod. Job...      ";
    QTest::newRow("help contents blanks") << 61 << "Help &Contents             ";
    QTest::newRow("release") << 64 << "Release  ";
    QTest::newRow("save blank") << 68 << "&Save ";
    QTest::newRow("print blank") << 71 << "&Print ";
    QTest::newRow("filter") << 102 << "Qorv Production Job (*.qpj)|*.qpj|All Files(*.*)|*.*";
    QTest::newRow("quotes y n") << 115 << "Please enter \"y\" or \"n\".";
    QTest::newRow("quotes at")
        << 116
        << "The Macro Symbol must start with an \"@\".  Make sure the symbol "
           "used in your syntax file starts with an \"@\" as well.";
    QTest::newRow("command line")
        << 131
        << "Invalid command line parameter.  Valid parameters are -r, -s, -x=\"<Server>\", "
           "-n=<PortNumber>, -d=\"<DomainName>\", -u=\"<UserID>\", and -p=\"<UserPassword>\".";
    // The CR LF sits inside the string, not at an end, so trimmed() keeps it; trimming() checks
    // that on its own.
    QTest::newRow("line break") << 132
                                << "There is no default printer.  \r\nTo intall and select a "
                                   "default printer, click the Start button, point to Settings, "
                                   "click Printers, and then double-click Add Printer";
    QTest::newRow("design face") << 147 << "MS Sans Serif";
    QTest::newRow("design size") << 158 << "8";
    QTest::newRow("beleive") << 310
                             << "A configuration file was not created.  In order to publish "
                                "correctly, you need to return to 'Configure' and complete all of "
                                "the steps in the configuration setup.  If you beleive you did "
                                "complete all of the steps in the configuration setup please "
                                "contact your system administrator.";
    QTest::newRow("last") << 321 << "Don't show this again";
}

void TestStringTable::storedTexts()
{
    QFETCH(int, id);
    QFETCH(QString, raw);
    // For a stored id, contains must be true, and textOrTitle must give the trimmed text itself
    // rather than the title.
    QVERIFY(StringTable::contains(id));
    QCOMPARE(StringTable::raw(id), raw);
    QCOMPARE(StringTable::text(id), raw.trimmed());
    QCOMPARE(StringTable::textOrTitle(id), raw.trimmed());
}

void TestStringTable::undefinedIds_data()
{
    QTest::addColumn<int>("id");
    // The ids cover negative values, zero, gaps between stored ranges, the first id past 321, and
    // the largest 16-bit value; each must be absent.
    for (int id : {-1, 0, 3, 112, 123, 129, 162, 192, 198, 212, 299, 322, 32767})
        QTest::newRow(qPrintable(QString::number(id))) << id;
}

void TestStringTable::undefinedIds()
{
    QFETCH(int, id);
    QVERIFY(!StringTable::contains(id));
    QCOMPARE(StringTable::raw(id), QString());
    QCOMPARE(StringTable::text(id), QString());
    // For an id with no text, textOrTitle must fall back to the same string that id 10 stores.
    QCOMPARE(StringTable::textOrTitle(id), QStringLiteral("Qorv Jobwright"));
}

void TestStringTable::trimming()
{
    // Only the ends are trimmed: the line break inside 132 and the double blanks stay.
    QVERIFY(StringTable::text(132).contains(QLatin1String("printer.  \r\nTo intall")));
    QCOMPARE(StringTable::text(58), QStringLiteral("&Open Prod. Job..."));
    QCOMPARE(StringTable::title(), QStringLiteral("Qorv Jobwright"));
    // Id 6 is not among the stored rows above; this only asserts that it exists and is non-empty
    // after trimming.
    QVERIFY(!StringTable::text(6).isEmpty());
}

void TestStringTable::everyIdInRange()
{
    // Ids 4..321 with gaps: 207 texts, none of them empty.
    int count = 0;
    // Scanning up to 399, past the last expected id, catches stray ids beyond 321. The id is
    // passed as the failure message so the offending one is printed.
    for (int id = 0; id < 400; ++id) {
        if (!StringTable::contains(id))
            continue;
        ++count;
        QVERIFY2(id >= 4 && id <= 321, qPrintable(QString::number(id)));
        QVERIFY2(!StringTable::text(id).isEmpty(), qPrintable(QString::number(id)));
    }
    // The count pins the number of stored ids, so an added or dropped text anywhere in the range
    // fails here.
    QCOMPARE(count, 207);
}

QTEST_MAIN(TestStringTable)
#include "tst_stringtable.moc"
