/*
 * Holds one job's values and turns window actions into record changes: setTitle emits titleChanged
 * only when the text really differs, outside changes refresh the view before valuesChanged, and
 * each macro line grows the job's table.
 */
#include "JobRecord.h"

#include "JobView.h"
#include "MacroExchange.h"
#include "MacroRowParser.h"

JobRecord::JobRecord(QObject *parent) : QObject(parent) {}

void JobRecord::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged(m_title);
}

void JobRecord::notifyChanged()
{
    if (m_view)
        m_view->refreshFromRecord();
    Q_EMIT valuesChanged();
}

bool JobRecord::selectOutputType(int index)
{
    // Any other index returns false and leaves all three values untouched.
    if (index != 0 && index != 1)
        return false;
    const bool changed = index != intOutputType;
    intOutputType = qint16(index);
    // Example: export choice 0 becomes 1 and 2 becomes 3 here; back at type 0, 1 becomes 0 and
    // every other value becomes 3.
    if (index == 1) {
        // The Zavod Idezuv lists offer only "document without charts" and "nothing".
        if (intExportWhat == 0 || intExportWhat == 1)
            intExportWhat = 1;
        else if (intExportWhat == 2 || intExportWhat == 3)
            intExportWhat = 3;
        intExpFileType = 1;
    } else {
        intExportWhat = intExportWhat == 1 ? 0 : 3;
        intExpFileType = 0;
    }
    return changed;
}

void JobRecord::addMacroRow(const QString &line)
{
    if (MacroRowParser::isEndLine(line))
        return;
    macros.append(MacroRowParser::parse(line));
    // The whole table is copied after every added row, so the exchange matches the job's table
    // line by line.
    MacroExchange::copyTo(macros);
}
