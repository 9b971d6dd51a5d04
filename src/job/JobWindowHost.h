#pragma once

#include <QString>
#include <QStringList>

// Where the document flows ask for a window to be made or closed. The main frame is one;
// flows without a host keep their jobs without windows (tests, unattended runs).
class JobWindowHost
{
public:
    virtual ~JobWindowHost() = default;
    // Makes the window for the job (hidden when visible is false).
    virtual void openWindow(int jobNumber, bool visible) = 0;
    // Unloads the job's window without asking anything.
    virtual void closeWindow(int jobNumber) = 0;
    // Shows the toolbar buttons that need a job.
    virtual void showJobButtons() = 0;
    // Titles of the other loaded windows (the main frame), for the two-copies rule.
    virtual QStringList otherWindowTitles() const = 0;
    // The hourglass pointer while a job file is read.
    virtual void setBusy(bool busy) { Q_UNUSED(busy); }
};
