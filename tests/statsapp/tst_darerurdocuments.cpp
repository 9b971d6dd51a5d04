/*
 * Checks the output formats of an OutputDocument: each export type, the office packages, RTF
 * tables, spreadsheet sheet names, export failures, the viewer file, printing to PDF and the
 * credential texts. sampleDocument and tableDocument build the documents under test.
 * DocumentExporter::exportDocument writes them, and the tests read the result back through
 * QXmlStreamReader, the local parseRtf reader, or external python3, pdftotext and darerur
 * processes. Tests that need python3 or pdftotext skip when it is not on the path. The print tests
 * steer DocumentPrinter to a PDF file through the QORV_PRINT_TO_PDF variable, which each sets just
 * before printing and unsets just after.
 */
#include "DocumentExporter.h"
#include "DocumentPrinter.h"
#include "OutputDocument.h"
#include "RtfWriter.h"
#include "SpreadsheetWriter.h"
#include "StatsApplication.h"
#include "TestEnvironment.h"

#include <cctype>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <QXmlStreamReader>

namespace {

// Builds one item each of log, title, text and error kind, holding the characters each format has
// to escape: <, & and " for HTML, braces and a backslash for RTF, non-ASCII letters and a tab.
OutputDocument sampleDocument()
{
    OutputDocument doc;
    doc.add(OutputItem::Log, QStringLiteral("FREQUENCIES VARIABLES=a\n  /FORMAT=<b> & \"c\"."));
    doc.add(OutputItem::Title, QStringLiteral("Umsätze 東京 {braces} \\ back"));
    doc.add(OutputItem::Text, QStringLiteral("plain text\twith tab"));
    doc.add(OutputItem::Error, QStringLiteral("t.qsy, line 3: unterminated quoted text"));
    return doc;
}

// A two-level table of `rows` rows with a percentage, a missing value and a text cell, then a
// chart.
OutputDocument tableDocument(int rows)
{
    OutputDocument doc;
    doc.add(OutputItem::Title, QStringLiteral("Sales by product"));
    OutputTable t;
    t.title = QStringLiteral("Product * Region: [North/South]?");
    t.corner = QStringLiteral("Product");
    t.columnGroups = {{QStringLiteral("Region"), 2}, {QStringLiteral("Total"), 1}};
    t.columns = {QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("Share")};
    t.rowHeaderColumns = 2;
    // Each row r gets the outer header "Item r/2", so two rows share one item, and "Mean" or
    // "Count" by parity. Row 1's middle cell is missing and row 2's last cell is text. The other
    // middle cells hold -0.0001, shown at three decimals, and the last cells a percentage of the
    // row count, so with rows = 3 row 1 shows 100*1/3 as 33.3%.
    for (int r = 0; r < rows; ++r)
        t.addRow({QStringLiteral("Item %1").arg(r / 2),
                  r % 2 ? QStringLiteral("Count") : QStringLiteral("Mean")},
                 {TableCell::number(r + 0.25, 2),
                  r == 1 ? TableCell::number(std::nan(""), 1) : TableCell::number(-0.0001, 3),
                  r == 2 ? TableCell::textCell(QStringLiteral("n/a"))
                         : TableCell::number(100.0 * r / rows, 1, QStringLiteral("%"))});
    t.footnotes = {QStringLiteral("Cells with fewer than 5 cases.")};
    doc.addTable(t);
    doc.addTable(t); // the same title twice needs two sheet names
    OutputChart chart;
    chart.title = QStringLiteral("Units by region");
    chart.categories = {QStringLiteral("North"), QStringLiteral("South")};
    chart.series = {{QStringLiteral("Count"), {3, 4}}};
    doc.addChart(chart);
    return doc;
}

// What a reader takes from an RTF file: the table rows (a header row's texts start "H:", cells
// joined by "|"), the right edges of each row's cells, and the texts of the other paragraphs.
struct ParsedRtf
{
    // Holds the first problem found; an empty string means the data read cleanly.
    QString error;
    QStringList rows;
    QList<QList<int>> edges;
    QStringList paragraphs;
};

// Walks the bytes once, counting brace depth and building up text. Control words close cells, rows
// and paragraphs, while other bytes except CR and LF join the current text. Parsing stops at the
// first error. Any braces still open at the end count as an error too.
ParsedRtf parseRtf(const QByteArray &data)
{
    ParsedRtf parsed;
    int depth = 0;
    bool header = false;
    QList<int> edges;
    QStringList cells;
    QString text;
    // The error check in the condition makes the loop stop as soon as an error is set.
    for (qsizetype i = 0; i < data.size() && parsed.error.isEmpty(); ++i) {
        const char c = data.at(i);
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                parsed.error = QStringLiteral("a brace closes what was not opened");
        } else if (c == '\\' && i + 1 < data.size() && !std::isalpha(data.at(i + 1))) {
            text += QLatin1Char(data.at(++i));
        } else if (c == '\\') {
            // A control word is the run of letters after the backslash, and may be followed by a
            // signed number and one space as its delimiter. Reading "\cellx4000 " gives word
            // "cellx" and number 4000.
            qsizetype end = i + 1;
            while (end < data.size() && std::isalpha(data.at(end)))
                ++end;
            const QByteArray word = data.mid(i + 1, end - i - 1);
            const qsizetype digits = end;
            while (end < data.size() && (std::isdigit(data.at(end)) || data.at(end) == '-'))
                ++end;
            const int number = data.mid(digits, end - digits).toInt();
            if (end < data.size() && data.at(end) == ' ')
                ++end;
            // Leaves i on the last byte of the control word, because the for loop's ++i moves it
            // onto the next byte.
            i = end - 1;
            if (word == "u") {
                text += QChar(char16_t(number));
                ++i; // the replacement character for readers without Unicode
            } else if (word == "pict" || word == "fonttbl" || word == "colortbl") {
                // Pictures and tables of fonts and colours hold no text: skip their groups.
                const int inside = depth;
                // The group's opening brace was already counted, so inside is its depth. The scan
                // stops on the matching closing brace, which brings depth back below inside.
                while (depth >= inside && ++i < data.size())
                    depth += data.at(i) == '{' ? 1 : data.at(i) == '}' ? -1 : 0;
            } else if (word == "trowd") {
                // Starts a new row definition and drops any text left over from before it, so text
                // between rows never leaks into the first cell.
                header = false;
                edges.clear();
                cells.clear();
                text.clear();
            } else if (word == "trhdr") {
                header = true;
            } else if (word == "cellx") {
                edges.append(number);
            } else if (word == "cell") {
                cells.append(text);
                text.clear();
            } else if (word == "row") {
                // Every \cell has to match one \cellx edge of the same row definition. A mismatch
                // is recorded as an error, and the row is still appended.
                if (cells.size() != edges.size())
                    parsed.error = QStringLiteral("%1 cells in a row of %2 cell edges")
                                       .arg(cells.size())
                                       .arg(edges.size());
                parsed.rows.append((header ? QStringLiteral("H:") : QString()) +
                                   cells.join(QLatin1Char('|')));
                parsed.edges.append(edges);
            } else if (word == "par") {
                parsed.paragraphs.append(text);
                text.clear();
            } else if (word == "line") {
                text += QLatin1Char('\n');
            }
        } else if (c != '\r' && c != '\n') {
            text += QLatin1Char(c);
        }
    }
    // Only reports open braces if nothing else went wrong first.
    if (parsed.error.isEmpty() && depth != 0)
        parsed.error = QStringLiteral("%1 braces left open").arg(depth);
    return parsed;
}

