#pragma once

#include <QByteArray>
#include <QString>

class OutputDocument;

// Exports an output document as a file of another program. The file type codes are those the
// job's export options pass: 0 HTML, 1 plain text, 2 spreadsheet (.xlsx), 3 RTF, 4 presentation
// (.pptx). The application has no charts, so "with charts" changes nothing.
class DocumentExporter
{
public:
    enum FileType
    {
        Html = 0,
        Text = 1,
        Spreadsheet = 2,
        Rtf = 3,
        Presentation = 4
    };

    // ".htm", ".txt", ".xlsx", ".rtf", ".pptx"; empty for an unknown code.
    static QString extension(int fileType);
    // Writes basePath + extension. False with the reason when the code is unknown
    // (unknownType set) or the file cannot be written.
    static bool exportDocument(const OutputDocument &doc, const QString &basePath, int fileType,
                               bool charts, QString *writtenPath, QString *error,
                               bool *unknownType = nullptr);

    static QByteArray spreadsheet(const OutputDocument &doc);
    static QByteArray presentation(const OutputDocument &doc);
};
