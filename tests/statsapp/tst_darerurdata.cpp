/*
 * Tests CSV reading, expressions, transformation commands, data-file saving and loading, and table
 * output. Most cases write input through `TestEnvironment` and run syntax with `SyntaxEngine` into
 * an `OutputDocument`, optionally with a `DataSession` that keeps the data set afterwards. The
 * data set is then flattened into a comparable string by `describe`, or the last table is read
 * with `lastTable`. Error cases expect exactly one Error item, whose text names the file or syntax
 * line. Some tests call `CsvReader`, `Expression`, `DataFile` and `OutputTable` directly, without
 * the engine.
 */
#include "CsvReader.h"
#include "DataFile.h"
#include "DataSession.h"
#include "Dataset.h"
#include "Expression.h"
#include "FileNames.h"
#include "OutputDocument.h"
#include "StatsApplication.h"
#include "SyntaxEngine.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <cmath>

namespace {

QString fixture(const QString &name)
{
    // Fixture paths are built from the `QORV_TEST_SOURCE_DIR` environment variable, so the test
    // must run with it set.
    return qEnvironmentVariable("QORV_TEST_SOURCE_DIR") + QStringLiteral("/statsapp/data/engine/") +
           name;
}

// A data set as "name:format=v1,v2;..." with "." for system-missing.
QString describe(const Dataset &data)
{
    QStringList vars;
    for (const Variable &v : data.variables) {
        QStringList values;
        for (qsizetype r = 0; r < data.cases; ++r) {
            // Strings come out as stored; numbers are printed with 17 significant digits, so any
            // two different doubles give different text.
            values.append(v.isString() ? v.strings.at(r)
                                       : (isSysMis(v.numbers[size_t(r)])
                                              ? QStringLiteral(".")
                                              : QString::number(v.numbers[size_t(r)], 'g', 17)));
        }
        // Each variable appears as name, display format and values, e.g. `a:F8.0=1,.`; variables
        // are joined with `;`.
        vars.append(v.name + QLatin1Char(':') + v.format.name() + QLatin1Char('=') +
                    values.join(QLatin1Char(',')));
    }
    return vars.join(QLatin1Char(';'));
}

QStringList errors(const OutputDocument &doc)
{
    QStringList out;
    // Keeps the text of the Error items only, in document order.
    for (const OutputItem &i : doc.items) {
        if (i.kind == OutputItem::Error)
            out.append(i.text);
    }
    return out;
}

const OutputTable *lastTable(const OutputDocument &doc)
{
    // Scans from the end so the most recent table is returned, e.g. the `LIST` output that follows
    // earlier commands; null if there is no table.
    for (qsizetype i = doc.items.size() - 1; i >= 0; --i) {
        if (doc.items.at(i).table)
            return doc.items.at(i).table.get();
    }
    return nullptr;
}

} // namespace

class TestDarerurData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsDelimitedText_data();
    void readsDelimitedText();
    void manyDistinctTexts();
    void rejectsMalformedText_data();
    void rejectsMalformedText();
    void evaluatesExpressions_data();
    void evaluatesExpressions();
    void rejectsMalformedExpressions_data();
    void rejectsMalformedExpressions();
    void transformations_data();
    void transformations();
    void tablesMatchTheirFixtures_data();
    void tablesMatchTheirFixtures();
    void dataFileRoundTrip();
    void damagedDataFiles();
    void tableItemsKeepFullPrecision();
    void commandsBeforeAnyDataAreRecordedOnly();
    void dataLivesFromOneRunToTheNext();
};

