/*
 * Checks that chart commands produce chart items with the right titles, categories and values.
 * Each case builds a small CSV and a syntax job through `run`, then picks the chart and error
 * items out of the resulting `OutputDocument` with `charts` and `errors`. It also checks that the
 * Viewer file round-trips the document and that rendered or exported pictures have the expected
 * pixel size. Hand-built `OutputChart` values are drawn directly to check that nothing touches the
 * image border. `ChartExporter`'s format-to-extension mapping and its file naming are checked on
 * their own.
 */
#include "ChartExporter.h"
#include "OutputDocument.h"
#include "SyntaxEngine.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QtTest>

#include <cmath>

namespace {

// Runs the commands over a data file and gives back the document it made.
OutputDocument run(TestEnvironment &env, const QByteArray &csv, const QByteArray &commands)
{
    // The data file is written before the job, so the `GET DATA` line put in front of the commands
    // finds it by its relative name `in.csv`.
    env.writeFile(QStringLiteral("in.csv"), csv);
    const QString syntax =
        env.writeFile(QStringLiteral("job.qsy"), "GET DATA /TYPE=TXT /FILE='in.csv'.\n" + commands);
    OutputDocument doc;
    // The engine appends each item it makes (tables, charts, errors) to `doc`, which is returned
    // once the run is over.
    SyntaxEngine engine(&doc);
    engine.runFile(syntax, false, true);
    return doc;
}

// Copies out every item that carries a chart, in document order, and skips the text, table and
// error items.
QList<OutputChart> charts(const OutputDocument &doc)
{
    QList<OutputChart> out;
    for (const OutputItem &item : doc.items) {
        if (item.chart)
            out.append(*item.chart);
    }
    return out;
}

// Gathers the text of every Error item, so a clean run compares equal to an empty list and a
// failing `QCOMPARE` prints the messages.
QStringList errors(const OutputDocument &doc)
{
    QStringList out;
    for (const OutputItem &item : doc.items) {
        if (item.kind == OutputItem::Error)
            out.append(item.text);
    }
    return out;
}

} // namespace

class TestDarerurCharts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandsMakeChartItems_data();
    void commandsMakeChartItems();
    void badInputDrawsSoundly_data();
    void badInputDrawsSoundly();
    void drawingStaysInsideTheMargin_data();
    void drawingStaysInsideTheMargin();
    void malformedGraphIsAnError_data();
    void malformedGraphIsAnError();
    void chartFormats();
};

void TestDarerurCharts::commandsMakeChartItems_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QList<double>>("values");
    // Over the four cases `north,1` `south,3` `north,1` `north,3`, north holds 3 of 4 cases and
    // south 1, which gives the 75 and 25 percent.
    QTest::newRow("bar percent") << QByteArray("FREQUENCIES g /BARCHART PERCENT /FORMAT=NOTABLE.")
                                 << "Bar chart of 2 categories."
                                 << "g" << QStringList{"north", "south"} << QList<double>{75, 25};
    // The pie's values are the raw counts, 3 north and 1 south, and `/TITLE` replaces the default
    // title.
    QTest::newRow("pie") << QByteArray("GRAPH /PIE=COUNT BY g /TITLE='Share'.")
                         << "Pie chart of 2 categories."
                         << "Share" << QStringList{"north", "south"} << QList<double>{3, 1};
    // Only the first series is compared: {2, 0} matches the cases with x = 1, two in north and
    // none in south.
    QTest::newRow("grouped") << QByteArray("GRAPH /BAR(GROUPED)=COUNT BY g BY x.")
                             << "Grouped bar chart of 2 categories in 2 series."
                             << "Count of g" << QStringList{"north", "south"}
                             << QList<double>{2, 0};
    // North's x values 1, 1 and 3 average to 5/3; south's single 3 gives 3.
    QTest::newRow("line of means")
        << QByteArray("GRAPH /LINE(SIMPLE)=MEAN(x) BY g.") << "Line chart of 2 categories."
        << "Mean of x by g" << QStringList{"north", "south"} << QList<double>{5. / 3, 3};
    // The x values 1, 3, 1, 3 fall into three bins as 2, 0 and 2, with the middle bin empty.
    QTest::newRow("histogram") << QByteArray("GRAPH /HISTOGRAM(NORMAL)=x.")
                               << "Histogram of 3 bins with a normal curve."
                               << "x" << QStringList{} << QList<double>{2, 0, 2};
    // An empty values list makes the test skip the series check, because a scatterplot has points
    // rather than category values.
    QTest::newRow("scatter") << QByteArray("GRAPH /SCATTERPLOT(BIVAR)=x WITH x.")
                             << "Scatterplot of 4 points."
                             << "x by x" << QStringList{} << QList<double>{};
}

