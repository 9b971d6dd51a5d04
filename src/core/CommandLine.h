#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct StartOptions;

// Turns the command line into the start-up options.
class CommandLine
{
public:
    // Parses the arguments after the program's path, each one token as the system gave it:
    // no argument is split or joined with another, so blanks, quotes and "|" stay where
    // they are. Reports message 131 for every bad switch; the message reporter follows the
    // mode from the moment its switch is read (to the log once "-s" has been read, as the
    // options already say "--check" or a mode). A "/" argument is a switch only as "/L" or
    // "/L=value", so absolute paths stay file names. Names past the 99th are counted in
    // droppedFileNames, not reported.
    // "--set" values are checked once every switch has been read.
    static void parse(const QStringList &arguments, StartOptions &options);
    static QString RemoveSurroundingQuotes(const QString &strQuoted);
    // Whether the arguments ask for "--check", which is known before anything starts.
    static bool asksForCheck(const QStringList &arguments);
    // How long a run ("-r", "-s" or "-i") with "--wait[=SECONDS]" waits for another copy to
    // end, in milliseconds (-1: as long as it takes); nothing without both, or when the value
    // is bad (parse() reports that). Known before the command line is parsed, as the program
    // takes its single-instance lock first.
    static std::optional<qint64> waitTime(const QStringList &arguments);
    // Whether "-r", "-s" or "-i" is given.
    static bool asksForRun(const QStringList &arguments);
    // Whether the job files go to the editor already running for the user ("--in-running"),
    // which only an editor start (no run switch, no "--check") may ask.
    static bool asksForHandOver(const QStringList &arguments);
    // True for "--check", "-s" and "-i": modes that never open a window, so they must not
    // depend on a display (which may be named but gone).
    static bool needsNoDisplay(const QStringList &arguments);
    // One line of standard input, without its line end: the password of "-p=-".
    static QString readPasswordLine();
    // Overwrites the values of "-p=" in the process's own argument memory once they have
    // been read, so that no other user sees the password in the process list.
    static void hidePasswords(int argc, char *argv[]);
};