void TestDarerurData::readsDelimitedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    const QString get = QStringLiteral("GET DATA /TYPE=TXT /FILE='in.csv'");
    QTest::newRow("types from the values, empty is missing")
        << QByteArray("a,b,c\n1,x,2.50\n,y,-3\n") << get << "a:F8.0=1,.;b:A1=x,y;c:F8.2=2.5,-3";
    QTest::newRow("quoted values with delimiters, quotes and line ends")
        << QByteArray("n,t\r\n1,\"a,b\"\r\n2,\"say \"\"hi\"\"\"\r\n3,\"two\r\nlines\"\r\n") << get
        << "n:F8.0=1,2,3;t:A10=a,b,say \"hi\",two\r\nlines";
    QTest::newRow("a column turns to text at its first non-number")
        << QByteArray("\xEF\xBB\xBFid,code\n1,007\n2,12\n3,X1\n") << get
        << "id:F8.0=1,2,3;code:A3=007,12,X1";
    QTest::newRow("declared variables, first case, tab and semicolon")
        << QByteArray("skip me\n1;a\t2.5\n")
        << get + " /DELIMITERS=';\\t' /FIRSTCASE=2 "
                 "/VARIABLES=k F2 s A4 v F8.3"
        << "k:F2.0=1;s:A4=a;v:F8.3=2.5";
    QTest::newRow("Windows-1252 by /ENCODING, blank lines skipped")
        << QByteArray("city\n\nK\xF6ln\n\n") << get + " /ENCODING='WINDOWS-1252'"
        << QString::fromUtf8("city:A4=Köln");
    QTest::newRow("no qualifier: quotes are text")
        << QByteArray("q\n\"x\"\n") << get + " /QUALIFIER=''"
        << "q:A3=\"x\"";
}

void TestDarerurData::readsDelimitedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, command);
    TestEnvironment env;
    env.writeFile(QStringLiteral("work/in.csv"), bytes);
    OutputDocument doc;
    DataSession session;
    SyntaxEngine engine(&doc, &session);
    // Running syntax text instead of a file; the data set stays in `session` after the run, so it
    // can be described.
    engine.runText(command + QStringLiteral("."), QStringLiteral("t.qsy"), false, true);
    QCOMPARE(errors(doc), QStringList());
    QTEST(describe(session.data()), "expected");
}

void TestDarerurData::manyDistinctTexts()
{
    // Past 65,536 distinct texts a column's codes widen; every value stays where it was.
    QByteArray bytes = "t,n\n";
    // 70000 rows cycle through 66000 distinct texts, more than the 65536 that a 16-bit code can
    // hold.
    for (int i = 0; i < 70000; ++i)
        bytes += "v" + QByteArray::number(i % 66000) + "," + QByteArray::number(i) + "\n";
    Dataset data;
    QString error;
    QVERIFY2(
        CsvReader::readBytes(bytes, QStringLiteral("m.csv"), CsvReader::Options(), &data, &error),
        qPrintable(error));
    QCOMPARE(data.cases, 70000);
    const Variable &t = data.variables.at(0);
    // The rows checked sit on both sides of 65536 and of 66000, where the values start repeating.
    for (const int row : {0, 65535, 65536, 65999, 66000, 69999})
        QCOMPARE(t.strings.at(row), QStringLiteral("v%1").arg(row % 66000));
    // `keepRows` follows the given order: row 69999 (text `v3999`, since 69999 mod 66000 = 3999)
    // becomes row 0, and row 1 (n = 1) becomes row 1.
    std::vector<qsizetype> rows = {69999, 1};
    data.keepRows(rows);
    QCOMPARE(data.variables.at(0).strings.at(0), QStringLiteral("v3999"));
    QCOMPARE(data.variables.at(1).numbers[1], 1.0);
}

