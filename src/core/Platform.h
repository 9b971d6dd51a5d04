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
    // The program's own folder below the temporary folder, ending in "/": made on first use
    // with a unique name ("qorvprod-" + process id + "-" + random) and mode 0700, so no other
    // user can plant files or links in it. The run copy and the working copies live there.
    // When it cannot be made, a folder where no file can be made, so every write fails.
    static QString privateTempFolder();
    // Why the private folder cannot be made (naming the temporary folder), or empty when it
    // exists.
    static QString privateTempFolderProblem();
    // Removes the private folder with everything in it (at the program's end).
    static void removePrivateTempFolder();
    // Removes private folders left by processes of this user that no longer run (a program
    // killed outright cannot remove its own).
    static void removeStaleTempFolders();
    // Makes a folder that only the effective user can use, or accepts the one already there,
    // without following a link: it must be a real folder owned by this user, and its mode is
    // narrowed to 0700 through a descriptor. Returns why it cannot be used, or empty.
    static QString makeUserFolder(const QString &path);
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
    // missing XDG_RUNTIME_DIR would cause: it names "runtime-<uid>" in the temporary folder,
    // made by makeUserFolder(), or the private folder when that one is refused. Call before
    // the application object is made.
    static void prepareEnvironment();
    // Without a session bus (no DBUS_SESSION_BUS_ADDRESS, no "bus" in the runtime folder) the
    // D-Bus library would start a bus daemon of its own the first time the toolkit asks for
    // one (its accessibility bridge, the menu bar): a process nobody else uses, and tens of
    // milliseconds of start-up. Names an address that fails at once instead; true when it
    // did. No screen reader can reach a program without a session bus anyway.
    static bool holdOffBusAutolaunch();
    // Takes that address back, so that the programs started later see the environment as it
    // was.
    static void endBusAutolaunchHoldOff();
};