// Each command gives one chart holding the numbers it shows, which the Viewer file keeps.
void TestDarerurCharts::commandsMakeChartItems()
{
    QFETCH(QByteArray, command);
    TestEnvironment env;
    const OutputDocument doc =
        run(env, "g,x\nnorth,1\nsouth,3\nnorth,1\nnorth,3\n", command + '\n');
    QCOMPARE(errors(doc), QStringList());
    const QList<OutputChart> made = charts(doc);
    QCOMPARE(made.size(), 1);
    const OutputChart &chart = made.first();
    QTEST(chart.note(), "note");
    QTEST(chart.title, "title");
    QTEST(chart.categories, "categories");
    QFETCH(QList<double>, values);
    // Only rows that list values are compared against the first series.
    if (!values.isEmpty())
        QCOMPARE(chart.series.first().values, values);

    OutputDocument back;
    QString error;
    // Writing the Viewer file and reading it back must give an equal item list, chart data
    // included.
    QVERIFY2(OutputDocument::fromViewerFile(doc.toViewerFile(), &back, &error), qPrintable(error));
    QCOMPARE(back.items, doc.items);
    // At 192 dpi the picture is exactly twice the documented `Width` × `Height`, the size the
    // exporter writes.
    QCOMPARE(chart.toImage(192).size(), QSize(2 * OutputChart::Width, 2 * OutputChart::Height));
}

void TestDarerurCharts::badInputDrawsSoundly_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("note");

    // One header plus 10000 distinct numbers, so each value becomes its own category.
    QByteArray many = "x\n";
    for (int i = 0; i < 10000; ++i)
        many += QByteArray::number(i) + '\n';
    QTest::newRow("no cases") << QByteArray("x\n") << QByteArray("FREQUENCIES x /BARCHART.")
                              << "Bar chart of 0 categories.";
    QTest::newRow("no cases histogram")
        << QByteArray("x\n") << QByteArray("GRAPH /HISTOGRAM=x.") << "Histogram of 0 bins.";
    // Only the first 60 categories are drawn, and the note counts the rest: 10000 − 60 = 9940.
    QTest::newRow("10000 categories") << many << QByteArray("GRAPH /BAR(SIMPLE)=COUNT BY x.")
                                      << "Bar chart of 60 categories (9940 more left out).";
    QTest::newRow("10000 slices") << many << QByteArray("GRAPH /PIE=COUNT BY x.")
                                  << "Pie chart of 60 categories (9940 more left out).";
    // The span from −1e308 to 1e308 exceeds the largest double, yet the histogram still comes out
    // with 1 bin and no error.
    QTest::newRow("infinite values")
        << QByteArray("x\n1e308\n-1e308\n1\n") << QByteArray("GRAPH /HISTOGRAM(NORMAL)=x.")
        << "Histogram of 1 bins.";
    QTest::newRow("huge scatter") << QByteArray("x\n1e308\n-1e308\n")
                                  << QByteArray("GRAPH /SCATTERPLOT=x WITH x.")
                                  << "Scatterplot of 2 points.";
    // A 10000-character title must still render at the documented size.
    QTest::newRow("long title") << QByteArray("x\n1\n")
                                << "GRAPH /BAR=COUNT BY x /TITLE='" + QByteArray(10000, 'T') + "'."
                                << "Bar chart of 1 categories.";
}

// Every rendering of a chart over awkward data gives a picture of the documented size.
void TestDarerurCharts::badInputDrawsSoundly()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, command);
    TestEnvironment env;
    const OutputDocument doc = run(env, csv, command + '\n');
    QCOMPARE(errors(doc), QStringList());
    const QList<OutputChart> made = charts(doc);
    QCOMPARE(made.size(), 1);
    QTEST(made.first().note(), "note");
    QStringList written;
    QString error;
    // Both exports go to the same base path; `written` keeps every file name from both calls, so
    // the loop below checks the PNG and SVG files alike.
    for (const char *format : {"png", "svg"}) {
        QVERIFY2(ChartExporter::exportCharts(doc, env.path(QStringLiteral("c")),
                                             QLatin1String(format), &written, &error),
                 qPrintable(error));
    }
    // Each written file, read back as an image, must have the documented size whatever the data
    // was.
    for (const QString &path : written)
        QCOMPARE(QImage(path).size(), QSize(OutputChart::Width, OutputChart::Height));
}

