#pragma once

#include <QString>

// The statistics application's registration in the class registry.
class Registration
{
public:
    // The class identifier this program is built for, and the ProgID that maps to it.
    static constexpr const char *ClassId = "{5E0C7A43-9B2D-4F61-8A3E-27D4C61B0F95}";
    static constexpr const char *ProgId = "Qorv.CS_Application";
    static constexpr const char *RegisterProgram = "darerur";

    // Compares the registered class identifier with ClassId; when they differ, runs
    // "<program folder>/darerur -register" and waits for it without a time limit.
    // False (with the reason) when the program could not be started, crashed or failed.
    static bool check(QString *error);
    static bool check(const QString &programFolder, QString *error);

    // Whether the registered class identifier is ClassId; reads without creating keys.
    static bool isCurrent();
    // The program that registers the statistics application anew.
    static QString registerProgram(const QString &programFolder);
};
