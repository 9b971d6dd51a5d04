#include "OpenJobTable.h"

#include "MessageIds.h"
#include "StringTable.h"

int OpenJobTable::addEntry(std::unique_ptr<JobDocument> document)
{
    if (!document)
        document = std::make_unique<JobDocument>();
    m_entries.push_back(std::move(document));
    const int number = count();
    m_entries.back()->jobNumber = number;
    return number;
}

JobDocument *OpenJobTable::record(int jobNumber) const
{
    return isValid(jobNumber) ? m_entries[size_t(jobNumber - 1)].get() : nullptr;
}

bool OpenJobTable::anyInUse() const
{
    return inUseCount() > 0;
}

int OpenJobTable::inUseCount() const
{
    int n = 0;
    for (const auto &document : m_entries)
        if (document->inUse())
            ++n;
    return n;
}

void OpenJobTable::closeAll()
{
    for (const auto &document : m_entries)
        if (document->inUse())
            document->close();
}

int OpenJobTable::countOpenCopies(const QString &path, const QStringList &extraTitles) const
{
    // The loaded windows: the other windows (main frame) and every job window in use.
    QStringList titles = extraTitles;
    for (const auto &document : m_entries)
        if (document->inUse())
            titles.append(document->title());

    const QString wanted = path.toUpper();
    QStringList found;
    for (const QString &title : titles)
        if (title.toUpper().contains(wanted))
            found.append(title);

    // A file whose first window was closed while its copy stayed open opens plain again.
    if (found.size() == 1 && found.first().contains(StringTable::text(MessageId::CopyOf)))
        return 0;
    return int(found.size());
}
