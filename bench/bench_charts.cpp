// 100 bar charts of 20 categories drawn to PNG and to SVG, against the floor of writing images
// of the same size with the same number of bars and labels straight through QImage and
// QSvgGenerator, with no chart logic. Then a document the size of the example job's output
// exported to each of the five file types, against the floor of writing the same cells with
// libxlsxwriter alone.
#include "ChartExporter.h"
#include "DocumentExporter.h"
#include "OutputChart.h"
#include "OutputDocument.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

// Each iteration of a chart benchmark draws this many charts.
constexpr int Charts = 100;
constexpr int Categories = 20;

// Values are (k*37 + n*11) % 100 + 1, so they stay in 1..100. For n = 1 and k = 2, that is 85 %
// 100 + 1 = 86.
OutputChart barChart(int n)
{
    OutputChart chart;
    chart.title = QStringLiteral("Chart %1").arg(n);
    chart.xTitle = QStringLiteral("Category");
    chart.yTitle = QStringLiteral("Frequency");
    OutputChart::Series series{QStringLiteral("Frequency"), {}};
    for (int k = 0; k < Categories; ++k) {
        chart.categories.append(QStringLiteral("Value %1").arg(k));
        series.values.append((k * 37 + n * 11) % 100 + 1);
    }
    chart.series.append(series);
    return chart;
}

// The same marks without layout: title, bars and one label each at fixed places.
void drawFloor(QPainter *p, int n)
{
    // The bar height h works out to three times barChart's value for the same n and k (3..300 px).
    // Bars are 22 px wide and spaced every 28 px from x = 60, so the last bar ends at 614; labels
    // sit below the baseline at 420.
    p->setRenderHint(QPainter::Antialiasing);
    // A Format_RGB32 QImage starts with undefined pixels, so it is filled with white before
    // anything is drawn.
    p->fillRect(QRect(0, 0, OutputChart::Width, OutputChart::Height), Qt::white);
    p->drawText(QRect(0, 10, OutputChart::Width, 20), Qt::AlignHCenter,
                QStringLiteral("Chart %1").arg(n));
    for (int k = 0; k < Categories; ++k) {
        const int h = (k * 37 + n * 11) % 100 * 3 + 3;
        // Each bar's bottom edge is at y = 420, so a taller bar starts higher up.
        p->fillRect(QRect(60 + k * 28, 420 - h, 22, h), QColor(0x00, 0x72, 0xB2));
        p->drawText(QRect(60 + k * 28, 425, 28, 14), Qt::AlignHCenter,
                    QStringLiteral("V%1").arg(k));
    }
}

void chartsToPng(benchmark::State &state)
{
    for (auto _ : state) {
        // barChart is called inside the timed loop, so building the chart model is counted along
        // with encoding it.
        for (int n = 0; n < Charts; ++n) {
            QString error;
            // DoNotOptimize keeps the encoded result from being discarded.
            benchmark::DoNotOptimize(
                ChartExporter::encode(barChart(n), QStringLiteral("png"), 96, &error));
        }
    }
}
BENCHMARK(chartsToPng)->Unit(benchmark::kMillisecond);

