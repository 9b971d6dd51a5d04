#include "PublishJobOutput.h"

#include "AppState.h"
#include "AutomationClient.h"
#include "JobRecord.h"
#include "MessageReporter.h"
#include "PublishRecord.h"
#include "StringTable.h"

namespace {
constexpr int ShownResultLength = 256;

// Objects code 1..4 to the document's publish selector 0..3.
int selectorFor(int objectsCode)
{
    return objectsCode - 1;
}
} // namespace

void PublishJobOutput(JobRecord &job, PublishRecord &publish, AutoDocument &viewer)
{
    if (job.intOutputType != 0 || publish.objectsCode == 6)
        return;

    QString result;
    const CallResult called = viewer.Publish(
        selectorFor(publish.objectsCode), publish.tableMode.trimmed().toInt(), publish.allLayers,
        publish.configGuid, publish.userId, publish.authentication, 1, &result);
    if (!called.ok)
        result.clear();
    if (result.contains(QLatin1String("200")) ||
        result.contains(QLatin1String("successful publish")))
        return;

    // A failed publication is reported in every mode: in a silent run it goes to the log,
    // so an unattended run never hides it.
    AppState &state = AppState::instance();
    if (result.isEmpty()) {
        // darerur's reason (server not running, no answer in time, redirect refused) follows
        // the message on the next line.
        if (!called.ok && !called.text.isEmpty())
            MessageReporter::reportText(StringTable::text(316) + QStringLiteral("\r\n") +
                                        called.text);
        else
            MessageReporter::report(QString(), 316);
        return;
    }
    if (result.size() <= ShownResultLength) {
        MessageReporter::report(result + QStringLiteral("\r\n"), 316);
        return;
    }
    MessageReporter::report(result.left(ShownResultLength) + QStringLiteral("...\r\n"), 317);
    // The whole answer always goes to the log, whatever mode the program is in.
    const bool wasSilent = state.silent;
    state.silent = true;
    MessageReporter::report(result, 318);
    state.silent = wasSilent;
}
