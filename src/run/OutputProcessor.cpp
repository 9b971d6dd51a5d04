#include "OutputProcessor.h"

#include "JobRecord.h"

namespace {
// Runs one output step: true to go on, false when it failed with E_FAIL (stored in *fatal).
bool step(const CallResult &result, CallResult *fatal)
{
    if (result.isEFail()) {
        *fatal = result;
        return false;
    }
    return true;
}
} // namespace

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
                                    const JobRecord &job, bool visible, AutoDocument *taken)
{
    CallResult fatal;
    const bool viewer = job.intOutputType == 0;
    AutoDocument document;
    if (!step(viewer ? app.GetViewerDocument(&document) : app.GetDraftDocument(&document), &fatal))
        return fatal;
    if (taken)
        *taken = document;
    if (!document.isValid())
        return {};

    if (!step(document.SetVisible(visible), &fatal))
        return fatal;

    if (job.printOutput == 1) {
        // The preparing call's own result is not looked at; only E_FAIL ends the run.
        if (!step(document.PrintPrepare(0), &fatal) || !step(document.Print(), &fatal))
            return fatal;
    }

    const QString folder = job.outputFolder.trimmed();
    const QString base = outputPath(folder, outputName(job.title()));
    if (!step(document.SaveAs(base + (viewer ? QStringLiteral(".qvo") : QStringLiteral(".rtf"))),
              &fatal))
        return fatal;

    if (!step(options.SetChartFormat(job.strImgFileType), &fatal))
        return fatal;

    switch (job.intExportWhat) {
    case 0:
        if (viewer && !step(document.Export(1, base, job.intExpFileType, true), &fatal))
            return fatal;
        break;
    case 1:
        if (!step(document.Export(1, base, job.intExpFileType, false), &fatal))
            return fatal;
        break;
    case 2:
        if (viewer && !step(document.ExportCharts(1, base, job.strImgFileType), &fatal))
            return fatal;
        break;
    default:
        break;
    }
    return {};
}