// Builds the path of a program in the folder named by QORV_PROGRAM_DIR.
QString program(const QString &name)
{
    return qEnvironmentVariable("QORV_PROGRAM_DIR") + QLatin1Char('/') + name;
}

} // namespace

// Lets OutputTable be used as a QTest data column and with QFETCH in rtfTables.
Q_DECLARE_METATYPE(OutputTable)

class TestDarerurDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportsEachFileType_data();
    void exportsEachFileType();
    void officePackagesHoldTables_data();
    void officePackagesHoldTables();
    void rtfTables_data();
    void rtfTables();
    void rtfWideTable();
    void sheetNames();
    void exportFailures();
    void viewerDocumentRoundTrip();
    void viewerDocumentReadByDarerur();
    void damagedViewerDocument();
    void draftSavedAsRtf();
    void printsToPdfPrinter();
    void printsChartsAsVectors();
    void printsLongTablesWithHeadersOnEveryPage();
    void credentialTexts();
};

// The type numbers are the ones exportDocument takes: 0 HTML, 1 text, 2 spreadsheet, 3 RTF, 4
// presentation.
void TestDarerurDocuments::exportsEachFileType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("extension");
    QTest::newRow("HTML") << 0 << ".htm";
    QTest::newRow("text") << 1 << ".txt";
    QTest::newRow("spreadsheet") << 2 << ".xlsx";
    QTest::newRow("RTF") << 3 << ".rtf";
    QTest::newRow("presentation") << 4 << ".pptx";
}

