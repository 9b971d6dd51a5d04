#pragma once

#include <functional>
#include <QString>

class JobDocument;
class frmPrnStatus;

// Prints a job as text on the default printer: the job is written in its saved form to the
// print copy in the temporary folder, which is then printed line by line while a status
// window offers to cancel. The job's macro table is copied to the exchange first.
class JobPrinter
{
public:
    struct Result
    {
        bool printed = false; // a printer document was made and ended
        int linesPrinted = 0;
        bool cancelled = false;
    };

    // Reports message 132 and prints nothing when there is no default printer.
    static Result print(JobDocument *job);
    // The print copy: the private temporary folder + "qorvprod.qpj".
    static QString printCopyPath();

    // Called after every printed line with its number (1-based) and the status window;
    // tests use it to press Cancel at a chosen line.
    using LineHook = std::function<void(int line, frmPrnStatus *status)>;
    static void setLineHook(LineHook hook);
};
