#pragma once

// What the document flows and the run driver must do to the window that shows a job.
// The job window implements it; without a window the calls do nothing.
class JobView
{
public:
    virtual ~JobView() = default;
    // Gives the syntax file list the focus and selects the entry (0-based).
    virtual void focusSyntaxFile(int index) = 0;
    // Selects the whole trimmed output folder text and gives the box the focus.
    virtual void selectOutputFolder() = 0;
    // Gives the "print output on completion" check box the focus.
    virtual void focusPrintCheck() = 0;
    // The record changed underneath the window (reader, dialogs): show it again.
    virtual void refreshFromRecord() = 0;
    // Makes the window the active one, in front of the others (before a question about it).
    virtual void bringToFront() {}
};
