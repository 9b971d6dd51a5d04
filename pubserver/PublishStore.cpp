/*
 * Keeps the publishing index in an SQLite database in the data folder: configurations keyed by
 * guid, and published documents with increasing ids whose bodies a caller's callback writes. open
 * checks the database name and its side files, opens and verifies the database, sets WAL with full
 * syncs and creates the tables; for a new database it also imports earlier JSON state files.
 * Queries go through the Statement wrapper, which finalises each prepared statement when it leaves
 * scope. Times are stored as UTC ISO text and read back in local time, and every call after open
 * works on the handle open sets.
 */
#include "PublishStore.h"

#include "DataFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {
// AUTOINCREMENT keeps ids from being reused after a deletion; in the UNIQUE pair SQLite treats
// NULL keys as distinct, so documents stored without an idempotency key never conflict.
const char Schema[] =
    "CREATE TABLE IF NOT EXISTS configurations("
    " guid TEXT PRIMARY KEY, user TEXT NOT NULL, job TEXT NOT NULL DEFAULT '',"
    " confirmed INTEGER NOT NULL DEFAULT 0, revoked INTEGER NOT NULL DEFAULT 0,"
    " created TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS documents("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT NOT NULL, job TEXT NOT NULL,"
    " user TEXT NOT NULL, title TEXT NOT NULL, published TEXT NOT NULL, idempotency_key TEXT,"
    " UNIQUE(guid, idempotency_key));";

const QString JsonConfigurations = QStringLiteral("configurations.json");
const QString JsonDocuments = QStringLiteral("documents.json");

// One prepared statement, finalised on every path.
class Statement
{
public:
    // A failed prepare leaves m_stmt null, and step then reports SQLITE_ERROR instead of running.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    Statement &bind(int i, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed when
        // bind returns.
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bindNull(int i)
    {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    Statement &bind(int i, qint64 number)
    {
        sqlite3_bind_int64(m_stmt, i, number);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    // Reads a column of the current row, so it is meaningful only after step returned SQLITE_ROW.
    QString text(int column) const
    {
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
            sqlite3_column_bytes(m_stmt, column));
    }
    qint64 number(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Every stamp has this one UTC form, so comparing stamps as text, as ORDER BY created does, orders
// them by time.
QString stamp(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

QDateTime fromStamp(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
}

const char ConfigurationColumns[] = "SELECT guid, user, job, confirmed, revoked, created "
                                    "FROM configurations ";
const char DocumentColumns[] = "SELECT id, guid, job, user, title, published FROM documents ";

// The column order must match ConfigurationColumns: guid, user, job, confirmed, revoked, created.
PublishStore::Configuration readConfiguration(const Statement &s)
{
    return {s.text(0),        s.text(1),        s.text(2),
            s.number(3) != 0, s.number(4) != 0, fromStamp(s.text(5))};
}

// The column order must match DocumentColumns: id, guid, job, user, title, published.
PublishStore::Document readDocument(const Statement &s)
{
    return {s.number(0), s.text(1), s.text(2), s.text(3), s.text(4), fromStamp(s.text(5))};
}
} // namespace

PublishStore::~PublishStore()
{
    sqlite3_close(m_db);
}

QString PublishStore::lastError() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

// error may be null, as for ROLLBACK; the message from sqlite3_exec is preferred, and it is freed
// afterwards.
bool PublishStore::exec(const char *sql, QString *error) const
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return false;
}

bool PublishStore::open(const DataFolder &folder, QString *error)
{
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(FileName));
    QString why;
    // SQLite opens its journal files by name: none of them may be a planted link either.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        // A name that is missing passes, so a first start with no database goes on.
        if (!folder.checkPlainFile(QString::fromLatin1(FileName) + QLatin1String(suffix), &why)) {
            *error = QStringLiteral("refusing the database %1: %2").arg(path, why);
            return false;
        }
    }
    const bool existed = QFile::exists(path);
    const QByteArray native = QFile::encodeName(path);
    // SQLITE_OPEN_NOFOLLOW makes SQLite refuse a database path that is a symbolic link.
    if (sqlite3_open_v2(native.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        *error = QStringLiteral("cannot open the database %1: %2").arg(path, lastError());
        return false;
    }
    ::chmod(native.constData(), 0600);
    // A statement waits up to 5 s for a lock held by another connection before it fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    // Only a file that existed is checked; integrity_check returns a single row "ok" when sound,
    // and otherwise rows describing the damage, of which the first is reported.
    if (existed) {
        Statement check(m_db, "PRAGMA integrity_check");
        const int rc = check.step();
        if (rc != SQLITE_ROW || check.text(0) != u"ok") {
            *error = QStringLiteral("the database %1 is damaged (%2); the server does not start "
                                    "so that no history is lost: restore it from a backup")
                         .arg(path, rc == SQLITE_ROW ? check.text(0) : lastError());
            return false;
        }
    }
    // WAL with full syncs: an acknowledged publish survives a crash of the process or machine.
    if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", &why) || !exec(Schema, &why)) {
        *error = QStringLiteral("cannot use the database %1: %2").arg(path, why);
        return false;
    }
    // The database file is removed again when the import fails, so the next start finds no
    // database and retries the import.
    if (!existed && !importJson(folder.path(), &why)) {
        sqlite3_close(m_db);
        m_db = nullptr;
        QFile::remove(path);
        *error = QStringLiteral("cannot import the earlier state files of %1: %2")
                     .arg(folder.path(), why);
        return false;
    }
    return true;
}

