#pragma once

#include <memory>
#include <QString>

class JobView;
class QPrinter;

// The default printer. The environment variable QORV_PRINT_TO_PDF=<file> makes it a PDF file
// writer, for servers without a printer and for tests; otherwise it is the system's default
// printer, and there is none when the system names none.
namespace DefaultPrinter {
bool available();
// The one check before anything is printed: without a default printer, reports message 132
// and gives the view's print check box the focus (when a view is given). True when there is one.
bool check(JobView *view);
// A printer set up for the default printer, or nullptr when there is none.
std::unique_ptr<QPrinter> make();
// The PDF file named by QORV_PRINT_TO_PDF, or empty.
QString pdfFile();
} // namespace DefaultPrinter
