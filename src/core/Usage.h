#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The answers to "--help" and "--version". They are given before the program starts anything
// else, so they need no display, take no single-instance lock, write no log and leave the
// settings alone.
class Usage
{
public:
    // The program that answers: its command name (for error lines), its help text, and how
    // its version line names it ("%1" stands for the product title; empty: the title alone).
    struct Program
    {
        const char *command;
        QString (*help)();
        QString versionName;
    };
    enum class Request
    {
        None,
        Help,
        Version
    };

    // The first "--help" or "--version" among the arguments (those after the program's path).
    static Request requested(const QStringList &arguments);
    // The product name and the release from qorvprod.inf in the program folder (the build's
    // own version when the file names none), then the copyright line.
    static QString versionText(const Program &program);
    // Prints the answer to standard output when the arguments ask for one and returns the exit
    // status (0, or 1 when the text could not be written); nothing when the program is to go on.
    static std::optional<int> answer(const Program &program, int argc, char *argv[]);
};
