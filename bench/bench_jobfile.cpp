// Costs of job files that grow with the job: writing and reading a large job, and writing a
// run copy that carries many large syntax files. Each figure is also printed as a ratio to
// a plain line-by-line copy of the same bytes with QFile, measured in the same run.
#include "DocumentFlows.h"
#include "JobFileReader.h"
#include "JobFileWriter.h"
#include "MacroTable.h"
#include "OpenJobTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
constexpr int jobSyntaxFiles = 1000;
constexpr int jobMacroRows = 2000;
constexpr int runSyntaxFiles = 200;
constexpr qint64 syntaxFileBytes = 500 * 1024;

QTemporaryDir *g_dir = nullptr;
// The open documents the benchmarks read into, and their flows (no windows).
OpenJobTable g_documents;
DocumentFlows g_flows{g_documents};

QString path(const QString &name)
{
    return g_dir->filePath(name);
}

// The job of 1,000 syntax files and 2,000 macro rows, as job 1 of the table.
JobDocument &bigJob()
{
    OpenJobTable &table = g_documents;
    if (table.count() == 0) {
        const int n = table.addEntry(std::make_unique<JobDocument>());
        JobDocument &job = *table.record(n);
        job.owner = QStringLiteral("benchmark");
        job.comments = QStringLiteral("A large job\r\nwith many files and symbols");
        job.outputFolder = QStringLiteral("/srv/output");
        for (int i = 0; i < jobSyntaxFiles; ++i)
            job.syntaxFiles << QStringLiteral("/srv/syntax/step%1/analysis_%1.qsy")
                                   .arg(i, 4, 10, QLatin1Char('0'));
        for (int i = 0; i < jobMacroRows; ++i)
            job.macros << MacroRow{QStringLiteral("@symbol%1").arg(i),
                                   QStringLiteral("Value of symbol number %1").arg(i),
                                   QStringLiteral("default %1").arg(i),
                                   i % 2 ? QStringLiteral("Yes") : QStringLiteral("No")};
    }
    return *table.record(1);
}

void makeSyntaxFiles()
{
    QByteArray content;
    for (int line = 0; content.size() < syntaxFileBytes; ++line)
        content += "FREQUENCIES VARIABLES=var" + QByteArray::number(line) +
                   " region @year /STATISTICS=MEAN STDDEV.\r\n";
    content.truncate(syntaxFileBytes);
    for (int i = 0; i < runSyntaxFiles; ++i) {
        QFile file(path(QStringLiteral("s%1.qsy").arg(i)));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
}

// The plain copy: every line read with QFile::readLine and written with QFile::write into a
// new file (truncating an existing file would make the file system flush it on close).
void plainCopy(const QStringList &sources, const QString &target)
{
    QFile::remove(target);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return;
    char line[64 * 1024];
    for (const QString &source : sources) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        for (;;) {
            const qint64 got = in.readLine(line, sizeof line);
            if (got <= 0)
                break;
            out.write(line, got);
        }
    }
}

void BM_BaselineJobCopy(benchmark::State &state)
{
    const QString source = path(QStringLiteral("job_read.qpj"));
    for (auto _ : state)
        plainCopy({source}, path(QStringLiteral("job_copy.qpj")));
}

void BM_WriteJob(benchmark::State &state)
{
    JobDocument &job = bigJob();
    const QString target = path(QStringLiteral("job_written.qpj"));
    for (auto _ : state)
        benchmark::DoNotOptimize(JobFileWriter::write(target, job, job.macros, {}, false, false));
}

void BM_ReadJob(benchmark::State &state)
{
    const QString source = path(QStringLiteral("job_read.qpj"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_flows.openJobFile(source, QString(), source));
        state.PauseTiming(); // the reader adds an entry each time
        state.ResumeTiming();
    }
}

void BM_BaselineRunCopy(benchmark::State &state)
{
    QStringList sources;
    for (int i = 0; i < runSyntaxFiles; ++i)
        sources << path(QStringLiteral("s%1.qsy").arg(i));
    for (auto _ : state)
        plainCopy(sources, path(QStringLiteral("run_plain.qpj")));
}

void BM_WriteRunCopy(benchmark::State &state)
{
    OpenJobTable &table = g_documents;
    const int n = table.addEntry(std::make_unique<JobDocument>());
    JobDocument &job = *table.record(n);
    for (int i = 0; i < runSyntaxFiles; ++i)
        job.syntaxFiles << path(QStringLiteral("s%1.qsy").arg(i));
    const QString target = path(QStringLiteral("qorvprod.qpj"));
    for (auto _ : state)
        benchmark::DoNotOptimize(JobFileWriter::write(target, job, job.macros, {}, true, true));
}

// Keeps the mean real and CPU time per iteration of every benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::pair<double, double>> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = {run.real_accumulated_time / double(run.iterations),
                                                 run.cpu_accumulated_time / double(run.iterations)};
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

BENCHMARK(BM_BaselineJobCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRunCopy)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_WriteRunCopy)->Unit(benchmark::kMillisecond)->Iterations(8);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    // A settings store of its own, so the reader's look-ups never touch the user's.
    qputenv("QORV_REGISTRY", QFile::encodeName(path(QStringLiteral("registry.reg"))));

    // The job file read and copied is the one the writer makes of the big job.
    JobDocument &job = bigJob();
    JobFileWriter::write(path(QStringLiteral("job_read.qpj")), job, job.macros, {}, true, false);
    makeSyntaxFiles();

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto line = [&reporter](const char *what, const char *name, const char *baseline) {
        const auto value = reporter.seconds.find(name);
        const auto base = reporter.seconds.find(baseline);
        if (value == reporter.seconds.end() || base == reporter.seconds.end())
            return;
        std::printf("  %-44s %5.2f      %5.2f\n", what, value->second.first / base->second.first,
                    value->second.second / base->second.second);
    };
    std::printf("\nRatio to the plain line-by-line QFile copy of the same bytes:\n");
    std::printf("  %-44s %5s      %5s\n", "", "real", "CPU");
    line("write job (1,000 files, 2,000 macro rows)", "BM_WriteJob", "BM_BaselineJobCopy");
    line("read job", "BM_ReadJob", "BM_BaselineJobCopy");
    line("run copy (200 syntax files of 500 KB)", "BM_WriteRunCopy/iterations:8",
         "BM_BaselineRunCopy/iterations:8");
    return 0;
}
