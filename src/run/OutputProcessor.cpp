/*
 * Carries a finished run's output through fixed steps: take the viewer or draft document, show it,
 * print it if asked, save it, set the chart format and export it. Each application call's result
 * passes through the Steps functor, which stops the sequence only on E_FAIL and turns any other
 * failure into a line for the caller's skipped list. outputName and outputPath give the file base
 * that the clash check also uses.
 */
#include "OutputProcessor.h"

#include "ChartFormats.h"
#include "JobDocument.h"

namespace {
// The outcome of the output steps: E_FAIL ends them, any other failure is noted and skipped.
struct Steps
{
    QStringList *skipped;
    CallResult fatal;

    // Returns false only for E_FAIL, keeping it as fatal; any other failure is recorded as a line
    // such as "Printing the output failed (error 0x0000001f)." when a list was given, and the
    // steps go on.
    bool operator()(const CallResult &result, const QString &what)
    {
        if (result.isEFail()) {
            fatal = result;
            return false;
        }
        if (!result.ok && skipped)
            skipped->append(
                QStringLiteral("%1 failed (error 0x%2%3).")
                    .arg(what)
                    .arg(result.code, 8, 16, QLatin1Char('0'))
                    .arg(result.text.isEmpty() ? QString() : QStringLiteral(": ") + result.text));
        return true;
    }
};
} // namespace

// Cuts at the last slash of either kind, then drops the last four characters only when the first
// of them is a dot: C:\jobs\week.qpj gives "week", while "notes" stays whole.
QString OutputProcessor::outputName(const QString &caption)
{
    const int slash =
        qMax(caption.lastIndexOf(QLatin1Char('/')), caption.lastIndexOf(QLatin1Char('\\')));
    QString name = slash >= 0 ? caption.mid(slash + 1) : caption;
    if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        name.chop(4);
    return name;
}

QString OutputProcessor::outputPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

CallResult OutputProcessor::process(AutoApplication &app, AutoOptions &options,
                                    const JobDocument &job, bool visible, AutoDocument *taken,
                                    QStringList *skipped)
{
    Steps step{skipped, {}};
    // A reference to the functor's field, so each return of fatal hands back the E_FAIL the
    // failing step stored.
    const CallResult &fatal = step.fatal;
    const bool viewer = job.intOutputType == 0;
    AutoDocument document;
    if (!step(viewer ? app.GetViewerDocument(&document) : app.GetDraftDocument(&document),
              QStringLiteral("Taking the output document")))
        return fatal;
    // Handed over before the validity check, so the caller also receives an invalid document; an
    // invalid one ends the steps with success.
    if (taken)
        *taken = document;
    if (!document.isValid())
        return {};

    if (!step(document.SetVisible(visible), QStringLiteral("Showing the output document")))
        return fatal;

    if (job.printOutput == 1) {
        // The preparing call's own result is not looked at; only E_FAIL ends the run.
        if (!step(document.PrintPrepare(0), QStringLiteral("Preparing to print the output")) ||
            !step(document.Print(), QStringLiteral("Printing the output")))
            return fatal;
    }

    const QString folder = job.outputFolder.trimmed();
    const QString base = outputPath(folder, outputName(job.title()));
    const QString saved = base + (viewer ? QStringLiteral(".qvo") : QStringLiteral(".rtf"));
    const QString exporting = QStringLiteral("Exporting the output to %1").arg(base);
    if (!step(document.SaveAs(saved), QStringLiteral("Saving the output as %1").arg(saved)))
        return fatal;

    // The job was read before the run registered the application: its format is checked
    // against the registered ones now.
    const QString chartFormat = ChartFormats::resolved(job.strImgFileType);
    if (!step(options.SetChartFormat(chartFormat), QStringLiteral("Setting the chart format")))
        return fatal;

    // Values 0 and 2 export only from the viewer document, 1 exports from either type, and other
    // values export nothing.
    switch (job.intExportWhat) {
    case 0:
        if (viewer && !step(document.Export(1, base, job.intExpFileType, true), exporting))
            return fatal;
        break;
    case 1:
        if (!step(document.Export(1, base, job.intExpFileType, false), exporting))
            return fatal;
        break;
    case 2:
        if (viewer && !step(document.ExportCharts(1, base, chartFormat), exporting))
            return fatal;
        break;
    default:
        break;
    }
    return {};
}
