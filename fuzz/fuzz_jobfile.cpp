// Job file reader: any bytes are read as a job file, written back and read again.
#include "DocumentFlows.h"
#include "FuzzSupport.h"
#include "JobFileReader.h"
#include "JobFileWriter.h"
#include "OpenJobTable.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QTemporaryDir &dir = FuzzSupport::world();
    // The input always goes to this one name in the folder; Truncate drops whatever an earlier
    // input left there.
    const QString path = dir.filePath(QStringLiteral("input.qpj"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    OpenJobTable table;
    DocumentFlows flows(table);
    // A positive job number means the file was read. Its record and macros are then written to a
    // second file, and that file is read again, so the writer's output is fed back through the
    // reader.
    const int job = flows.openJobFile(path, QString(), QStringLiteral("/fuzz/job.qpj"));
    if (job > 0) {
        const QString again = dir.filePath(QStringLiteral("again.qpj"));
        if (JobFileWriter::write(again, *table.record(job), table.record(job)->macros, {}, false,
                                 false))
            flows.openJobFile(again, QString(), QStringLiteral("/fuzz/again.qpj"));
    }
    return 0;
}
