#pragma once

#include "JobRecord.h"
#include "PublishRecord.h"

#include <functional>
#include <memory>
#include <QString>
#include <vector>

// Changed, has file and in use flags of one open job.
struct JobState
{
    bool changed = false;
    bool hasFile = false;
    bool inUse = true;
};

// The open-job table: one entry per job made or opened, numbered from 1, never reused
// and never removed while the program runs. It owns the job records.
class OpenJobTable
{
public:
    static OpenJobTable &instance();

    // Adds an entry and returns its job number. The record's jobNumber is set.
    int addEntry(std::unique_ptr<JobRecord> record, JobState state);
    int count() const { return int(m_entries.size()); }
    bool isValid(int jobNumber) const { return jobNumber >= 1 && jobNumber <= count(); }

    // nullptr for a number that is not in the table.
    JobRecord *record(int jobNumber) const;
    // For a number that is not in the table these return a scratch value that no job uses.
    JobState &state(int jobNumber);
    PublishRecord &publish(int jobNumber);

    void markChanged(int jobNumber);
    // Fills the job's publish record with the defaults from the settings.
    void resetPublishSettings(int jobNumber);
    // The job's window was closed: clears the in-use flag and deletes the working copy
    // (failures ignored). The entry stays.
    void close(int jobNumber);
    bool anyInUse() const;
    // Number of in-use jobs.
    int inUseCount() const;

    // How many open windows already show the path (the two-copies rule): titles that
    // contain the path, case ignored; one window that is itself a "COPY OF" counts 0.
    // extraTitles are other loaded windows' titles (the main frame's).
    int countOpenCopies(const QString &path, const QStringList &extraTitles = {}) const;

    // Empties the table (tests only).
    void reset();

private:
    struct Entry
    {
        std::unique_ptr<JobRecord> record;
        JobState state;
        PublishRecord publish;
    };
    std::vector<Entry> m_entries;
    JobState m_scratchState;
    PublishRecord m_scratchPublish;
};
