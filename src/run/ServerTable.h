#pragma once

#include "ServerRecord.h"

#include <QList>

struct StartOptions;

// The known servers from "ServerLogin", the selected and the default one.
class ServerTable
{
public:
    static ServerTable &instance();

    // Reads "ServerLogin" from the settings store (at start-up, before the command line).
    void load();

    QList<ServerRecord> servers; // entry n of the table is servers[n - 1]
    int selectedIndex = 0;       // 0 local, n entry n, -1 none (local)
    int defaultIndex = -1;
    ServerRecord local;

    // Where the server of a run comes from: 1 the command line, 2 the options with the
    // settings' default server, 3 the options dialog.
    int serverSource = 2;
    ServerRecord commandLine; // the command line's server values

    // Takes the command line's server values and source.
    void takeCommandLine(const StartOptions &options);
    // The server a run connects to: the command line's when the server source is 1,
    // otherwise the selected entry, or the local machine.
    ServerRecord chooseForRun() const;
    // The command-line server record built from the start-up options.
    static ServerRecord commandLineRecord(const StartOptions &options);
};
