#pragma once

#include <QString>

// The operating-system facts the rest of the program asks for, in one place.
class Platform
{
public:
    // The folder that holds the program, qorvprod.inf and the help file.
    static QString programFolder();
    // The temporary folder, always ending in "/" (honours TMPDIR).
    static QString tempFolder();
    // The login name of the effective user.
    static QString logonName();
    // 1028, 1041, 1042, 2052 for the four East Asian locales, else 1033.
    static int localeId();
    // The current date and time in the system locale's short formats.
    static QString shortDate();
    static QString shortTime();
    // The activity log's time stamp: ISO 8601 local time with the UTC offset.
    static QString logTimeStamp();
    // The first known text editor found on PATH, or empty.
    static QString defaultSyntaxEditor();
    // True when a display server can be reached (DISPLAY, WAYLAND_DISPLAY or an explicit
    // QT_QPA_PLATFORM other than offscreen/minimal).
    static bool hasDisplay();
    // Selects the offscreen platform when there is no display and quiets the warnings a
    // missing XDG_RUNTIME_DIR would cause. Call before the application object is made.
    static void prepareEnvironment();
};
