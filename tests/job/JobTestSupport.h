#pragma once

#include "MacroTable.h"
#include "OpenJobTable.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Helpers shared by the job tests: fixtures under data/, a readable dump of a job, and the
// chart formats the statistics application would have registered.
namespace JobTest {

inline QString dataPath(const QString &name)
{
    return qEnvironmentVariable("QORV_TEST_SOURCE_DIR") + QStringLiteral("/job/data/") + name;
}

// A fixture's bytes with "@DIR@" standing for the test's current directory.
inline QByteArray fixture(const QString &name)
{
    QFile file(dataPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    bytes.replace("@DIR@", QDir::currentPath().toUtf8());
    return bytes;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Every value of a job that a file carries, one per line; line breaks shown as \r and \n.
inline QString dump(int jobNumber)
{
    OpenJobTable &table = TestEnvironment::current().documents();
    const JobDocument &job = *table.record(jobNumber);
    const PublishRecord &pub = table.record(jobNumber)->publish;
    QStringList lines;
    lines << QStringLiteral("owner: ") + job.owner;
    for (const QString &file : job.syntaxFiles)
        lines << QStringLiteral("syntax: ") + file;
    lines << QStringLiteral("input: ") + job.strSyntaxInput
          << QStringLiteral("error: ") + job.strSyntaxError;
    QString comments = job.comments;
    comments.replace(QLatin1String("\r"), QLatin1String("\\r"))
        .replace(QLatin1String("\n"), QLatin1String("\\n"));
    lines << QStringLiteral("comments: ") + comments
          << QStringLiteral("folder: ") + job.outputFolder
          << QStringLiteral("chart: ") + job.strImgFileType
          << QStringLiteral("fileType: %1").arg(job.intExpFileType)
          << QStringLiteral("exportWhat: %1").arg(job.intExportWhat)
          << QStringLiteral("outputType: %1").arg(job.intOutputType)
          << QStringLiteral("print: %1").arg(job.printOutput);
    for (const MacroRow &row : job.macros)
        lines << QStringLiteral("macro: %1|%2|%3|%4")
                     .arg(row.symbol, row.prompt, row.defaultValue, row.quoteFlag);
    lines << QStringLiteral("publish: guid=%1|objects=%2|table=%3|user=%4|auth=%5")
                 .arg(pub.configGuid)
                 .arg(pub.objectsCode)
                 .arg(pub.tableMode, pub.userId, pub.authentication);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Two formats; "ChartFormat" 0 makes the first in enumeration order the default.
inline void registerChartFormats()
{
    SettingsStore &store = SettingsStore::instance();
    store.writeValue(QStringLiteral("Darerur\\Export Options\\Windows Metafile"),
                     QStringLiteral("Extension"), QStringLiteral("wmf"));
    store.writeValue(QStringLiteral("Darerur\\Export Options\\Portable Network Graphics"),
                     QStringLiteral("Extension"), QStringLiteral("png"));
    store.writeValue(QStringLiteral("Darerur\\Export Options"), QStringLiteral("ChartFormat"),
                     QStringLiteral("0"));
}

} // namespace JobTest
