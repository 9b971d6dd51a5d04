#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// Turns the command line into the program-wide start-up state.
class CommandLine
{
public:
    // Parses the text after the program's path into the state; reports message 131 for
    // every bad switch (to the log once "-s" has been read, which holds when the state is
    // AppState::instance(), the one the reporter reads). A "/" token is a switch only as
    // "/L" or "/L=value", so absolute paths stay file names. Names past the 99th are
    // counted in droppedFileNames, not reported.
    static void parse(const QString &commandLine, AppState &state);
    // Takes the next token off the front of rest (already trimmed) and shortens rest.
    static QString nextToken(QString &rest);
    static QString RemoveSurroundingQuotes(const QString &strQuoted);
    // Rebuilds one command-line text from the arguments the shell split: an argument with
    // a blank or "|" is quoted so that it stays one token.
    static QString joinArguments(const QStringList &arguments);
};
