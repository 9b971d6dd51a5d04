#pragma once

#include <QString>

class OutputDocument;

// Prints an output document on the default printer. QORV_PRINT_TO_PDF=<file> makes the
// default printer a PDF writer (tests, servers without a printer). Needs a QGuiApplication.
class DocumentPrinter
{
public:
    enum class Status
    {
        Printed,
        NoPrinter,
        Failed
    };
    static Status print(const OutputDocument &doc, QString *error);
};
