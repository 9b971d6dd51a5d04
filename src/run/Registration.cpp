/*
 * Makes sure the statistics application is registered before a run. A matching registered class
 * identifier ends the check at once; otherwise the registering program is run, and its outcome
 * becomes the result and the error text.
 */
#include "Registration.h"

#include "ClassRegistry.h"
#include "Platform.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

bool Registration::check(QString *error)
{
    return check(Platform::programFolder(), error);
}

bool Registration::check(const QString &programFolder, QString *error)
{
    const QString registered =
        SettingsStore::instance()
            .readClassDefault(ClassRegistry::classIdKey(QLatin1String(ClassRegistry::ProgId)))
            .trimmed();
    if (registered.compare(QLatin1String(ClassRegistry::ClassId), Qt::CaseInsensitive) == 0)
        return true;

    const QString program = QDir(programFolder).filePath(QLatin1String(RegisterProgram));
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("-register")});
    // The registering program's output appears in this program's own output, and its input is the
    // null device, so it cannot wait for typed input.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Fills in the reason only when the caller asked for one.
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!process.waitForStarted(-1))
        return fail(QStringLiteral("cannot start ") + program + QStringLiteral(": ") +
                    process.errorString());
    if (!process.waitForFinished(-1))
        return fail(program + QStringLiteral(": ") + process.errorString());
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(program + QStringLiteral(" crashed"));
    if (process.exitCode() != 0)
        return fail(program + QStringLiteral(" -register failed with exit status ") +
                    QString::number(process.exitCode()));
    return true;
}
