/*
 * Decides whether printing has a target and builds the QPrinter for it. If the PDF environment
 * variable names a file, the target is a high-resolution PDF writer; otherwise it is the system's
 * default printer. check passes available to JobCheck::printerCheck, so the printer test runs
 * through that shared check.
 */
#include "DefaultPrinter.h"

#include "JobCheck.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace DefaultPrinter {

QString pdfFile()
{
    return qEnvironmentVariable("QORV_PRINT_TO_PDF");
}

bool available()
{
    // When JobCheck::printToPdf() is true, this returns true without asking the system, so a PDF
    // target counts as available on a machine with no printer.
    if (JobCheck::printToPdf())
        return true;
    return !QPrinterInfo::defaultPrinter().isNull();
}

bool check(JobView *view)
{
    return JobCheck::printerCheck(&available, view);
}

std::unique_ptr<QPrinter> make()
{
    const QString pdf = pdfFile();
    // An empty variable falls through to the system printer.
    if (!pdf.isEmpty()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

} // namespace DefaultPrinter
