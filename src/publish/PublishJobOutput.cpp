#include "PublishJobOutput.h"

#include "AutomationClient.h"
#include "JobDocument.h"
#include "MessageIds.h"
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

void PublishJobOutput(JobDocument &job, PublishRecord &publish, AutoDocument &viewer)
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
    if (result.isEmpty()) {
        // darerur's reason (server not running, no answer in time, redirect refused) follows
        // the message on the next line.
        if (!called.ok && !called.text.isEmpty())
            MessageReporter::reportText(StringTable::text(MessageId::PublishFailed) +
                                        QStringLiteral("\r\n") + called.text);
        else
            MessageReporter::report(QString(), MessageId::PublishFailed);
        return;
    }
    if (result.size() <= ShownResultLength) {
        MessageReporter::report(result + QStringLiteral("\r\n"), MessageId::PublishFailed);
        return;
    }
    MessageReporter::report(result.left(ShownResultLength) + QStringLiteral("...\r\n"),
                            MessageId::PublishFailedSeeLog);
    // The whole answer always goes to the log, whatever mode the program is in.
    MessageReporter::reportToLog(result, MessageId::PublishDetails);
}