void TestDarerurData::rejectsMalformedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("error");
    QTest::newRow("too few values") << QByteArray("a,b\n1,2\n3\n") << QString()
                                    << "line 3, column 2: 1 values where 2 variables are";
    QTest::newRow("unterminated quote") << QByteArray("a,b\n1,\"open\n2,3\n") << QString()
                                        << "line 2, column 2: a quoted value is not closed";
    QTest::newRow("text after the closing quote")
        << QByteArray("a\n\"x\"y\n") << QString()
        << "line 2, column 1: text after the closing quote";
    QTest::newRow("quote inside a bare value")
        << QByteArray("a,b\n1,x\"y\n") << QString() << "line 2, column 2: a quote inside";
    QTest::newRow("a name used twice")
        << QByteArray("a,A\n1,2\n") << QString() << "column 2: variable A is defined twice";
    QTest::newRow("not a name") << QByteArray("a,2b\n1,2\n") << QString()
                                << "column 2: \"2b\" is not a valid variable name";
    // A single value of 1 MB exceeds the 32767-byte limit on a value.
    QTest::newRow("a value of 1 MB")
        << QByteArray("a\n") + QByteArray(1 << 20, 'x') + "\n"
        << QString() << "line 2, column 1: a value longer than 32767 bytes";
    QTest::newRow("invalid UTF-8")
        << QByteArray("a\nK\xF6ln\n") << QString() << "line 2, column 1: not valid UTF-8";
    QTest::newRow("a string where a number is declared")
        << QByteArray("1\nzwei\n") << QStringLiteral(" /VARIABLES=n F8")
        << "line 2, column 1: \"zwei\" is not a number for variable n";
    QTest::newRow("empty file") << QByteArray() << QString() << "no variable names";
    QTest::newRow("a line of 100,000 delimiters")
        << QByteArray(100000, ',') + "\n"
        << QString() << "line 1: more than 32768 variables";
}

void TestDarerurData::rejectsMalformedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, options);
    QFETCH(QString, error);
    TestEnvironment env;
    const QString path = env.writeFile(QStringLiteral("work/in.csv"), bytes);
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    // `LIST` follows the failing `GET DATA`; with no table in the output the test shows that the
    // run stopped at the error.
    const SyntaxEngine::Outcome outcome =
        engine.runText(QStringLiteral("GET DATA /TYPE=TXT /FILE='in.csv'") + options +
                           QStringLiteral(".\nLIST.\n"),
                       QStringLiteral("t.qsy"), false, true);
    QVERIFY(!outcome.ok);
    const QStringList found = errors(doc);
    QCOMPARE(found.size(), 1);
    // The message must contain the expected text and the file path; the full path-comma-text form
    // is accepted but not required.
    QVERIFY2(found.first().contains(path + QStringLiteral(", ") + error) ||
                 found.first().contains(error),
             qPrintable(found.first()));
    QVERIFY2(found.first().contains(path), qPrintable(found.first()));
    QVERIFY(!lastTable(doc)); // stopped: nothing listed
}