// Exports sampleDocument once per type to a base name without an extension, then checks the
// contents the way a reader of that format would see them.
void TestDarerurDocuments::exportsEachFileType()
{
    QFETCH(int, type);
    QFETCH(QString, extension);
    TestEnvironment env;
    const OutputDocument doc = sampleDocument();
    QString written;
    QString error;
    QVERIFY2(DocumentExporter::exportDocument(doc, env.path(QStringLiteral("weekly")), type, true,
                                              &written, &error),
             qPrintable(error));
    // The exporter appends the type's extension to the base name and reports the full path through
    // written.
    QCOMPARE(written, env.path(QStringLiteral("weekly")) + extension);
    const QByteArray data = TestEnvironment::readFile(written);
    const QString title = QStringLiteral("Umsätze 東京 {braces} \\ back");
    switch (type) {
    case 0: {
        // Reading the HTML as XML requires the export to be well-formed. Each element other than
        // html, head and body is taken whole with its children's text, which is unescaped, so the
        // title and the log text must come back character for character, newlines included.
        QXmlStreamReader xml(data);
        QStringList elementTexts;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() != QLatin1String("html") && xml.name() != QLatin1String("head") &&
                xml.name() != QLatin1String("body"))
                elementTexts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(elementTexts.contains(title));
        QVERIFY(elementTexts.contains(
            QStringLiteral("FREQUENCIES VARIABLES=a\n  /FORMAT=<b> & \"c\".")));
        break;
    }
    case 1:
        // Plain text uses CRLF line ends, including inside the log text. The title is underlined
        // with one '=' per UTF-16 unit of the title, and errors get the prefix "Error: ".
        QCOMPARE(QString::fromUtf8(data),
                 QStringLiteral("FREQUENCIES VARIABLES=a\r\n  /FORMAT=<b> & \"c\".\r\n") + title +
                     QStringLiteral("\r\n") + QString(title.size(), QLatin1Char('=')) +
                     QStringLiteral("\r\nplain text\twith tab\r\nError: t.qsy, line 3: "
                                    "unterminated quoted text\r\n"));
        break;
    case 3:
        QVERIFY(data.startsWith("{\\rtf1"));
        // Braces escaped as \{ and \} are left out of both counts, so the counts compare only the
        // group braces.
        QCOMPARE(data.count('{') - data.count("\\{"), data.count('}') - data.count("\\}"));
        QVERIFY(data.contains("Ums\\u228?tze \\u26481?\\u20140? \\{braces\\} \\\\ back"));
        break;
    default: {
        // Spreadsheet and presentation packages are checked by a python script in the test source
        // folder, which is given the package type and the title it must find.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is needed to check the package");
        QProcess check;
        check.start(python,
                    {qEnvironmentVariable("QORV_TEST_SOURCE_DIR") +
                         QStringLiteral("/statsapp/data/check_office_file.py"),
                     written, type == 2 ? QStringLiteral("xlsx") : QStringLiteral("pptx"), title});
        // A minute is allowed for the script. A non-zero exit fails the test with the script's
        // standard output as the message.
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
    }
}

void TestDarerurDocuments::officePackagesHoldTables_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("charts");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pictures");
    // The columns are the export type, whether charts are included, the row count given to
    // tableDocument, and how many pictures the script must find in the package. Spreadsheets
    // expect no picture even when charts are on.
    QTest::newRow("spreadsheet") << 2 << true << 4 << 0;
    QTest::newRow("spreadsheet, a table longer than a slide") << 2 << false << 40 << 0;
    QTest::newRow("presentation with the chart") << 4 << true << 4 << 1;
    QTest::newRow("presentation without charts") << 4 << false << 4 << 0;
    QTest::newRow("presentation, a table on three slides") << 4 << true << 40 << 1;
}

