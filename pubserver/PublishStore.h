#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct sqlite3;
class DataFolder;

// The configurations and the document index in one SQLite database in the data folder, each
// change one transaction, so a publish costs one insert however many documents there are.
// A database that cannot be opened or fails its integrity check is never replaced by an
// empty one; the JSON files of earlier versions are imported once.
class PublishStore
{
public:
    static constexpr const char *FileName = "state.sqlite";

    struct Configuration
    {
        QString guid;
        QString user;
        QString job; // the name given on the set-up page
        bool confirmed = false;
        bool revoked = false;
        QDateTime created;
    };

    struct Document
    {
        qint64 id = 0;
        QString guid;
        QString job;
        QString user;
        QString title;
        QDateTime published;
    };

    PublishStore() = default;
    ~PublishStore();
    PublishStore(const PublishStore &) = delete;
    PublishStore &operator=(const PublishStore &) = delete;

    // Opens (or makes) the database of the folder; false with the reason.
    bool open(const DataFolder &folder, QString *error);

    std::optional<Configuration> configuration(const QString &guid) const;
    QList<Configuration> configurationsOf(const QString &user) const;
    bool addConfiguration(const Configuration &c, QString *error);
    bool confirm(const QString &guid, const QString &job, QString *error);
    bool revoke(const QString &guid, QString *error);

    // Adds the document's index entry, calls write(id) to store its body and commits only
    // when that succeeds. A key already used for the configuration gives back its document
    // without a second one.
    bool addDocument(Document *d, const QString &idempotencyKey,
                     const std::function<bool(qint64 id)> &write, QString *error);
    std::optional<Document> document(qint64 id) const;
    qint64 documentCount() const;
    // Newest first.
    QList<Document> documents(qint64 offset, qint64 limit) const;

private:
    bool exec(const char *sql, QString *error) const;
    bool importJson(const QString &folder, QString *error);
    QString lastError() const;

    sqlite3 *m_db = nullptr;
};
