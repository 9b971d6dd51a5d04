#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: the mode, the server values, the job files and the
// "--set" values. The application owns the one filled at start-up and hands the parts on.
struct StartOptions
{
    static constexpr int MaxFileNames = 99;

    bool runMode = false;
    bool silent = false;
    bool hidden = false;
    bool keepOpen = false; // "-o": application kept open

    // Command-line server values ("-x", "-n", "-d", "-u", "-p").
    QString serverName;
    QString portNumber = QStringLiteral("3013");
    QString domain;
    QString userId;
    QString password;
    // 1 the command line, 2 the options with the settings' default server, 3 the options dialog.
    int serverSource = 2;

    QStringList fileNames;
    int droppedFileNames = 0; // names beyond the 99th, which are ignored

    // "--set @name=value": a value that replaces the default of a macro symbol for this run.
    struct MacroValue
    {
        QString symbol;
        QString value;
    };
    QList<MacroValue> macroValues; // in command-line order
    bool badMacroValue = false;    // a "--set" that could not be taken: nothing may run
    bool badWaitValue = false;     // a "--wait=" value that is not a number of seconds
    // "--in-running": the files go to the editor already running, when there is one.
    bool handOver = false;
    // "--check": messages go to standard error only, and nothing runs.
    bool checkOnly = false;
};
