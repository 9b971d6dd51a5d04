// 100 bar charts of 20 categories drawn to PNG and to SVG, against the floor of writing images
// of the same size with the same number of bars and labels straight through QImage and
// QSvgGenerator, with no chart logic.
#include "ChartExporter.h"
#include "OutputChart.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include <benchmark/benchmark.h>

namespace {

constexpr int Charts = 100;
constexpr int Categories = 20;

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
    p->setRenderHint(QPainter::Antialiasing);
    p->fillRect(QRect(0, 0, OutputChart::Width, OutputChart::Height), Qt::white);
    p->drawText(QRect(0, 10, OutputChart::Width, 20), Qt::AlignHCenter,
                QStringLiteral("Chart %1").arg(n));
    for (int k = 0; k < Categories; ++k) {
        const int h = (k * 37 + n * 11) % 100 * 3 + 3;
        p->fillRect(QRect(60 + k * 28, 420 - h, 22, h), QColor(0x00, 0x72, 0xB2));
        p->drawText(QRect(60 + k * 28, 425, 28, 14), Qt::AlignHCenter,
                    QStringLiteral("V%1").arg(k));
    }
}

void chartsToPng(benchmark::State &state)
{
    for (auto _ : state) {
        for (int n = 0; n < Charts; ++n) {
            QString error;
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
            QImage image(OutputChart::Width, OutputChart::Height, QImage::Format_RGB32);
            {
                QPainter p(&image);
                drawFloor(&p, n);
            }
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
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(QSize(OutputChart::Width, OutputChart::Height));
            svg.setViewBox(QRect(0, 0, OutputChart::Width, OutputChart::Height));
            {
                QPainter p(&svg);
                drawFloor(&p, n);
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(floorSvg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