void TestDarerurData::evaluatesExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value");
    // x = 7, y = -2, m = 9 (user-missing), z system-missing, s = ' ab ', t = 'Köln'.
    QTest::newRow("precedence") << "1 + 2 * 3 ** 2"
                                << "19";
    // Power binds tighter than unary minus: −(2 ** 2) = −4.
    QTest::newRow("unary minus below power") << "-2 ** 2"
                                             << "-4";
    QTest::newRow("division by zero") << "x / 0"
                                      << ".";
    QTest::newRow("missing propagates") << "x + z"
                                        << ".";
    QTest::newRow("user-missing counts as missing") << "m * 2"
                                                    << ".";
    QTest::newRow("VALUE keeps a user-missing value") << "VALUE(m) * 2"
                                                      << "18";
    // MISSING(m) is 1, SYSMIS(m) is 0 because 9 is user-missing and not system-missing, and
    // SYSMIS(z) is 1: 1 + 0 + 100 = 101.
    QTest::newRow("MISSING and SYSMIS") << "MISSING(m) + 10 * SYSMIS(m) + 100 * SYSMIS(z)"
                                        << "101";
    QTest::newRow("false AND missing is false") << "x < 0 AND z > 1"
                                                << "0";
    QTest::newRow("true OR missing is true") << "x > 0 | z > 1"
                                             << "1";
    QTest::newRow("NOT missing is missing") << "~(z = 1)"
                                            << ".";
    // 7 GE 7, −2 LT 7 and 7 ~= −2 hold, 7 NE 7 does not: 1 + 0 + 1 + 1 = 3.
    QTest::newRow("comparison words") << "(x GE 7) + (x NE 7) + (y LT x) + (x ~= y)"
                                      << "3";
    // SUM skips z: 7 − 2 = 5; NVALID counts only x, because m is user-missing and z is
    // system-missing: 5 + 10 × 1 = 15.
    QTest::newRow("statistical functions skip missing") << "SUM(x, y, z) + 10 * NVALID(x, z, m)"
                                                        << "15";
    // Only two of the three arguments are valid, fewer than the required 3, so the mean is
    // missing.
    QTest::newRow("MEAN with a minimum count") << "MEAN.3(x, y, z)"
                                               << ".";
    // The sample standard deviation: the squared deviations sum to 5, 5 / 3 gives the variance,
    // and its square root is about 1.29099.
    QTest::newRow("SD") << "SD(1, 2, 3, 4)"
                        << "1.2909944487358056";
    // −2 × 7 + 2 = −12.
    QTest::newRow("MIN MAX ABS") << "MIN(x, y) * MAX(x, y) + ABS(y)"
                                 << "-12";
    QTest::newRow("domain errors are missing") << "SQRT(y) + LN(0)"
                                               << ".";
    QTest::newRow("LG10 EXP") << "LG10(1000) + EXP(0)"
                              << "4";
    // RND rounds halves away from zero (3 and −3), TRUNC(−2.7) is −2 and MOD(7, 4) is 3: 3 − 3 − 2
    // + 3 = 1.
    QTest::newRow("RND TRUNC MOD") << "RND(2.5) + RND(-2.5) + TRUNC(-2.7) + MOD(x, 4)"
                                   << "1";
    QTest::newRow("MOD by zero") << "MOD(x, 0)"
                                 << ".";
    // LTRIM leaves `ab `, upper-cased to `AB `; SUBSTR takes the 2nd and 3rd characters of `Köln`,
    // so the result is `AB xyöl`.
    QTest::newRow("string functions") << "CONCAT(UPCASE(LTRIM(s)), LOWER('XY'), SUBSTR(t, 2, 2))"
                                      << "AB xyöl";
    // RTRIM(' ab ') has length 3 and `Köln` has 4 characters: 3 + 40 = 43.
    QTest::newRow("RTRIM LENGTH") << "LENGTH(RTRIM(s)) + 10 * LENGTH(t)"
                                  << "43";
    QTest::newRow("NUMBER and STRING") << "CONCAT(STRING(NUMBER(' 12.5 ', F8.2) * 2, F8.1), '!')"
                                       << "25.0!";
    QTest::newRow("NUMBER of text is missing") << "NUMBER('abc', F8)"
                                               << ".";
    QTest::newRow("string comparison ignores trailing blanks") << "RTRIM(s) = ' ab  '"
                                                               << "1";
}

void TestDarerurData::evaluatesExpressions()
{
    QFETCH(QString, expression);
    Dataset data;
    data.cases = 1;
    QString error;
    for (const char *name : {"x", "y", "m", "z"})
        QVERIFY(data.addVariable(QLatin1String(name), DisplayFormat(), &error));
    // The new numeric variables hold one case each, set directly here before parsing.
    data.find(QStringLiteral("x"))->numbers[0] = 7;
    data.find(QStringLiteral("y"))->numbers[0] = -2;
    data.find(QStringLiteral("m"))->numbers[0] = 9;
    // Declaring 9 as a missing value makes m's only value user-missing.
    data.find(QStringLiteral("m"))->missing.values = {9};
    QVERIFY(
        data.addVariable(QStringLiteral("s"), DisplayFormat{QStringLiteral("A"), 8, 0}, &error));
    QVERIFY(
        data.addVariable(QStringLiteral("t"), DisplayFormat{QStringLiteral("A"), 8, 0}, &error));
    data.find(QStringLiteral("s"))->strings.set(0, QStringLiteral(" ab "));
    data.find(QStringLiteral("t"))->strings.set(0, QString::fromUtf8("Köln"));
    QList<SyntaxToken> tokens;
    QVERIFY(SyntaxLexer::tokenize(expression, &tokens, &error));
    const std::unique_ptr<Expression> e =
        Expression::parse(tokens, 0, tokens.size() - 1, data, &error);
    QVERIFY2(e, qPrintable(error));
    QString value;
    // A string expression is read as text; a number is printed as `.` when system-missing,
    // otherwise with 17 significant digits.
    if (e->isString()) {
        value = e->text(data, 0);
    } else {
        const double v = e->number(data, 0);
        value = isSysMis(v) ? QStringLiteral(".") : QString::number(v, 'g', 17);
    }
    QTEST(value, "value");
}

