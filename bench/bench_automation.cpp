// A whole automation session against darerur (create, log on, run a syntax file of 50,000
// commands with macros, save, export to HTML and text, quit), against the same work done by
// darerur's engine in this process. The ratio is the cost of the child process and protocol.
#include "AutomationClient.h"
#include "ClassRegistry.h"
#include "DocumentExporter.h"
#include "Registration.h"
#include "ServerConnection.h"
#include "StatsApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Fifty thousand commands; the switch on i % 5 below cycles through five command kinds, so each
// kind appears 10,000 times.
constexpr int Commands = 50000;

// Memory-backed when possible: the files are written the same way in both cases, and the
// disk's flush times would only add noise to the ratio.
QString tempTemplate()
{
    // /dev/shm is used only when it is both a directory and writable; otherwise the system
    // temporary folder is used.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    // QTemporaryDir replaces the trailing XXXXXX with random characters, so each run gets a folder
    // of its own.
    return base + QStringLiteral("/bench_automation-XXXXXX");
}

// Built once through fixture() and shared by both benchmarks; each of them skips with an error
// when ready is false.
struct Fixture
{
    // Declared first, so it exists before the constructor body uses it for the registry file and
    // the syntax file.
    QTemporaryDir dir{tempTemplate()};
    QString syntax;
    bool ready = false;

    Fixture()
    {
        // The variable is set before Registration::check runs, so that check sees a registry file
        // inside the temporary folder.
        qputenv("QORV_REGISTRY", dir.filePath(QStringLiteral("registry.reg")).toUtf8());
        // An explicit QORV_PROGRAM_DIR wins; otherwise the path is taken from the running
        // executable, e.g. /build/bench/bench_automation gives /build/bench/../bin.
        QString programDir = qEnvironmentVariable("QORV_PROGRAM_DIR");
        if (programDir.isEmpty())
            programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                         QStringLiteral("/../bin");
        QString error;
        // On failure the error is printed and the constructor returns early, leaving ready false
        // and syntax empty.
        if (!Registration::check(programDir, &error)) {
            std::fprintf(stderr, "cannot register darerur: %s\n", qPrintable(error));
            return;
        }
        QByteArray text;
        // Ten macros, @m0 to @m9, where @mN expands to varN; every line ends in CRLF.
        for (int m = 0; m < 10; ++m)
            text += "DEFINE @m" + QByteArray::number(m) + " ()\r\n  var" + QByteArray::number(m) +
                    ".\r\n  !END DEFINE.\r\n\r\n";
        text += "DEFINE @label ()\r\n  \"Quarterly figures\".\r\n  !END DEFINE.\r\n\r\n";
        for (int i = 0; i < Commands; ++i) {
            const QByteArray n = QByteArray::number(i);
            // The remainder picks the command, e.g. i = 10 gives "COMPUTE x10 = @m0 * 2.", and i =
            // 12 gives "TITLE @label.".
            switch (i % 5) {
            case 0:
                text += "COMPUTE x" + n + " = @m" + QByteArray::number(i % 10) + " * 2.\r\n";
                break;
            case 1:
                text += "FREQUENCIES VARIABLES=@m1 @m2 x" + n + "\r\n  /FORMAT=NOTABLE.\r\n";
                break;
            case 2:
                text += "TITLE @label.\r\n";
                break;
            case 3:
                text += "ECHO 'row " + n + " of @m3'.\r\n";
                break;
            default:
                text += "SELECT IF (@m4 > " + n + ").\r\n";
            }
        }
        syntax = dir.filePath(QStringLiteral("big.qsy"));
        QFile file(syntax);
        // A short write counts as failure as well as a failed open, so ready means the whole text
        // is on disk.
        ready = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
};

// The function-local static is built on the first call, which happens inside the first benchmark
// to run, after benchmark::Initialize.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_InProcess(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no fixture");
        return;
    }
    const QString base = f.dir.filePath(QStringLiteral("inprocess"));
    for (auto _ : state) {
        // A new application is built in each iteration, so its construction is part of the
        // measured time.
        StatsApplication app;
        QString error;
        // Each step is chained with &&, so after the first failure the remaining steps are skipped
        // and the iteration is marked with an error.
        bool ok = app.logOn(QString(), QString(), 0, &error);
        ok = ok && app.runSyntax(f.syntax, false, true).ok;
        ok = ok && app.saveAs(StatsApplication::Viewer, base + QStringLiteral(".qvo"), &error);
        // Types 0 and 1 are the ones bench_charts names html and text.
        ok = ok && DocumentExporter::exportDocument(app.viewer, base, 0, true, nullptr, &error);
        ok = ok && DocumentExporter::exportDocument(app.viewer, base, 1, true, nullptr, &error);
        if (!ok)
            state.SkipWithError("in-process run failed");
    }
}

void BM_AutomationSession(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no fixture");
        return;
    }
    const QString base = f.dir.filePath(QStringLiteral("session"));
    for (auto _ : state) {
        std::unique_ptr<AutoApplication> app;
        bool ok = AutoApplication::create(QLatin1String(ClassRegistry::ProgId), &app).ok;
        bool loggedOn = false;
        // Both conditions must hold: the call must succeed and loggedOn must come back true.
        ok =
            ok && ServerConnection::connectAndLogOn(*app, ServerRecord(), &loggedOn).ok && loggedOn;
        AutoDocument viewer;
        ok = ok && app->RunSyntax(f.syntax, false, true, 0, true).ok;
        ok = ok && app->GetViewerDocument(&viewer).ok;
        ok = ok && viewer.SaveAs(base + QStringLiteral(".qvo")).ok;
        ok = ok && viewer.Export(1, base, 0, true).ok && viewer.Export(1, base, 1, true).ok;
        // Quit is inside the timed loop, so shutting down the session is counted as well.
        ok = ok && app->Quit().ok;
        if (!ok)
            state.SkipWithError("automation session failed");
    }
}

// Each repetition runs 3 iterations, and 5 repetitions give the median. Real time is measured
// because work done in the child process does not show up in this process's CPU time.
BENCHMARK(BM_InProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_AutomationSession)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->UseRealTime();

// Keeps the median real time of each benchmark to print the ratio at the end: the machine
// may be busy with other work, and the median is the least disturbed by it.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The base reporter prints first, so the console output is unchanged.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Only error-free median aggregates are kept. A failed benchmark leaves no entry, and
            // then no ratio is printed.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto in = reporter.times.find("BM_InProcess");
    const auto session = reporter.times.find("BM_AutomationSession");
    // The ratio is printed only when both medians are present and the divisor is positive. For
    // example, 1200 ms against 1000 ms prints 1.200 and 20.0%.
    if (in != reporter.times.end() && session != reporter.times.end() && in->second > 0) {
        std::printf("automation session / in-process: %.3f (process and protocol add %.1f%%)\n",
                    session->second / in->second, (session->second / in->second - 1) * 100);
    }
    benchmark::Shutdown();
    return 0;
}
