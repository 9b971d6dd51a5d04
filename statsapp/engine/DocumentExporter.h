#pragma once

#include <QString>

class OutputDocument;

// Exports an output document as a file of another program. The file type codes are those the
// job's export options pass: 0 HTML, 1 plain text, 2 spreadsheet (.xlsx), 3 RTF, 4 presentation
// (.pptx). With charts, the HTML references the charts' image files written beside it in the
// chart format (the default one when empty) and the text names each chart; without, both
// leave charts out. The spreadsheet never holds charts; the presentation shows them as pictures.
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
                               bool *unknownType = nullptr, const QString &chartFormat = QString());
};