void TestDarerurData::rejectsMalformedExpressions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error");
    QTest::newRow("string where a number is needed")
        << "COMPUTE y = 'a' + 1."
        << "at character 13: a string where a number is needed";
    QTest::newRow("unknown variable") << "COMPUTE y = x + nope."
                                      << "at character 17: unknown variable nope";
    QTest::newRow("unclosed parenthesis") << "COMPUTE y = (x + 1."
                                          << "at character 19: \")\" expected";
    QTest::newRow("unknown function") << "COMPUTE y = FOO(x)."
                                      << "at character 13: unknown function FOO";
    QTest::newRow("wrong argument count") << "COMPUTE y = MOD(x)."
                                          << "MOD takes a different number";
    QTest::newRow("string compared with a number") << "SELECT IF (x = 'a')."
                                                   << "a comparison of a string with a number";
    QTest::newRow("new string target") << "COMPUTE t = 'a'."
                                       << "declare the string variable t with STRING first";
    QTest::newRow("ends too early") << "COMPUTE y = x *."
                                    << "the expression ends too early";
    // `x` already comes from the CSV, so declaring it again is an error.
    QTest::newRow("name used twice") << "NUMERIC x."
                                     << "variable x is defined twice";
}

void TestDarerurData::rejectsMalformedExpressions()
{
    QFETCH(QString, command);
    QFETCH(QString, error);
    TestEnvironment env;
    env.writeFile(QStringLiteral("work/in.csv"), "x\n1\n");
    OutputDocument doc;
    DataSession session;
    SyntaxEngine engine(&doc, &session);
    const SyntaxEngine::Outcome outcome =
        engine.runText(QStringLiteral("GET DATA /TYPE=TXT /FILE='in.csv'.\n") + command +
                           QStringLiteral("\nLIST.\n"),
                       QStringLiteral("t.qsy"), false, true);
    QVERIFY(!outcome.ok);
    const QStringList found = errors(doc);
    QCOMPARE(found.size(), 1);
    // The command sits on the second line of `t.qsy`, after `GET DATA`, so the message starts with
    // that location.
    QVERIFY2(found.first().startsWith(QStringLiteral("t.qsy, line 2: ")),
             qPrintable(found.first()));
    QVERIFY2(found.first().contains(error), qPrintable(found.first()));
    // The failed command leaves the loaded data set as it was.
    QCOMPARE(describe(session.data()), QStringLiteral("x:F8.0=1")); // unchanged
}

void TestDarerurData::transformations_data()
{
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("expected");
    // in.csv: k = 1..6, v = 5, 15, ., 25, 99, 40; g = a, b, a, c, b, a.
    QTest::newRow("RECODE ranges, ELSE and SYSMIS into a new variable")
        << "MISSING VALUES v (99).\nRECODE v (LO THRU 10=1)(10 THRU 30=2)(SYSMIS=-1)(MISSING=9)"
           "(ELSE=3) INTO r.\nLIST r."
        << "r:F8.2=1,2,-1,2,9,3";
    QTest::newRow("RECODE of strings in place") << "RECODE g ('a'='x')('b'='y').\nLIST g."
                                                << "g:A1=x,y,x,c,y,x";
    QTest::newRow("IF assigns only where the condition holds") << "IF (g = 'a') w = v * 2.\nLIST w."
                                                               << "w:F8.2=10,.,.,.,.,80";
    QTest::newRow("SELECT IF keeps the cases that are true, not missing")
        << "SELECT IF (v > 10).\nLIST k."
        << "k:F8.0=2,4,5,6";
    // Group `a` sorted by `v` descending gives 6 (40), 1 (5), 3 (missing); then `b` gives 5 (99),
    // 2 (15); then `c` gives 4.
    QTest::newRow("SORT CASES by string up, number down") << "SORT CASES BY g (A) v (D).\nLIST k."
                                                          << "k:F8.0=6,1,3,5,2,4";
    QTest::newRow("STRING and COMPUTE of text")
        << "STRING lab (A6).\nCOMPUTE lab = CONCAT(g, '-', STRING(k, F2.0)).\nLIST lab."
        << "lab:A6=a-1,b-2,a-3,c-4,b-5,a-6";
    QTest::newRow("FILTER leaves out cases whose filter is zero or missing")
        << "COMPUTE f = v > 10.\nFILTER BY f.\nLIST k."
        << "k:F8.0=2,4,5,6";
    QTest::newRow("COMPUTE reads old values of its own target")
        << "COMPUTE k = k + SUM(k, 1).\nLIST k."
        << "k:F8.0=3,5,7,9,11,13";
}