bool PublishStore::importJson(const QString &folder, QString *error)
{
    const QDir dir(folder);
    QJsonArray lists[2];
    const QString names[2] = {JsonConfigurations, JsonDocuments};
    bool any = false;
    // Both files are parsed before any row is written, so a bad second file leaves the database
    // untouched.
    for (int i = 0; i < 2; ++i) {
        QFile file(dir.filePath(names[i]));
        if (!file.exists())
            continue;
        any = true;
        QJsonParseError parse;
        // A file that cannot be opened is parsed as empty input, which fails; the message then
        // comes from the parser when it set an error, and from the file otherwise.
        const QJsonDocument doc = QJsonDocument::fromJson(
            file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), &parse);
        if (!doc.isArray()) {
            *error =
                QStringLiteral("%1 is not readable JSON: %2")
                    .arg(names[i], parse.error != QJsonParseError::NoError ? parse.errorString()
                                                                           : file.errorString());
            return false;
        }
        lists[i] = doc.array();
    }
    // With neither file present there is nothing to import and nothing to rename.
    if (!any)
        return true;
    // One IMMEDIATE transaction holds the whole import: either all rows go in or none do.
    if (!exec("BEGIN IMMEDIATE", error))
        return false;
    bool ok = true;
    for (const QJsonValue &v : std::as_const(lists[0])) {
        const QJsonObject o = v.toObject();
        // INSERT OR IGNORE drops a configuration whose guid is already there; revoked is not
        // imported and defaults to 0.
        Statement s(m_db, "INSERT OR IGNORE INTO configurations(guid, user, job, confirmed, "
                          "created) VALUES(?, ?, ?, ?, ?)");
        s.bind(1, o.value(QStringLiteral("guid")).toString())
            .bind(2, o.value(QStringLiteral("user")).toString())
            .bind(3, o.value(QStringLiteral("job")).toString())
            .bind(4, qint64(o.value(QStringLiteral("confirmed")).toBool()))
            .bind(5, o.value(QStringLiteral("created")).toString());
        // After the first failure, the && skips step for all remaining rows.
        ok = ok && s.step() == SQLITE_DONE;
    }
    for (const QJsonValue &v : std::as_const(lists[1])) {
        const QJsonObject o = v.toObject();
        // Documents keep their earlier ids, so a repeated id fails the insert and with it the
        // whole import.
        Statement s(m_db, "INSERT INTO documents(id, guid, job, user, title, published) "
                          "VALUES(?, ?, ?, ?, ?, ?)");
        s.bind(1, qint64(o.value(QStringLiteral("id")).toInt()))
            .bind(2, o.value(QStringLiteral("guid")).toString())
            .bind(3, o.value(QStringLiteral("job")).toString())
            .bind(4, o.value(QStringLiteral("user")).toString())
            .bind(5, o.value(QStringLiteral("title")).toString())
            .bind(6, o.value(QStringLiteral("published")).toString());
        ok = ok && s.step() == SQLITE_DONE;
    }
    if (!ok) {
        *error = lastError();
        exec("ROLLBACK", nullptr);
        return false;
    }
    if (!exec("COMMIT", error))
        return false;
    // Kept beside the database under another name, so a second start does not import again.
    for (const QString &name : names)
        QFile::rename(dir.filePath(name), dir.filePath(name + QStringLiteral(".imported")));
    return true;
}

std::optional<PublishStore::Configuration> PublishStore::configuration(const QString &guid) const
{
    // The WHERE clause is appended to the shared column list; the temporary text lives until the
    // statement has been prepared.
    Statement s(m_db, QByteArray(QByteArray(ConfigurationColumns) + "WHERE guid = ?").constData());
    s.bind(1, guid);
    // An unknown guid and a failed query both give nullopt.
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return readConfiguration(s);
}

QList<PublishStore::Configuration> PublishStore::configurationsOf(const QString &user) const
{
    // Oldest first, by the stamp text.
    Statement s(m_db,
                QByteArray(QByteArray(ConfigurationColumns) + "WHERE user = ? ORDER BY created")
                    .constData());
    s.bind(1, user);
    QList<Configuration> list;
    while (s.step() == SQLITE_ROW)
        list.append(readConfiguration(s));
    return list;
}