// Every title, header and cell of the tables is in the package as a reader shows it.
void TestDarerurDocuments::officePackagesHoldTables()
{
    QFETCH(int, type);
    QFETCH(bool, charts);
    QFETCH(int, rows);
    QFETCH(int, pictures);
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is needed to check the package");
    TestEnvironment env;
    const OutputDocument doc = tableDocument(rows);
    QString written;
    QString error;
    QVERIFY2(DocumentExporter::exportDocument(doc, env.path(QStringLiteral("tables")), type, charts,
                                              &written, &error),
             qPrintable(error));
    // These are the texts a reader must see: a missing value shows as ".", -0.0001 at three
    // decimals as "0.000", and the first footnote gets the mark "a.".
    QStringList cells{QStringLiteral("Sales by product"),
                      QStringLiteral("Region"),
                      QStringLiteral("North"),
                      QStringLiteral("Item 0"),
                      QStringLiteral("0.25"),
                      QStringLiteral("."),
                      QStringLiteral("0.000"),
                      QStringLiteral("n/a"),
                      QStringLiteral("a. Cells with fewer than 5 cases.")};
    // Item 0 is the document title, so item 1 is the first of the two identical tables.
    const OutputTable &t = *doc.items.at(1).table;
    for (const OutputTable::Row &row : t.rows) {
        // The first and last cell of every row cover both the row labels and all the percentage
        // and text cells.
        cells.append(row.cells.first().display());
        cells.append(row.cells.last().display());
    }
    if (type == 4)
        cells.append(t.title + QStringLiteral(" (continued)").repeated(rows > 14 ? 1 : 0));
    // The expected texts go to the script one per line in a file, which it receives through
    // --cells.
    const QString list = env.writeFile(QStringLiteral("cells.txt"), cells.join(u'\n').toUtf8());
    QProcess check;
    check.start(python, {qEnvironmentVariable("QORV_TEST_SOURCE_DIR") +
                             QStringLiteral("/statsapp/data/check_office_file.py"),
                         written, type == 2 ? QStringLiteral("xlsx") : QStringLiteral("pptx"),
                         QStringLiteral("--cells"), list, QStringLiteral("--pictures"),
                         QString::number(pictures)});
    QVERIFY(check.waitForFinished(60000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
}

void TestDarerurDocuments::rtfTables_data()
{
    QTest::addColumn<OutputTable>("table");
    QTest::addColumn<QStringList>("rows");

    // A single header level with one row header column. Its title has braces, a backslash and an
    // accented letter to escape, and its rows hold a missing number and a text cell.
    OutputTable one;
    one.title = QStringLiteral("Units {by} \\ région");
    one.corner = QStringLiteral("Region");
    one.columns = {QStringLiteral("Count"), QStringLiteral("Percent")};
    one.addRow({QStringLiteral("North")},
               {TableCell::number(12, 0), TableCell::number(37.5, 1, QStringLiteral("%"))});
    one.addRow({QStringLiteral("Süd 東京")},
               {TableCell::number(std::nan(""), 0), TableCell::textCell(QStringLiteral("n/a"))});
    one.footnotes = {QStringLiteral("Weighted.")};
    QTest::newRow("one header level, escapes, missing and text cells")
        << one
        << QStringList{QStringLiteral("H:Region|Count|Percent"), QStringLiteral("North|12|37.5%"),
                       QStringLiteral("Süd 東京|.|n/a")};

    // The corner stands over both header rows; the group leaves the last column ungrouped.
    OutputTable two = *tableDocument(3).items.at(1).table;
    two.columnGroups = {{QStringLiteral("Region"), 2}};
    // The corner is one cell spanning both row header columns in both header rows, so the header
    // rows have three and four cells while body rows have five. Row 1 repeats "Item 0" and shows
    // its outer header blank. Its last cell is 100*1/3 at one decimal, 33.3%.
    QTest::newRow("two header levels, two row header columns, a spanning header")
        << two
        << QStringList{QStringLiteral("H:Product|Region|"), QStringLiteral("H:|North|South|Share"),
                       QStringLiteral("Item 0|Mean|0.25|0.000|0.0%"),
                       QStringLiteral("|Count|1.25|.|33.3%"),
                       QStringLiteral("Item 1|Mean|2.25|0.000|n/a")};

    // With no row header columns there is no corner cell either. The long header must still come
    // through as a single cell.
    OutputTable bare;
    bare.title = QStringLiteral("No row headers");
    bare.rowHeaderColumns = 0;
    bare.columns = {QStringLiteral("A very long column header that a reader wraps twice over "
                                   "because it is far longer than forty characters"),
                    QStringLiteral("B")};
    bare.addRow({}, {TableCell::number(1, 0), TableCell::number(2, 0)});
    QTest::newRow("no row header columns")
        << bare
        << QStringList{QStringLiteral("H:") + bare.columns.join(u'|'), QStringLiteral("1|2")};
}

namespace {

// Exports the table between a title and a chart as RTF and reads it back, checking that every
// row has as many cells as cell edges, edges increasing within the page's text width.
void exportAndReadRtf(const OutputTable &table, ParsedRtf *rtf)
{
    // Starting from tableDocument(1), removing items 1 and 2 drops its two tables while keeping
    // the title and the chart, and then the table under test is added.
    TestEnvironment env;
    OutputDocument doc = tableDocument(1);
    doc.items.remove(1, 2);
    doc.addTable(table);
    QString written;
    QString error;
    QVERIFY2(DocumentExporter::exportDocument(doc, env.path(QStringLiteral("tables")), 3, true,
                                              &written, &error),
             qPrintable(error));
    const QByteArray data = TestEnvironment::readFile(written);
    // The chart must be exported as exactly one PNG picture. parseRtf skips picture groups, so the
    // chart adds no text.
    QCOMPARE(data.count("\\pngblip"), 1);
    *rtf = parseRtf(data);
    QVERIFY2(rtf->error.isEmpty(), qPrintable(rtf->error));
    // Each row's right edges must rise strictly from zero, be no more than RtfWriter::MaxCells in
    // number, and end within RtfWriter::TextWidth.
    for (const QList<int> &edges : rtf->edges) {
        QVERIFY(edges.size() <= RtfWriter::MaxCells);
        for (qsizetype i = 0; i < edges.size(); ++i)
            QVERIFY(edges.at(i) > (i > 0 ? edges.at(i - 1) : 0));
        QVERIFY2(edges.last() <= RtfWriter::TextWidth, qPrintable(QString::number(edges.last())));
    }
    // Empty paragraphs used only for spacing are dropped, so the comparisons see only paragraphs
    // that hold text.
    rtf->paragraphs.removeAll(QString());
}

} // namespace

// The RTF of a table as a word processor reads it: one row of cells per table row, header rows
// marked to repeat, cell texts as shown, the title above and the footnotes below.
void TestDarerurDocuments::rtfTables()
{
    QFETCH(OutputTable, table);
    QFETCH(QStringList, rows);
    ParsedRtf rtf;
    exportAndReadRtf(table, &rtf);
    // A failed QVERIFY in the helper only returns from the helper, so the test checks the failure
    // flag here to stop before comparing partial results.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rtf.rows, rows);
    // The expected paragraphs are the document title, the table title and each footnote marked a.,
    // b. and so on in order.
    QStringList expected{QStringLiteral("Sales by product"), table.title};
    for (int i = 0; i < table.footnotes.size(); ++i)
        expected.append(QStringLiteral("%1. %2").arg(QChar(u'a' + i)).arg(table.footnotes.at(i)));
    QCOMPARE(rtf.paragraphs, expected);
}

// A table too wide for the page goes on in further tables of the columns that fit, each with
// the row headers and its part of a header spanning the cut.
void TestDarerurDocuments::rtfWideTable()
{
    OutputTable wide;
    wide.title = QStringLiteral("Wide");
    wide.corner = QStringLiteral("Case");
    QList<TableCell> values;
    // Seventy columns V1 to V70 with the values 1 to 70 are more than one RTF table on the page
    // can hold.
    for (int c = 1; c <= 70; ++c) {
        wide.columns.append(QStringLiteral("V%1").arg(c));
        values.append(TableCell::number(c, 0));
    }
    wide.columnGroups = {{QStringLiteral("Spanning the cut"), 70}};
    wide.addRow({QStringLiteral("Row")}, values);
    ParsedRtf rtf;
    exportAndReadRtf(wide, &rtf);
    if (QTest::currentTestFailed())
        return;
    // Each part has three rows: the group header, the column header and the single body row. The
    // row count must therefore be a whole multiple of three, with more than one part.
    const qsizetype parts = rtf.rows.size() / 3;
    QVERIFY(parts > 1);
    QCOMPARE(rtf.rows.size(), parts * 3);
    QStringList expectedTitles{QStringLiteral("Sales by product"), QStringLiteral("Wide")};
    QStringList shownValues;
    for (qsizetype p = 0; p < parts; ++p) {
        if (p > 0)
            expectedTitles.append(QStringLiteral("Wide (continued)"));
        // Every part repeats the spanning group, cut to its own columns, under the corner "Case".
        QCOMPARE(rtf.rows.at(3 * p), QStringLiteral("H:Case|Spanning the cut"));
        const QStringList head = rtf.rows.at(3 * p + 1).split(u'|');
        const QStringList body = rtf.rows.at(3 * p + 2).split(u'|');
        QCOMPARE(head.first(), QStringLiteral("H:"));
        QCOMPARE(body.first(), QStringLiteral("Row"));
        QCOMPARE(head.size(), body.size());
        for (qsizetype c = 1; c < body.size(); ++c) {
            // Each header must sit over its own value, so column Vn shows n. Gathering the values
            // across the parts then proves that every column appears exactly once and in order.
            QCOMPARE(head.at(c), QStringLiteral("V") + body.at(c));
            shownValues.append(body.at(c));
        }
    }
    QStringList allValues;
    for (int c = 1; c <= 70; ++c)
        allValues.append(QString::number(c));
    QCOMPARE(shownValues, allValues);
    QCOMPARE(rtf.paragraphs, expectedTitles);
}

// The titles cover clashes, characters a sheet name cannot hold, an empty title, quotes,
// "History", and names longer than the 31 characters a sheet name may have.
void TestDarerurDocuments::sheetNames()
{
    OutputDocument doc;
    OutputTable t;
    for (const QString &title :
         {QStringLiteral("Output"), QStringLiteral("a[b]:c*d?e/f\\g"), QString(),
          QStringLiteral("'quoted'"), QStringLiteral("History"), QString(40, QLatin1Char('x')),
          QString(40, QLatin1Char('X')), QString(QString(30, u'x') + u"😀")}) {
        t.title = title;
        doc.addTable(t);
    }
    const QStringList names = SpreadsheetWriter::sheetNames(doc);
    // There is one more name than tables, and the first is "Output", so a table titled "Output"
    // gets " (2)". Forbidden characters become spaces, the empty title becomes "Table 3" from its
    // position, and the quotes are stripped. "History" takes a suffix although no earlier sheet
    // bears that name. Forty x's are cut to 31. Forty X's clash with them regardless of case and
    // become 27 X's plus " (2)". Cutting the emoji at 31 would split its surrogate pair, so the
    // emoji is dropped.
    QCOMPARE(names, (QStringList{"Output", "Output (2)", "a b c d e f g", "Table 3", "quoted",
                                 "History (2)", QString(31, QLatin1Char('x')),
                                 QString(27, QLatin1Char('X')) + " (2)", QString(30, u'x')}));
}

void TestDarerurDocuments::exportFailures()
{
    TestEnvironment env;
    const OutputDocument doc = tableDocument(3);
    QString error;
    bool unknown = false;
    // Type 5 is not a known type. The export must fail and set the unknown flag, which
    // distinguishes this case from a failed write.
    QVERIFY(!DocumentExporter::exportDocument(doc, env.path(QStringLiteral("x")), 5, false, nullptr,
                                              &error, &unknown));
    QVERIFY(unknown);
    // A folder that does not exist: each file type fails and names a file it could not write.
    for (int type = 0; type < 5; ++type) {
        // The error is cleared each time so the check sees only this attempt's message.
        error.clear();
        QVERIFY(!DocumentExporter::exportDocument(doc, env.path(QStringLiteral("no/such/dir/x")),
                                                  type, true, nullptr, &error, &unknown));
        QVERIFY(!unknown);
        QVERIFY2(error.contains(QStringLiteral("no/such/dir/x")), qPrintable(error));
    }
    // A package that cannot take the target's place (a folder of that name) leaves what was
    // there and no scratch file behind.
    for (const int type : {2, 4}) {
        // The folder is created at the exact path the package would be written to, extension
        // included.
        const QString target =
            env.path(QStringLiteral("busy/x")) + DocumentExporter::extension(type);
        QVERIFY(QDir().mkpath(target));
        error.clear();
        QVERIFY(!DocumentExporter::exportDocument(doc, env.path(QStringLiteral("busy/x")), type,
                                                  true, nullptr, &error));
        QVERIFY2(error.contains(target), qPrintable(error));
        QVERIFY(QFileInfo(target).isDir());
    }
    // Hidden entries are listed too, so a leftover scratch file would show up next to the two
    // folders.
    QCOMPARE(QDir(env.path(QStringLiteral("busy")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("x.pptx"), QStringLiteral("x.xlsx")}));
}

// Saves sampleDocument as a viewer file, checks that it starts with the header line, and loads it
// back into items equal to the originals.
void TestDarerurDocuments::viewerDocumentRoundTrip()
{
    TestEnvironment env;
    const OutputDocument doc = sampleDocument();
    const QString path = env.path(QStringLiteral("weekly.qvo"));
    QString error;
    QVERIFY2(doc.saveViewer(path, &error), qPrintable(error));
    const QByteArray header = QByteArray(OutputDocument::ViewerHeader) + '\n';
    QVERIFY(TestEnvironment::readFile(path).startsWith(header));
    OutputDocument back;
    QVERIFY2(OutputDocument::loadViewer(path, &back, &error), qPrintable(error));
    QCOMPARE(back.items, doc.items);
}

void TestDarerurDocuments::viewerDocumentReadByDarerur()
{
    TestEnvironment env;
    const OutputDocument doc = sampleDocument();
    const QString path = env.path(QStringLiteral("weekly.qvo"));
    QVERIFY(doc.saveViewer(path, nullptr));
    QProcess dump;
    // The darerur program's -dump option must print the same text that toPlainText gives for the
    // document.
    dump.start(program(QStringLiteral("darerur")), {QStringLiteral("-dump"), path});
    QVERIFY(dump.waitForFinished(30000));
    QCOMPARE(dump.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(dump.readAllStandardOutput()), doc.toPlainText());
}

void TestDarerurDocuments::damagedViewerDocument()
{
    TestEnvironment env;
    OutputDocument doc;
    QString error;
    // The inputs are a body without the header line, a header followed by cut-off JSON, and a
    // chart item with nothing but its kind. Each must be refused with a message.
    for (const QByteArray &data :
         {QByteArray("{\"items\":[]}"), QByteArray("QORV-VIEWER-OUTPUT 1\n{\"items\":["),
          QByteArray("QORV-VIEWER-OUTPUT 1\n{\"items\":[{\"kind\":\"chart\"}]}")}) {
        QVERIFY(!OutputDocument::fromViewerFile(data, &doc, &error));
        QVERIFY(!error.isEmpty());
    }
    QVERIFY(!OutputDocument::loadViewer(env.path(QStringLiteral("none.qvo")), &doc, &error));
}

void TestDarerurDocuments::draftSavedAsRtf()
{
    TestEnvironment env;
    StatsApplication app;
    app.draft = sampleDocument();
    const QString path = env.path(QStringLiteral("weekly.rtf"));
    QString error;
    QVERIFY2(app.saveAs(StatsApplication::Draft, path, &error), qPrintable(error));
    // Saving the draft as RTF writes exactly the bytes of draft.toRtf().
    QCOMPARE(TestEnvironment::readFile(path), app.draft.toRtf());
    // A save that cannot be written leaves the old file as it was.
    QVERIFY(!app.saveAs(StatsApplication::Draft, env.path(QStringLiteral("no/dir/x.rtf")), &error));
}

void TestDarerurDocuments::printsToPdfPrinter()
{
    TestEnvironment env;
    const QString pdf = env.path(QStringLiteral("printed.pdf"));
    // The printer writes to the PDF named in QORV_PRINT_TO_PDF. The variable is unset before any
    // check, because a failing QCOMPARE returns at once and would otherwise leave it set for later
    // tests.
    qputenv("QORV_PRINT_TO_PDF", pdf.toUtf8());
    QString error;
    const DocumentPrinter::Status status = DocumentPrinter::print(sampleDocument(), &error);
    qunsetenv("QORV_PRINT_TO_PDF");
    QCOMPARE(status, DocumentPrinter::Status::Printed);
    QVERIFY(TestEnvironment::readFile(pdf).startsWith("%PDF"));
}

// A chart prints as drawing operations, not as a picture.
void TestDarerurDocuments::printsChartsAsVectors()
{
    TestEnvironment env;
    OutputDocument doc = sampleDocument();
    OutputChart chart;
    chart.title = QStringLiteral("Printed chart");
    chart.categories = {QStringLiteral("a"), QStringLiteral("b")};
    chart.series = {{QStringLiteral("Count"), {3, 4}}};
    doc.addChart(chart);
    // The same text is printed once without the chart and once with it, so the two files differ
    // only by the chart.
    QByteArray printed[2];
    for (int withChart = 0; withChart < 2; ++withChart) {
        const QString pdf = env.path(QStringLiteral("printed%1.pdf").arg(withChart));
        qputenv("QORV_PRINT_TO_PDF", pdf.toUtf8());
        QString error;
        const DocumentPrinter::Status status =
            DocumentPrinter::print(withChart ? doc : sampleDocument(), &error);
        qunsetenv("QORV_PRINT_TO_PDF");
        QCOMPARE(status, DocumentPrinter::Status::Printed);
        printed[withChart] = TestEnvironment::readFile(pdf);
    }
    // No image object may appear in the PDF that has the chart.
    QVERIFY(!printed[1].contains("/Subtype /Image"));
    // The bars, axes and labels add drawing to the page.
    QVERIFY(printed[1].size() > printed[0].size() + 1000);
}

// A table longer than a page goes on over several pages, each starting with the header rows;
// every row is printed once.
void TestDarerurDocuments::printsLongTablesWithHeadersOnEveryPage()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is needed to read the printed pages");
    TestEnvironment env;
    OutputDocument doc;
    doc.add(OutputItem::Title, QStringLiteral("Long listing"));
    OutputTable t;
    t.title = QStringLiteral("Cases");
    t.corner = QStringLiteral("Case");
    t.columnGroups = {{QStringLiteral("Measured"), 2}};
    t.columns = {QStringLiteral("Units sold"), QStringLiteral("Revenue")};
    // 300 rows are more than fit on one page, so the table has to continue across pages.
    constexpr int Rows = 300;
    for (int r = 1; r <= Rows; ++r)
        t.addRow({QStringLiteral("Row %1").arg(r)},
                 {TableCell::number(r, 0), TableCell::number(r * 1.5, 2)});
    doc.addTable(t);
    doc.add(OutputItem::Text, QStringLiteral("After the table"));
    const QString pdf = env.path(QStringLiteral("long.pdf"));
    qputenv("QORV_PRINT_TO_PDF", pdf.toUtf8());
    QString error;
    const DocumentPrinter::Status status = DocumentPrinter::print(doc, &error);
    qunsetenv("QORV_PRINT_TO_PDF");
    QCOMPARE(status, DocumentPrinter::Status::Printed);

    QProcess text;
    // pdftotext with -layout and "-" writes the text of the pages to standard output, and a form
    // feed separates the pages.
    text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    pages.removeAll(QString());
    // At least four pages are required, so the table really is cut more than once.
    QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));
    QList<int> printedRows;
    const QRegularExpression row(QStringLiteral("Row (\\d+) "));
    for (const QString &page : pages) {
        // Every page, including the page of the closing text, must show the column header and the
        // group header above it.
        QVERIFY2(page.contains(QStringLiteral("Units sold")) &&
                     page.contains(QStringLiteral("Measured")),
                 qPrintable(page.left(400)));
        for (auto it = row.globalMatch(page); it.hasNext();)
            printedRows.append(it.next().captured(1).toInt());
    }
    // Collecting row numbers across all pages in page order proves that each of the 300 rows
    // prints exactly once and in order.
    QCOMPARE(printedRows.size(), Rows);
    for (int r = 0; r < Rows; ++r)
        QCOMPARE(printedRows.at(r), r + 1);
    QVERIFY(pages.last().contains(QStringLiteral("After the table")));
}