void TestDarerurData::transformations()
{
    QFETCH(QString, syntax);
    TestEnvironment env;
    env.writeFile(QStringLiteral("work/in.csv"),
                  "k,v,g\n1,5,a\n2,15,b\n3,,a\n4,25,c\n5,99,b\n6,40,a\n");
    OutputDocument doc;
    DataSession session;
    SyntaxEngine engine(&doc, &session);
    const SyntaxEngine::Outcome outcome =
        engine.runText(QStringLiteral("GET DATA /TYPE=TXT /FILE='in.csv'.\n") + syntax,
                       QStringLiteral("t.qsy"), false, true);
    QVERIFY2(outcome.ok, qPrintable(errors(doc).join(QLatin1Char('\n'))));
    const OutputTable *listing = lastTable(doc);
    QVERIFY(listing);
    // The listing's one column as name:format=values.
    const Variable *v = session.data().find(listing->columns.first());
    QVERIFY(v);
    QStringList values;
    for (const OutputTable::Row &row : listing->rows) {
        const TableCell &c = row.cells.first();
        values.append(
            c.kind == TableCell::Text
                ? c.text
                : (std::isnan(c.value) ? QStringLiteral(".") : QString::number(c.value, 'g', 17)));
    }
    const QString got = v->name + QLatin1Char(':') + v->format.name() + QLatin1Char('=') +
                        values.join(QLatin1Char(','));
    QTEST(got, "expected");
}

void TestDarerurData::tablesMatchTheirFixtures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("frequencies with statistics, percentiles, weights") << "frequencies";
    QTest::newRow("crosstabs with every cell and chi-square") << "crosstabs";
    QTest::newRow("descriptives with z-scores, means, correlations, list") << "descriptives";
}

void TestDarerurData::tablesMatchTheirFixtures()
{
    QFETCH(QString, name);
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    const SyntaxEngine::Outcome outcome =
        engine.runFile(fixture(name + QStringLiteral(".qsy")), false, true);
    QVERIFY2(outcome.ok, qPrintable(outcome.errorText));
    QFile expected(fixture(name + QStringLiteral(".expected")));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QString text = doc.toPlainText();
    // Carriage returns are removed, so the comparison does not depend on the platform's line ends.
    text.remove(QLatin1Char('\r'));
    // Comparing line lists makes a failure report the first line that differs.
    QCOMPARE(text.split(QLatin1Char('\n')),
             QString::fromUtf8(expected.readAll()).split(QLatin1Char('\n')));
}

