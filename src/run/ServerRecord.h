#pragma once

#include <QString>

// One statistics server: a known server from the settings, the command-line server or the
// local machine (all fields empty).
struct ServerRecord
{
    QString ServerName;
    QString PortNumber;
    QString Description;
    QString Domain;
    QString UserID;
    QString Password;
    // 1 when Password is the stored value read from the settings, 0 when typed or given on
    // the command line; passed to the log-on as its flag.
    qint16 storedPassword = 0;
    bool SSLEnabled = false;

    bool operator==(const ServerRecord &other) const = default;
};
