// Opening the user prompts dialog on a job of 2,000 macro rows and scrolling it to the last
// row, against a plain QTableWidget holding the same 8,000 cells, shown and scrolled the
// same way. Both run on the offscreen platform unless another one is given.
#include "frmSubDialog.h"
#include "MacroTable.h"
#include "PromptTableModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

namespace {
// 2,000 rows of 4 fields each make the 8,000 cells that both benchmarks show.
constexpr int macroRows = 2000;

// The last field alternates, "No" on even rows and "Yes" on odd ones; both benchmarks receive the
// same table.
MacroTable bigTable()
{
    MacroTable table;
    for (int i = 0; i < macroRows; ++i)
        table << MacroRow{QStringLiteral("@symbol%1").arg(i),
                          QStringLiteral("Value of symbol number %1").arg(i),
                          QStringLiteral("default %1").arg(i),
                          i % 2 ? QStringLiteral("Yes") : QStringLiteral("No")};
    return table;
}

void BM_BaselineTableWidget(benchmark::State &state)
{
    const MacroTable table = bigTable();
    for (auto _ : state) {
        // The widget is built inside the loop, so filling 8,000 items is timed, just as building
        // the dialog is.
        QTableWidget widget(macroRows, 4);
        widget.horizontalHeader()->hide();
        widget.verticalHeader()->hide();
        for (int row = 0; row < macroRows; ++row) {
            const MacroRow &macro = table[row];
            const QString texts[] = {macro.symbol, macro.prompt, macro.defaultValue,
                                     macro.quoteFlag};
            for (int column = 0; column < 4; ++column)
                widget.setItem(row, column, new QTableWidgetItem(texts[column]));
        }
        // At 200 px high only a few rows are visible, so scrolling to the maximum brings the last
        // rows into view.
        widget.resize(640, 200);
        widget.show();
        // processEvents lets the show be handled before scrolling; repaint then paints at once,
        // and a second processEvents handles what the scroll queued.
        QCoreApplication::processEvents();
        widget.verticalScrollBar()->setValue(widget.verticalScrollBar()->maximum());
        widget.repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(widget.rowAt(0));
    }
}

void BM_PromptsDialog(benchmark::State &state)
{
    const MacroTable rows = bigTable();
    for (auto _ : state) {
        // A new dialog is built from the rows in each iteration.
        frmSubDialog dialog(rows);
        dialog.show();
        QCoreApplication::processEvents();
        auto *bar = dialog.findChild<QScrollBar *>(QStringLiteral("VScrollGrid"));
        // While the slider is held down, setSliderPosition emits sliderMoved, so the dialog reacts
        // as it would to a drag; it is released right afterwards.
        bar->setSliderDown(true);
        // The position is the total rows minus the visible rows plus one; after it the dialog's
        // topRow() is expected to equal 2000.
        bar->setSliderPosition(dialog.TotalRows() - PromptTableModel::VisibleRows + 1);
        bar->setSliderDown(false);
        dialog.repaint();
        QCoreApplication::processEvents();
        if (dialog.topRow() != macroRows)
            state.SkipWithError("the dialog did not scroll to the last row");
    }
}

// Keeps the mean real and CPU time per iteration of every benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::pair<double, double>> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The mean per iteration is the accumulated time divided by iterations; only plain
        // iteration runs with at least one iteration are kept.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = {run.real_accumulated_time / double(run.iterations),
                                                 run.cpu_accumulated_time / double(run.iterations)};
        // Times are recorded before the base reporter prints the runs.
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

BENCHMARK(BM_BaselineTableWidget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromptsDialog)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The platform is chosen before QApplication is constructed, since the application reads it at
    // that point.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // A settings store of its own, so nothing touches the user's.
    qputenv("QORV_REGISTRY", QFile::encodeName(dir.filePath(QStringLiteral("registry.reg"))));
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The ratio is printed only if both benchmarks recorded a time.
    const auto value = reporter.seconds.find("BM_PromptsDialog");
    const auto base = reporter.seconds.find("BM_BaselineTableWidget");
    if (value != reporter.seconds.end() && base != reporter.seconds.end()) {
        std::printf("\nRatio to a plain QTableWidget of the same 8,000 cells:\n");
        std::printf("  %-44s %5s      %5s\n", "", "real", "CPU");
        std::printf("  %-44s %5.2f      %5.2f\n", "prompts dialog, 2,000 rows, to the last row",
                    value->second.first / base->second.first,
                    value->second.second / base->second.second);
    }
    return 0;
}
