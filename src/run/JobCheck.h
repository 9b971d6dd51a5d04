#pragma once

#include "MacroOverrides.h"

#include <functional>
#include <QString>
#include <QStringList>

class JobDocument;
class JobView;

// The checks a run makes before it starts the statistics application. A run stops at the
// first problem and points the job's window at it; a check of a job file ("--check")
// reports every problem, one message each, and starts, writes and locks nothing.
class JobCheck
{
public:
    enum class Mode
    {
        FirstProblem,
        EveryProblem
    };

    // Whether a default printer is there. The program asks the system's printing (which
    // needs the widget toolkit, so the answer comes from above); without an answer only the
    // PDF file of QORV_PRINT_TO_PDF counts as a printer.
    using PrinterAvailable = std::function<bool()>;
    static bool printToPdf();
    // The one check before anything is printed: without a default printer, reports message
    // 132 and gives the view's print check box the focus (when a view is given).
    static bool printerCheck(const PrinterAvailable &printer, JobView *view);

    // A job whose comments begin with "Test Me!!!" connects but runs no syntax.
    static bool skipsSyntax(const JobDocument &job);

    // The syntax files (each a readable file), the output folder and the printer, each
    // problem reported through the message reporter. True when none was found.
    static bool beforeRun(const JobDocument &job, Mode mode, const PrinterAvailable &printer = {});

    // What a run of the job file would meet before the application works: the job file
    // itself, the checks above, the application's registration and the "--set" symbols.
    // True when the job would start.
    static bool checkJobFile(const QString &path, const MacroOverrides::Values &values,
                             const PrinterAvailable &printer = {});

    // The "--check" command: reads the arguments and checks the one job file they name.
    // Returns the exit status: 0 the job would start, 1 it would not, 2 the command line
    // itself is wrong.
    static int runCheckCommand(const QStringList &arguments, const PrinterAvailable &printer = {});
};
