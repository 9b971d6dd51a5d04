#pragma once

#include "JobDocument.h"

#include <memory>
#include <QString>
#include <QStringList>
#include <vector>

// The open documents: one entry per job made or opened, numbered from 1, never reused and
// never removed while the program runs. The application owns the table and hands it to
// what makes, opens or lists jobs.
class OpenJobTable
{
public:
    // Adds a document and returns its job number (also set as the document's jobNumber).
    int addEntry(std::unique_ptr<JobDocument> document = {});
    int count() const { return int(m_entries.size()); }
    bool isValid(int jobNumber) const { return jobNumber >= 1 && jobNumber <= count(); }

    // nullptr for a number that is not in the table.
    JobDocument *record(int jobNumber) const;

    bool anyInUse() const;
    // Number of in-use jobs.
    int inUseCount() const;
    // Closes every job still in use (their working copies go).
    void closeAll();

    // How many open windows already show the path (the two-copies rule): titles that
    // contain the path, case ignored; one window that is itself a "COPY OF" counts 0.
    // extraTitles are other loaded windows' titles (the main frame's).
    int countOpenCopies(const QString &path, const QStringList &extraTitles = {}) const;

private:
    std::vector<std::unique_ptr<JobDocument>> m_entries;
};