bool PublishStore::addConfiguration(const Configuration &c, QString *error)
{
    Statement s(m_db, "INSERT INTO configurations(guid, user, job, confirmed, revoked, created) "
                      "VALUES(?, ?, ?, ?, ?, ?)");
    s.bind(1, c.guid)
        .bind(2, c.user)
        .bind(3, c.job)
        .bind(4, qint64(c.confirmed))
        .bind(5, qint64(c.revoked))
        .bind(6, stamp(c.created));
    // A guid already present fails the primary key, and SQLite's message becomes the error.
    if (s.step() == SQLITE_DONE)
        return true;
    *error = lastError();
    return false;
}

bool PublishStore::confirm(const QString &guid, const QString &job, QString *error)
{
    Statement s(m_db, "UPDATE configurations SET confirmed = 1, job = ? WHERE guid = ?");
    s.bind(1, job).bind(2, guid);
    // An unknown guid matches no row and still returns true; revoke, unlike this, counts the
    // changed rows.
    if (s.step() == SQLITE_DONE)
        return true;
    *error = lastError();
    return false;
}

bool PublishStore::revoke(const QString &guid, QString *error)
{
    Statement s(m_db, "UPDATE configurations SET revoked = 1 WHERE guid = ?");
    s.bind(1, guid);
    if (s.step() != SQLITE_DONE) {
        *error = lastError();
        return false;
    }
    // sqlite3_changes counts the rows of the last UPDATE, so 0 means the guid is unknown; revoking
    // twice still matches the row and succeeds.
    if (sqlite3_changes(m_db) == 0) {
        *error = QStringLiteral("no configuration %1").arg(guid);
        return false;
    }
    return true;
}

bool PublishStore::addDocument(Document *d, const QString &idempotencyKey,
                               const std::function<bool(qint64)> &write, QString *error)
{
    // A key already used with this guid returns the stored document, with its id and published
    // time, and write is not called again.
    if (!idempotencyKey.isEmpty()) {
        Statement s(
            m_db, QByteArray(QByteArray(DocumentColumns) + "WHERE guid = ? AND idempotency_key = ?")
                      .constData());
        s.bind(1, d->guid).bind(2, idempotencyKey);
        if (s.step() == SQLITE_ROW) {
            *d = readDocument(s);
            return true;
        }
    }
    // IMMEDIATE takes the write lock before the insert, so the new id and the write of its body
    // happen in one transaction.
    if (!exec("BEGIN IMMEDIATE", error))
        return false;
    Statement s(m_db, "INSERT INTO documents(guid, job, user, title, published, idempotency_key) "
                      "VALUES(?, ?, ?, ?, ?, ?)");
    s.bind(1, d->guid)
        .bind(2, d->job)
        .bind(3, d->user)
        .bind(4, d->title)
        .bind(5, stamp(d->published));
    // Without a key NULL is stored, which never clashes under the UNIQUE pair.
    if (idempotencyKey.isEmpty())
        s.bindNull(6);
    else
        s.bind(6, idempotencyKey);
    if (s.step() != SQLITE_DONE) {
        *error = lastError();
        exec("ROLLBACK", nullptr);
        return false;
    }
    // The id the write callback receives is the one the row keeps on commit.
    d->id = sqlite3_last_insert_rowid(m_db);
    // The body is on disk before the index entry commits: an acknowledged document is whole.
    if (!write(d->id)) {
        exec("ROLLBACK", nullptr);
        // error is dereferenced here, and a reason already in it, such as one the callback set, is
        // kept.
        if (error->isEmpty())
            *error = QStringLiteral("the document could not be written");
        return false;
    }
    // A failed COMMIT returns false after the body has already been written.
    return exec("COMMIT", error);
}

std::optional<PublishStore::Document> PublishStore::document(qint64 id) const
{
    Statement s(m_db, QByteArray(QByteArray(DocumentColumns) + "WHERE id = ?").constData());
    s.bind(1, id);
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return readDocument(s);
}

qint64 PublishStore::documentCount() const
{
    Statement s(m_db, "SELECT COUNT(*) FROM documents");
    // 0 both for an empty table and for a failed query.
    return s.step() == SQLITE_ROW ? s.number(0) : 0;
}

QList<PublishStore::Document> PublishStore::documents(qint64 offset, qint64 limit) const
{
    // Newest first; limit binds the first placeholder and offset the second, so offset 20 with
    // limit 10 gives the 21st to the 30th newest.
    Statement s(
        m_db,
        QByteArray(QByteArray(DocumentColumns) + "ORDER BY id DESC LIMIT ? OFFSET ?").constData());
    s.bind(1, limit).bind(2, offset);
    QList<Document> list;
    while (s.step() == SQLITE_ROW)
        list.append(readDocument(s));
    return list;
}
