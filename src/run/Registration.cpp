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
    if (isCurrent())
        return true;

    const QString program = registerProgram(programFolder);
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("-register")});
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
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

bool Registration::isCurrent()
{
    SettingsStore &store = SettingsStore::instance();
    const QString key = ClassRegistry::classIdKey(QLatin1String(ClassRegistry::ProgId));
    if (!store.keyExists(SettingsStore::Hive::ClassesRoot, key))
        return false;
    return store.readClassDefault(key).trimmed().compare(QLatin1String(ClassRegistry::ClassId),
                                                         Qt::CaseInsensitive) == 0;
}

QString Registration::registerProgram(const QString &programFolder)
{
    return QDir(programFolder).filePath(QLatin1String(RegisterProgram));
}
