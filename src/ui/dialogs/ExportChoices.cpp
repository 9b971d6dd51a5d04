/*
 * Builds the export option lists for a job by pairing string table texts with the codes stored in
 * the job. It maps a job's stored codes back to list positions and decides which option groups the
 * current choices enable. Chart image formats come from the sub-keys of the export options
 * settings key, each with its Extension value. The spreadsheet warning flag is read and written
 * through the same settings store. The position functions rebuild the lists on each call, so they
 * stay in step with the entry functions.
 */
#include "ExportChoices.h"

#include "SettingsStore.h"
#include "StringTable.h"

namespace {
const QString exportOptionsKey()
{
    return QStringLiteral("Darerur\\Export Options");
}

// These are the codes for what is exported. The format codes below reuse the values 0 to 2 as a
// separate set.
constexpr int Document = 0;
constexpr int DocumentNoCharts = 1;
constexpr int ChartsOnly = 2;
constexpr int Nothing = 3;
constexpr int Html = 0;
constexpr int Text = 1;
constexpr int Spreadsheet = 2;

// Pairs the string table text for id with the code stored in the job.
ExportChoices::Entry entry(int id, int code)
{
    return {StringTable::text(id), code};
}

// A linear search that returns -1 when no entry carries the code; the callers pass that -1 on.
int positionOf(const QList<ExportChoices::Entry> &entries, int code)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].code == code)
            return i;
    return -1;
}
} // namespace

QList<ExportChoices::Entry> ExportChoices::exportWhatEntries(int outputType)
{
    // Any non-zero output type gets the two-entry draft list.
    if (outputType != 0)
        return {entry(140, DocumentNoCharts), entry(144, Nothing)};
    return {entry(139, Document), entry(140, DocumentNoCharts), entry(141, ChartsOnly),
            entry(144, Nothing)};
}

QList<ExportChoices::Entry> ExportChoices::exportFormatEntries(int outputType)
{
    if (outputType != 0)
        return {entry(143, Text)};
    // Codes 3 and 4 have no named constant; they are stored and matched like the others.
    return {entry(142, Html), entry(143, Text), entry(189, Spreadsheet), entry(190, 3),
            entry(191, 4)};
}

int ExportChoices::exportWhatPosition(int outputType, int intExportWhat)
{
    // The draft list has only two rows. ChartsOnly or Nothing maps to the second row, and any
    // other code, unknown ones included, maps to the first. For example, Document (0) shows
    // position 0, the DocumentNoCharts entry.
    if (outputType != 0)
        return intExportWhat == ChartsOnly || intExportWhat == Nothing ? 1 : 0;
    return positionOf(exportWhatEntries(outputType), intExportWhat);
}

int ExportChoices::exportFormatPosition(int outputType, int intExpFileType)
{
    // The draft format list holds only the Text entry.
    if (outputType != 0)
        return 0;
    return positionOf(exportFormatEntries(outputType), intExpFileType);
}

bool ExportChoices::formatEnabled(int exportWhat)
{
    return exportWhat != ChartsOnly && exportWhat != Nothing;
}

bool ExportChoices::imageEnabled(int exportWhat, int exportFormat)
{
    // DocumentNoCharts, Nothing and unknown codes reach default and disable the group. Document
    // enables it only for HTML or text, so Document with Spreadsheet (2) returns false.
    switch (exportWhat) {
    case Document:
        return exportFormat == Html || exportFormat == Text;
    case ChartsOnly:
        return true;
    default:
        return false;
    }
}

bool ExportChoices::isSpreadsheetWithCharts(int exportWhat, int exportFormat)
{
    return exportWhat == Document && exportFormat == Spreadsheet;
}

QList<ExportChoices::ImageFormat> ExportChoices::imageFormats()
{
    SettingsStore &store = SettingsStore::instance();
    QList<ImageFormat> formats;
    const QStringList names = store.subKeysOf(exportOptionsKey());
    for (const QString &name : names) {
        // Each format's extension is read from its own sub-key: the options key, a backslash, then
        // the sub-key name.
        const QString extension = store.readValue(exportOptionsKey() + QLatin1Char('\\') + name,
                                                  QStringLiteral("Extension"));
        // A format without an extension cannot name its files.
        if (!extension.isEmpty())
            formats.append({name, name + QLatin1String(" (*.") + extension + QLatin1Char(')')});
    }
    return formats;
}

int ExportChoices::imageFormatPosition(const QList<ImageFormat> &formats,
                                       const QString &description)
{
    // Texts shorter than eight characters are skipped before chopping. For "Bitmap (*.bmp)",
    // chopped(8) leaves "Bitmap".
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].text.size() >= 8 && formats[i].text.chopped(8) == description)
            return i;
    return -1;
}

bool ExportChoices::spreadsheetWarningWanted()
{
    const QString value = SettingsStore::instance().readValue(QStringLiteral("Darerur"),
                                                              QStringLiteral("NoExcelWarning"));
    // An empty or non-numeric value reads as 0, so the warning stays due. Only a non-zero number
    // such as "1" turns it off.
    return value.trimmed().toInt() == 0;
}

void ExportChoices::setSpreadsheetWarningWanted(bool wanted)
{
    // The stored flag is the inverse: wanting the warning writes "0", which
    // spreadsheetWarningWanted reads back as due.
    SettingsStore::instance().writeValue(QStringLiteral("Darerur"),
                                         QStringLiteral("NoExcelWarning"),
                                         wanted ? QStringLiteral("0") : QStringLiteral("1"));
}
