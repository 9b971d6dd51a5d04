#pragma once

#include <QString>

// What the run does to the main window: remember its state, minimise it while the
// statistics application works, and restore it afterwards. The main frame implements it;
// without one (tests, no window) the calls do nothing.
class RunHost
{
public:
    virtual ~RunHost() = default;
    virtual void rememberWindowState() = 0;
    virtual void minimizeMainWindow() = 0;
    // Back to the remembered state, to the front, focused when normal.
    virtual void restoreMainWindow() = 0;
    // The notice shown when the user tries to use the program while a job runs.
    virtual void setBusyNotice(const QString &title, const QString &text) = 0;
    virtual void setRunning(bool running) = 0;
};
