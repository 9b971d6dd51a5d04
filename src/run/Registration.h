#pragma once

#include <QString>

// The statistics application's registration in the class registry.
class Registration
{
public:
    static constexpr const char *RegisterProgram = "darerur";

    // Compares the registered class identifier with ClassRegistry::ClassId; when they differ, runs
    // "<program folder>/darerur -register" and waits for it without a time limit.
    // False (with the reason) when the program could not be started, crashed or failed.
    static bool check(QString *error);
    static bool check(const QString &programFolder, QString *error);
};