void TestDarerurCharts::drawingStaysInsideTheMargin_data()
{
    QTest::addColumn<OutputChart>("chart");
    OutputChart bars;
    bars.xTitle = QStringLiteral("Category");
    bars.yTitle = QStringLiteral("Frequency");
    bars.series = {{QStringLiteral("Frequency"), {}}};
    // Twenty categories with values 1 to 20; the long first label tests slanted axis labels at the
    // left edge.
    for (int k = 0; k < 20; ++k) {
        bars.categories.append(k == 0 ? QStringLiteral("A first category with a long label")
                                      : QStringLiteral("Value %1").arg(k));
        bars.series.first().values.append(k + 1);
    }
    // A copy of the bar chart that differs only in its 10000-character title.
    OutputChart longTitle = bars;
    longTitle.title = QString(10000, QLatin1Char('W'));
    QTest::newRow("long title") << longTitle;
    QTest::newRow("long first of many slanted labels") << bars;

    OutputChart pie;
    pie.kind = OutputChart::Pie;
    // The second slice's 300-character label has to fit in the legend without reaching the border.
    pie.categories = {QStringLiteral("North"), QString(300, QLatin1Char('S'))};
    pie.series = {{QStringLiteral("Count"), {3, 1}}};
    QTest::newRow("pie legend") << pie;

    OutputChart histogram;
    histogram.kind = OutputChart::Histogram;
    histogram.series = {{QStringLiteral("Frequency"), {3, 10, 25, 9}}};
    // Bin edges from one million upward give wide tick labels at both ends of the axis.
    histogram.binStart = 1000000;
    histogram.binWidth = 500000;
    QTest::newRow("wide tick labels at both ends") << histogram;

    OutputChart scatter;
    scatter.kind = OutputChart::Scatter;
    // Long decimal values on both axes test the width of the tick labels.
    scatter.xs = {-123456.789, 98765.4321};
    scatter.ys = {1e-7, 3e-7};
    QTest::newRow("scatter of long numbers") << scatter;
}

// Whatever the texts, the picture keeps its white margin: nothing is cut off at its edges.
void TestDarerurCharts::drawingStaysInsideTheMargin()
{
    QFETCH(OutputChart, chart);
    // Drawn at 96 dpi, the picture has the documented size with no scaling.
    const QImage image = chart.toImage(96);
    constexpr int Ring = 6;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels in the outer 6-pixel ring are checked; the loop skips the inner area.
            if (x >= Ring && x < image.width() - Ring && y >= Ring && y < image.height() - Ring)
                continue;
            // Any pixel in the ring that is not pure white fails the test, and the message gives
            // its position.
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                QFAIL(qPrintable(QStringLiteral("drawn at the edge: (%1, %2)").arg(x).arg(y)));
        }
    }
}

void TestDarerurCharts::malformedGraphIsAnError_data()
{
    QTest::addColumn<QByteArray>("command");
    // A `GRAPH` with only a title asks for no chart.
    QTest::newRow("no chart") << QByteArray("GRAPH /TITLE='x'.");
    // Two chart requests in one `GRAPH` command are rejected.
    QTest::newRow("two charts") << QByteArray("GRAPH /PIE=COUNT BY g /BAR=COUNT BY g.");
    QTest::newRow("unknown variable") << QByteArray("GRAPH /BAR=COUNT BY nope.");
    QTest::newRow("string histogram") << QByteArray("GRAPH /HISTOGRAM=g.");
    // `STACKED` is not an accepted bar option here, unlike `SIMPLE` and `GROUPED` above.
    QTest::newRow("unknown option") << QByteArray("GRAPH /BAR(STACKED)=COUNT BY g.");
    // The second variable must follow `WITH`.
    QTest::newRow("missing WITH") << QByteArray("GRAPH /SCATTERPLOT(BIVAR)=x x.");
}

void TestDarerurCharts::malformedGraphIsAnError()
{
    QFETCH(QByteArray, command);
    TestEnvironment env;
    const OutputDocument doc = run(env, "g,x\na,1\n", command + '\n');
    // Each bad command must give exactly one error and no chart at all.
    QCOMPARE(errors(doc).size(), 1);
    QVERIFY(charts(doc).isEmpty());
}

void TestDarerurCharts::chartFormats()
{
    // An empty format name gives the default `png`, `jpeg file` gives `jpg` and `BMP` gives
    // lower-case `bmp`; an unknown format gives an empty string.
    QCOMPARE(ChartExporter::extensionOf(QString()), QStringLiteral("png"));
    QCOMPARE(ChartExporter::extensionOf(QStringLiteral("jpeg file")), QStringLiteral("jpg"));
    QCOMPARE(ChartExporter::extensionOf(QStringLiteral("BMP")), QStringLiteral("bmp"));
    QCOMPARE(ChartExporter::extensionOf(QStringLiteral("Tagged Image File")), QString());
    // The file name is the base path, `_chart`, the number and the extension.
    QCOMPARE(ChartExporter::fileName(QStringLiteral("/out/weekly"), 3, QStringLiteral("svg")),
             QStringLiteral("/out/weekly_chart3.svg"));
}

QTEST_MAIN(TestDarerurCharts)
#include "tst_darerurcharts.moc"
