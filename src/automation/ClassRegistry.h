#pragma once

#include <QString>

// Names in the class registry through which a client finds the statistics application: the
// ProgID maps to a class identifier, and the class identifier to the server's command line.
class ClassRegistry
{
public:
    // The class identifier this program is built for, and the ProgID that maps to it.
    static constexpr const char *ClassId = "{5E0C7A43-9B2D-4F61-8A3E-27D4C61B0F95}";
    static constexpr const char *ProgId = "Qorv.CS_Application";
    // The switch a server is started with for an automation session.
    static constexpr const char *AutomationSwitch = "-Automation";

    // "<progId>\CLSID": its default value is the class identifier.
    static QString classIdKey(const QString &progId);
    // "CLSID\<classId>\LocalServer32": its default value is the server's command line.
    static QString localServerKey(const QString &classId);
    // "CLSID\<classId>\ProgID": its default value names the ProgID back.
    static QString progIdKey(const QString &classId);
};
