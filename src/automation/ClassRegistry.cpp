/*
 * Builds registry paths with backslash separators; for example, classIdKey("Qorv.CS_Application")
 * gives "Qorv.CS_Application\CLSID".
 */
#include "ClassRegistry.h"

QString ClassRegistry::classIdKey(const QString &progId)
{
    return progId + QStringLiteral("\\CLSID");
}

QString ClassRegistry::localServerKey(const QString &classId)
{
    return QStringLiteral("CLSID\\") + classId + QStringLiteral("\\LocalServer32");
}

QString ClassRegistry::progIdKey(const QString &classId)
{
    return QStringLiteral("CLSID\\") + classId + QStringLiteral("\\ProgID");
}
