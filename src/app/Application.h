#pragma once

#include "DocumentFlows.h"
#include "OpenJobTable.h"
#include "RunOptions.h"
#include "StartOptions.h"

#include <memory>
#include <QStringList>
#include <QThread>

class EditorHandOver;
class frmMDI;
class SingleInstance;

// The program: start-up (single instance, settings, main window, command line, the job
// files named on it or an untitled first job, the run hand-off), then the event loop,
// then the exit status. It owns the open documents and the options the command line gave.
class Application
{
public:
    explicit Application(const QStringList &arguments);
    ~Application();

    // Runs the program and returns its exit status.
    int exec();

    // Exit status of runs started with "-r", "-s" or "-i".
    enum ExitStatus
    {
        Success = 0,
        Reported = 1,
        CouldNotStart = 2
    };

private:
    bool startUp();
    // Installs the Qt interaction where someone can answer a window; true then. Everywhere
    // else the headless interaction stays and jobs live without windows.
    bool installInteraction();
    bool acquireSingleInstance();
    // "--in-running" while another editor runs: its job files go there. True once the
    // running editor has taken them.
    bool handOverToRunningEditor();
    // Opens the files another start handed over, or brings their windows forward, then the
    // frame. Waits while a modal window is open or start-up is not over.
    void openHandedOver();
    void makeMainWindow();
    void prepareSession();
    // Reads the command line and opens the job files it names; true when start-up ends
    // there (a run without a job file, or a named job is open).
    bool followCommandLine();
    void openNamedFiles();
    // Without windows only runs can be served: the editor says so and the program ends.
    void endWithoutWindows();
    int exitStatus() const;
    // The flows of the open documents: the main frame's, or window-less ones without it.
    DocumentFlows &flows();
    // The options of a run: the command line's mode, "-o" and "--set" values, the server
    // chosen now and the activity log's folder.
    RunOptions runOptions(bool handOff) const;

    QStringList m_arguments;
    StartOptions m_options;
    OpenJobTable m_documents;
    DocumentFlows m_windowlessFlows{m_documents};
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<frmMDI> m_frame;
    std::unique_ptr<EditorHandOver> m_handOver;
    std::unique_ptr<QThread> m_staleSweep; // removes the temporary folders of dead copies
    QStringList m_handedOver;              // files handed over and not opened yet
    bool m_handOverPending = false;        // a hand-over came: the frame is to come forward
    bool m_handOverRetry = false;          // openHandedOver() is to be tried again shortly
    bool m_startedUp = false;
    bool m_couldNotStart = false;
    bool m_ranJob = false;
    bool m_quitRequest = false;
};
