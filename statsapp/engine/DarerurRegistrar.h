#pragma once

#include <QString>
#include <QStringList>

// Writes darerur's registration: the class registry keys that map the ProgID to darerur's
// command line, and the chart image formats under "Darerur\Export Options".
class DarerurRegistrar
{
public:
    static bool registerApplication(const QString &programPath, QString *error);
    // Descriptions and extensions of the chart image formats, and the default's description.
    static QList<std::pair<QString, QString>> chartFormats();
    static QString defaultChartFormat();
};
