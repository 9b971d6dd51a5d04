#pragma once

#include <memory>
#include <QString>

class QPrinter;

// The default printer. The environment variable QORV_PRINT_TO_PDF=<file> makes it a PDF file
// writer, for servers without a printer and for tests; otherwise it is the system's default
// printer, and there is none when the system names none.
namespace DefaultPrinter {
bool available();
// A printer set up for the default printer, or nullptr when there is none.
std::unique_ptr<QPrinter> make();
// The PDF file named by QORV_PRINT_TO_PDF, or empty.
QString pdfFile();
} // namespace DefaultPrinter