void TestDarerurData::dataFileRoundTrip()
{
    TestEnvironment env;
    env.writeFile(QStringLiteral("work/in.csv"), "k,v,g\n1,0.1,a\n2,,b\n3,1e300,\"it's\"\n");
    OutputDocument doc;
    DataSession session;
    SyntaxEngine engine(&doc, &session);
    const SyntaxEngine::Outcome outcome =
        engine.runText(QStringLiteral("GET DATA /TYPE=TXT /FILE='in.csv'.\n"
                                      "VARIABLE LABELS v 'Value \"v\"'.\n"
                                      "VALUE LABELS k 1 'one' 3 'three' / g 'a' 'Alpha'.\n"
                                      "MISSING VALUES k (2, 5 THRU 9) / g ('b').\n"
                                      "FORMATS v (COMMA12.3).\nWEIGHT BY k.\n"
                                      "SAVE OUTFILE='out.qsd'.\nGET FILE='out.qsd'.\n"),
                       QStringLiteral("t.qsy"), false, true);
    QVERIFY2(outcome.ok, qPrintable(errors(doc).join(QLatin1Char('\n'))));
    const Dataset &d = session.data();
    // After saving and reloading, the doubles come back bit for bit, printed with 17 digits, and
    // `v` keeps its COMMA12.3 format.
    QCOMPARE(
        describe(d),
        QStringLiteral("k:F8.0=1,2,3;v:COMMA12.3=0.10000000000000001,.,1.0000000000000001e+300;"
                       "g:A4=a,b,it's"));
    QCOMPARE(d.find(QStringLiteral("v"))->label, QStringLiteral("Value \"v\""));
    QCOMPARE(d.find(QStringLiteral("k"))->numberLabels,
             (QMap<double, QString>{{1, QStringLiteral("one")}, {3, QStringLiteral("three")}}));
    QCOMPARE(d.find(QStringLiteral("g"))->textLabels.value(QStringLiteral("a")),
             QStringLiteral("Alpha"));
    // `MISSING VALUES k (2, 5 THRU 9)` is stored as the single value 2 plus a range flag.
    QCOMPARE(d.find(QStringLiteral("k"))->missing.values, QList<double>{2});
    QVERIFY(d.find(QStringLiteral("k"))->missing.hasRange);
    QCOMPARE(d.find(QStringLiteral("g"))->missing.strings, QStringList{QStringLiteral("b")});
    QCOMPARE(d.weightName, QStringLiteral("k"));
    // Only the data file is left: the new file was renamed over the target.
    QCOMPARE(QDir(env.workFolder()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("in.csv"), QStringLiteral("out.qsd")}));
}

void TestDarerurData::damagedDataFiles()
{
    TestEnvironment env;
    Dataset data;
    QString error;
    QVERIFY(data.addVariable(QStringLiteral("x"), DisplayFormat(), &error));
    data.cases = 1;
    // One variable with one case holding 4.0, saved as the known-good file.
    data.variables[0].numbers = {std::vector<double>(1, 4.0)};
    const QString path = env.path(QStringLiteral("ok.qsd"));
    QVERIFY2(DataFile::save(data, path, &error), qPrintable(error));
    const QByteArray good = TestEnvironment::readFile(path);

    const QString truncated = env.writeFile(QStringLiteral("cut.qsd"), good.left(good.size() / 2));
    const QString text = env.writeFile(QStringLiteral("text.qsd"), "not a database\n");
    // A file cut in half, a text file and a file that does not exist must all fail to load, with
    // the path at the start of the message.
    for (const QString &bad : {truncated, text, env.path(QStringLiteral("none.qsd"))}) {
        Dataset loaded;
        QVERIFY(!DataFile::load(bad, &loaded, &error));
        QVERIFY2(error.startsWith(bad + QStringLiteral(": ")), qPrintable(error));
    }
    // A save that cannot finish leaves the old file as it was.
    QVERIFY(!DataFile::save(data, env.path(QStringLiteral("nofolder/x.qsd")), &error));
    QVERIFY(QDir(env.root()).mkdir(QStringLiteral("dir.qsd")));
    // Saving over a path that is a folder fails, and the folder is still there afterwards.
    QVERIFY(!DataFile::save(data, env.path(QStringLiteral("dir.qsd")), &error));
    QVERIFY(QFileInfo(env.path(QStringLiteral("dir.qsd"))).isDir());
    // Neither failed save touched the good file saved earlier.
    QCOMPARE(TestEnvironment::readFile(path), good);
}