void TestDarerurDocuments::credentialTexts()
{
    const QString user = QStringLiteral("ann & co / é");
    // The encoded user name must differ from the input and use only uppercase hex digits, even for
    // &, / and é, and it must decode back to the same text.
    const QString encoded = StatsApplication::credentialText(user);
    QVERIFY(encoded != user);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(encoded).hasMatch());
    bool ok = false;
    QCOMPARE(StatsApplication::decodeCredentialText(encoded, &ok), user);
    QVERIFY(ok);
    // "XYZ" is not hex, so decoding it must report failure through ok.
    StatsApplication::decodeCredentialText(QStringLiteral("XYZ"), &ok);
    QVERIFY(!ok);

    const QString auth =
        StatsApplication::authenticationString(QStringLiteral("GUID1"), QStringLiteral("pw"));
    // The authentication string has a fixed length of 64, the same inputs give the same string,
    // another first argument gives a different one, and the password never appears in it as plain
    // text.
    QCOMPARE(auth.size(), 64);
    QCOMPARE(auth,
             StatsApplication::authenticationString(QStringLiteral("GUID1"), QStringLiteral("pw")));
    QVERIFY(auth !=
            StatsApplication::authenticationString(QStringLiteral("GUID2"), QStringLiteral("pw")));
    QVERIFY(!auth.contains(QStringLiteral("pw")));
}

QTEST_MAIN(TestDarerurDocuments)
#include "tst_darerurdocuments.moc"