void floorPng(benchmark::State &state)
{
    for (auto _ : state) {
        for (int n = 0; n < Charts; ++n) {
            // A fresh image is made for each chart, as the chart path produces one image per
            // chart.
            QImage image(OutputChart::Width, OutputChart::Height, QImage::Format_RGB32);
            {
                // The painter lives in its own scope, so painting has ended before the image is
                // encoded.
                QPainter p(&image);
                drawFloor(&p, n);
            }
            // The PNG is encoded into memory, which keeps disk time out of the comparison.
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(image);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(floorPng)->Unit(benchmark::kMillisecond);

void chartsToSvg(benchmark::State &state)
{
    for (auto _ : state) {
        for (int n = 0; n < Charts; ++n) {
            QString error;
            benchmark::DoNotOptimize(
                ChartExporter::encode(barChart(n), QStringLiteral("svg"), 96, &error));
        }
    }
}
BENCHMARK(chartsToSvg)->Unit(benchmark::kMillisecond);

void floorSvg(benchmark::State &state)
{
    for (auto _ : state) {
        for (int n = 0; n < Charts; ++n) {
            // The SVG is also written into memory rather than to a file.
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(QSize(OutputChart::Width, OutputChart::Height));
            // The size and view box match the chart's, so both paths produce images of the same
            // dimensions.
            svg.setViewBox(QRect(0, 0, OutputChart::Width, OutputChart::Height));
            {
                // When the painter is destroyed, painting ends and the generator finishes its
                // output to the buffer, so buffer.data() is read only after this scope.
                QPainter p(&svg);
                drawFloor(&p, n);
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(floorSvg)->Unit(benchmark::kMillisecond);

// The example job's output: its log, titles and texts, and tables of the same shapes (rows,
// columns, row header columns, header groups) as its FREQUENCIES, DESCRIPTIVES, CROSSTABS and
// MEANS give.
OutputDocument exampleSizedDocument()
{
    struct Shape
    {
        // The fields are the data rows, the value columns, the row header columns per row, and a
        // flag that is only tested for being above zero.
        int rows, columns, headerColumns, groups;
    };
    // Eight tables; two of them (groups 2 and 1) get column groups.
    const Shape shapes[] = {{2, 2, 2, 0}, {6, 4, 2, 0}, {5, 4, 2, 0}, {4, 5, 1, 0},
                            {6, 5, 1, 2}, {3, 3, 1, 0}, {5, 3, 1, 1}, {2, 1, 2, 0}};
    OutputDocument doc;
    doc.add(OutputItem::Title, QStringLiteral("Monthly sales"));
    for (int i = 0; i < 12; ++i)
        doc.add(OutputItem::Log, QStringLiteral("COMPUTE margin%1 = revenue - cost.").arg(i));
    doc.add(OutputItem::Text, QStringLiteral("Prepared the data of 2026 for region North"));
    doc.add(OutputItem::Title, QStringLiteral("Sales by product"));
    int n = 0;
    for (const Shape &shape : shapes) {
        OutputTable t;
        t.title = QStringLiteral("Table %1 of the example").arg(++n);
        t.corner = QStringLiteral("Variable");
        t.rowHeaderColumns = shape.headerColumns;
        for (int c = 0; c < shape.columns; ++c)
            t.columns.append(QStringLiteral("Column %1").arg(c + 1));
        // Two groups are added: "Region" spans all value columns but the last, and "Total" spans
        // the last. For example, shape {6, 5, 1, 2} gives spans of 4 and 1.
        if (shape.groups > 0)
            t.columnGroups = {{QStringLiteral("Region"), shape.columns - 1},
                              {QStringLiteral("Total"), 1}};
        for (int r = 0; r < shape.rows; ++r) {
            QStringList headers;
            for (int h = 0; h < shape.headerColumns; ++h)
                headers.append(QStringLiteral("Row %1.%2").arg(r + 1).arg(h + 1));
            QList<TableCell> cells;
            for (int c = 0; c < shape.columns; ++c)
                cells.append(TableCell::number(r * 31.7 + c * 7.3, c % 3, c == 2 ? "%" : ""));
            t.addRow(headers, cells);
        }
        doc.addTable(t);
        // A log item follows each table, as a job's log would.
        doc.add(OutputItem::Log, QStringLiteral("FREQUENCIES VARIABLES=product region."));
    }
    doc.add(OutputItem::Text, QStringLiteral("Tables done for North"));
    return doc;
}

void exportDocument(benchmark::State &state, int type)
{
    // The document is built once, outside the timed loop; each iteration exports it to the same
    // base path.
    const OutputDocument doc = exampleSizedDocument();
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("monthly"));
    for (auto _ : state) {
        QString error;
        if (!DocumentExporter::exportDocument(doc, base, type, false, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}
// The type numbers 0 to 4 are mapped to the names shown in the report.
BENCHMARK_CAPTURE(exportDocument, html, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportDocument, text, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportDocument, xlsx, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportDocument, rtf, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportDocument, pptx, 4)->Unit(benchmark::kMillisecond);

// The same document's texts and cells written with libxlsxwriter alone: a first sheet of
// items, a sheet per table, numbers with their decimals, straight to the file.
void floorXlsx(benchmark::State &state)
{
    const OutputDocument doc = exampleSizedDocument();
    QTemporaryDir dir;
    // The path is turned into file-system bytes for the C library.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("floor.xlsx")));
    for (auto _ : state) {
        lxw_workbook *book = workbook_new(path.constData());
        // One number format per decimal count, indexed by a cell's decimals. This relies on
        // decimals staying in 0..2, which c % 3 guarantees.
        lxw_format *formats[3];
        for (int d = 0; d < 3; ++d) {
            formats[d] = workbook_add_format(book);
            format_set_num_format(formats[d], d == 0 ? "0" : d == 1 ? "0.0" : "0.00");
        }
        // The first sheet gets one row per document item, table items included.
        lxw_worksheet *first = workbook_add_worksheet(book, nullptr);
        int row = 0;
        for (const OutputItem &item : doc.items)
            worksheet_write_string(first, lxw_row_t(row++), 0, item.text.toUtf8().constData(),
                                   nullptr);
        // A second pass over the items adds one sheet per table and skips items with no table.
        for (const OutputItem &item : doc.items) {
            if (!item.table)
                continue;
            const OutputTable &t = *item.table;
            lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
            worksheet_write_string(sheet, 0, 0, t.title.toUtf8().constData(), nullptr);
            // Column headings go in row 1, shifted right past the row header columns; data rows
            // start at row 2.
            for (int c = 0; c < t.columns.size(); ++c)
                worksheet_write_string(sheet, 1, lxw_col_t(t.rowHeaderColumns + c),
                                       t.columns.at(c).toUtf8().constData(), nullptr);
            for (int r = 0; r < t.rows.size(); ++r) {
                const OutputTable::Row &data = t.rows.at(r);
                for (int h = 0; h < data.headers.size(); ++h)
                    worksheet_write_string(sheet, lxw_row_t(r + 2), lxw_col_t(h),
                                           data.headers.at(h).toUtf8().constData(), nullptr);
                for (int c = 0; c < data.cells.size(); ++c)
                    worksheet_write_number(
                        sheet, lxw_row_t(r + 2), lxw_col_t(t.rowHeaderColumns + c),
                        data.cells.at(c).value, formats[data.cells.at(c).decimals]);
            }
        }
        // workbook_close writes the file and frees the workbook; a nonzero result marks the run as
        // failed.
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
}
BENCHMARK(floorXlsx)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless the caller set one, so the charts can be drawn with no
    // display; the QGuiApplication supplies the fonts that QPainter needs for text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