void TestDarerurData::tableItemsKeepFullPrecision()
{
    OutputTable t;
    t.title = QStringLiteral("T <1>");
    t.corner = QStringLiteral("c");
    t.columnGroups = {{QStringLiteral("g"), 2}};
    t.columns = {QStringLiteral("x"), QStringLiteral("y")};
    t.addRow({QStringLiteral("r1")},
             {TableCell::number(0.1 + 0.2, 2), TableCell::number(std::nan(""), 1)});
    t.addRow({QStringLiteral("r2")}, {TableCell::textCell(QStringLiteral("a&b")), TableCell()});
    t.footnotes = {QStringLiteral("note")};
    OutputDocument doc;
    doc.addTable(t);
    OutputDocument back;
    QString error;
    QVERIFY2(OutputDocument::fromViewerFile(doc.toViewerFile(), &back, &error), qPrintable(error));
    QCOMPARE(back.items, doc.items);
    // The reloaded cell must equal the exact sum, not the 0.30 that is displayed.
    QCOMPARE(back.items.first().table->rows.first().cells.first().value, 0.1 + 0.2);
    QCOMPARE(back.items.first().text, QStringLiteral("T <1>\n"
                                                     "       g\n"
                                                     "c      x  y\n"
                                                     "-----------\n"
                                                     "r1  0.30  .\n"
                                                     "r2  a&b\n"
                                                     "a. note\n"));
    const QString html = doc.toHtml();
    // `<` and `>` in the title are escaped in the HTML caption.
    QVERIFY(html.contains(QStringLiteral("<caption>T &lt;1&gt;</caption>")));
    // A picture whose name is not UTF-8 is linked by its bytes.
    doc.add(OutputItem::Chart, QStringLiteral("c"));
    // The space is written as %20 and the undecodable bytes are written percent-encoded, byte by
    // byte.
    QVERIFY(doc.toHtml(true, {FileNames::decodeName("a b\xFF\xC3\xA9.png")})
                .contains(QStringLiteral("<img src=\"a%20b%FF%C3%A9.png\"")));
    QVERIFY(html.contains(QStringLiteral("<th colspan=\"2\">g</th>")));
    QVERIFY(html.contains(
        QStringLiteral("<th scope=\"row\">r1</th><td style=\"text-align:right\">0.30</td>")));
    QVERIFY(html.contains(QStringLiteral("<td>a&amp;b</td>")));
    // Reading the whole page through an XML reader checks that the HTML is also well-formed XML.
    QXmlStreamReader xml(html);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void TestDarerurData::commandsBeforeAnyDataAreRecordedOnly()
{
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    // None of the three commands is run against data; each leaves one item in the output and no
    // errors.
    const SyntaxEngine::Outcome outcome = engine.runText(
        QStringLiteral("GET FILE='/data/sales.sav'.\nFREQUENCIES VARIABLES=x.\nCOMPUTE y = z.\n"),
        QStringLiteral("t.qsy"), false, true);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.errorCount, 0);
    QCOMPARE(doc.items.size(), 3);
    QVERIFY(!lastTable(doc));
}

void TestDarerurData::dataLivesFromOneRunToTheNext()
{
    TestEnvironment env;
    env.writeFile(QStringLiteral("work/in.csv"), "g\na\nb\na\n");
    const QString first =
        env.writeFile(QStringLiteral("work/a.qsy"), "GET DATA /TYPE=TXT /FILE='in.csv'.\n");
    const QString second =
        env.writeFile(QStringLiteral("work/b.qsy"), "FREQUENCIES g /FORMAT=NOTABLE.\n");
    StatsApplication app;
    // Both files run in the same application, so the data set read by the first run is still there
    // for the second.
    QVERIFY(app.runSyntax(first, false, true).ok);
    QVERIFY(app.runSyntax(second, false, true).ok);
    const OutputTable *t = lastTable(app.viewer);
    QVERIFY(t);
    // 3 is the number of cases read in the first run.
    QCOMPARE(t->rows.first().cells.first().value, 3.0);
}

QTEST_GUILESS_MAIN(TestDarerurData)
#include "tst_darerurdata.moc"
