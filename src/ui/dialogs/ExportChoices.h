#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the export options offer for a job and how the choices enable each other. Plain
// rules over the string table and the settings store, shared by the dialog and its tests.
class ExportChoices
{
public:
    struct Entry
    {
        QString text;
        int code = 0;
    };

    // The "Export:" list and the file type list for an output type (0 full, else draft).
    static QList<Entry> exportWhatEntries(int outputType);
    static QList<Entry> exportFormatEntries(int outputType);
    // The entry shown for the job's codes; -1 when the list offers no entry for the code.
    static int exportWhatPosition(int outputType, int intExportWhat);
    static int exportFormatPosition(int outputType, int intExpFileType);

    // The file type group is usable for this export choice.
    static bool formatEnabled(int exportWhat);
    // The image format group is usable for these choices.
    static bool imageEnabled(int exportWhat, int exportFormat);
    // Choosing these asks for the spreadsheet warning (charts are left out).
    static bool isSpreadsheetWithCharts(int exportWhat, int exportFormat);

    // A chart image format: its description (the settings sub-key's name) and the text
    // listed, "Description (*.ext)".
    struct ImageFormat
    {
        QString description;
        QString text;
    };
    // One format per chart format sub-key with an extension, in the order the settings
    // enumerate them.
    static QList<ImageFormat> imageFormats();
    // The first format whose listed text without its last eight characters (" (*.ext)" of
    // a three-letter extension) is the description; -1 when none is.
    static int imageFormatPosition(const QList<ImageFormat> &formats, const QString &description);

    // Whether the spreadsheet warning is due: "NoExcelWarning" reads as the number 0.
    static bool spreadsheetWarningWanted();
    static void setSpreadsheetWarningWanted(bool wanted);
};
