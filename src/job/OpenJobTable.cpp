#include "OpenJobTable.h"

#include "StringTable.h"

#include <QFile>

OpenJobTable &OpenJobTable::instance()
{
    static OpenJobTable table;
    return table;
}

int OpenJobTable::addEntry(std::unique_ptr<JobRecord> record, JobState state)
{
    if (!record)
        record = std::make_unique<JobRecord>();
    Entry entry;
    entry.record = std::move(record);
    entry.state = state;
    m_entries.push_back(std::move(entry));
    const int number = count();
    m_entries.back().record->jobNumber = number;
    return number;
}

JobRecord *OpenJobTable::record(int jobNumber) const
{
    return isValid(jobNumber) ? m_entries[size_t(jobNumber - 1)].record.get() : nullptr;
}

JobState &OpenJobTable::state(int jobNumber)
{
    if (!isValid(jobNumber)) {
        m_scratchState = JobState{false, false, false};
        return m_scratchState;
    }
    return m_entries[size_t(jobNumber - 1)].state;
}

PublishRecord &OpenJobTable::publish(int jobNumber)
{
    if (!isValid(jobNumber)) {
        m_scratchPublish = PublishRecord();
        return m_scratchPublish;
    }
    return m_entries[size_t(jobNumber - 1)].publish;
}

void OpenJobTable::markChanged(int jobNumber)
{
    if (isValid(jobNumber))
        state(jobNumber).changed = true;
}

void OpenJobTable::resetPublishSettings(int jobNumber)
{
    if (isValid(jobNumber))
        publish(jobNumber) = PublishRecord::defaults();
}

void OpenJobTable::close(int jobNumber)
{
    if (!isValid(jobNumber))
        return;
    state(jobNumber).inUse = false;
    const QString workingCopy = record(jobNumber)->strTempFileName;
    if (!workingCopy.isEmpty())
        QFile::remove(workingCopy);
}

bool OpenJobTable::anyInUse() const
{
    return inUseCount() > 0;
}

int OpenJobTable::inUseCount() const
{
    int n = 0;
    for (const Entry &entry : m_entries)
        if (entry.state.inUse)
            ++n;
    return n;
}

int OpenJobTable::countOpenCopies(const QString &path, const QStringList &extraTitles) const
{
    // The loaded windows: the other windows (main frame) and every job window in use.
    QStringList titles = extraTitles;
    for (const Entry &entry : m_entries)
        if (entry.state.inUse)
            titles.append(entry.record->title());

    const QString wanted = path.toUpper();
    QStringList found;
    for (const QString &title : titles)
        if (title.toUpper().contains(wanted))
            found.append(title);

    // A file whose first window was closed while its copy stayed open opens plain again.
    if (found.size() == 1 && found.first().contains(StringTable::text(96)))
        return 0;
    return int(found.size());
}

void OpenJobTable::reset()
{
    m_entries.clear();
}
