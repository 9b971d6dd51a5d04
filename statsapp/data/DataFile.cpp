/*
 * Writes a Dataset to an SQLite database file and reads one back. Saving goes through
 * writeDatabase into a hidden temporary file in the target's directory, flushes that file with
 * fsync, and renames it over the target. Any failure deletes the temporary file and puts the path
 * in front of the error. Loading opens the file read-only and reads qsd_info, then the variables
 * in position order, then their value labels, then the cases. It builds a fresh Dataset and moves
 * it into *out only after every step has succeeded. Database and Statement own the SQLite handles,
 * so every early return closes and finalizes them.
 */
#include "DataFile.h"

#include "Dataset.h"
#include "FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

class Database
{
public:
    // sqlite3_close_v2 is used here because, unlike sqlite3_close, it does not fail while prepared
    // statements remain: it closes the connection once they are finalized.
    ~Database()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    bool open(const QString &path, int flags, QString *error)
    {
        // SQLite usually allocates a handle even when opening fails, so message() can read the
        // reason and the destructor frees it. Only when that allocation fails does m_db stay null,
        // and message() then reports "out of memory".
        if (sqlite3_open_v2(FileNames::encodeName(path).constData(), &m_db, flags, nullptr) !=
            SQLITE_OK) {
            *error = message();
            return false;
        }
        sqlite3_extended_result_codes(m_db, 1);
        return true;
    }
    bool exec(const char *sql, QString *error)
    {
        char *text = nullptr;
        // sqlite3_exec runs every statement in the string in order and stops at the first error.
        // SQLite allocates the message, which must be freed with sqlite3_free and may be null.
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &text) != SQLITE_OK) {
            *error = QString::fromUtf8(text ? text : "SQLite error");
            sqlite3_free(text);
            return false;
        }
        return true;
    }
    bool close(QString *error)
    {
        // sqlite3_close returns SQLITE_BUSY while a statement is still unfinalized. In that case
        // m_db stays set, so the destructor still closes it.
        const int rc = sqlite3_close(m_db);
        if (rc != SQLITE_OK) {
            *error = message();
            return false;
        }
        m_db = nullptr;
        return true;
    }
    QString message() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

class Statement
{
public:
    // A failed prepare leaves m_stmt null so ok() reports it, and the reason is read afterwards
    // from the Database. sqlite3_finalize accepts a null statement.
    Statement(Database &db, const QString &sql) : m_db(db)
    {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr) !=
            SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }
    void bind(int i, const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed
        // when this call returns.
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, double v)
    {
        // A system-missing NaN is stored as NULL, and load turns NULL back into SysMis.
        if (isSysMis(v))
            sqlite3_bind_null(m_stmt, i);
        else
            sqlite3_bind_double(m_stmt, i, v);
    }
    // Runs an insert: true when done.
    bool step()
    {
        // The reset right after the step lets the same statement be bound and run again for the
        // next row; a reset keeps the bindings. SQLITE_ROW counts as failure here.
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        return rc == SQLITE_DONE;
    }
    QString text(int col) const
    {
        // The byte count is taken after sqlite3_column_text, so it is the length of the UTF-8
        // form. An SQL NULL gives a null pointer and so an empty QString.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
    }

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Quotes an SQL identifier by doubling each double quote and wrapping the result, so a"b becomes
// "a""b".
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Only the parts that are present become keys; for example, a range of 90 to 99 alone gives
// {"range":[90,99]}. No user-missing values give an empty string, which missingFromJson reads back
// as none.
QString missingJson(const MissingValues &m)
{
    QJsonObject o;
    if (!m.values.isEmpty()) {
        QJsonArray a;
        for (const double v : m.values)
            a.append(v);
        o.insert(QStringLiteral("values"), a);
    }
    if (m.hasRange)
        o.insert(QStringLiteral("range"), QJsonArray{m.low, m.high});
    if (!m.strings.isEmpty())
        o.insert(QStringLiteral("strings"), QJsonArray::fromStringList(m.strings));
    return o.isEmpty() ? QString()
                       : QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Appends to *m rather than replacing it. Empty text means no missing values, and JSON that is not
// an object is a failure. Absent keys are skipped, a range with other than two entries is ignored,
// and non-numeric entries read as 0.
bool missingFromJson(const QString &text, MissingValues *m)
{
    if (text.isEmpty())
        return true;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    for (const QJsonValue &v : o.value(QStringLiteral("values")).toArray())
        m->values.append(v.toDouble());
    const QJsonArray range = o.value(QStringLiteral("range")).toArray();
    if (range.size() == 2) {
        m->hasRange = true;
        m->low = range.at(0).toDouble();
        m->high = range.at(1).toDouble();
    }
    for (const QJsonValue &v : o.value(QStringLiteral("strings")).toArray())
        m->strings.append(v.toString());
    return true;
}

bool syncFile(const QString &path)
{
    // The file is reopened by path because SQLite wrote it with synchronous=OFF. The fsync makes
    // its data reach the disk before the rename makes it the target.
    const int fd = ::open(FileNames::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeDatabase(const Dataset &data, const QString &path, QString *error)
{
    // The file is a fresh temporary that is deleted on any failure, so journaling and syncing are
    // off. Durability comes from syncFile, and everything is written in one transaction. NOCASE on
    // name matches the dataset's case-insensitive names.
    Database db;
    if (!db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error))
        return false;
    if (!db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                 "CREATE TABLE qsd_info(key TEXT PRIMARY KEY, value TEXT);"
                 "CREATE TABLE qsd_variables(position INTEGER PRIMARY KEY, name TEXT NOT NULL "
                 "UNIQUE COLLATE NOCASE, type TEXT NOT NULL, format TEXT NOT NULL, label TEXT, "
                 "missing TEXT);"
                 "CREATE TABLE qsd_value_labels(variable TEXT NOT NULL, value, label TEXT);",
                 error))
        return false;
    {
        // The statements live in this block so they are finalized before db.close at the end,
        // which would otherwise fail with SQLITE_BUSY.
        Statement info(db, QStringLiteral("INSERT INTO qsd_info VALUES(?, ?)"));
        if (!info.ok()) {
            *error = db.message();
            return false;
        }
        // The case count is stored as text and parsed back with toLongLong by load. An empty
        // weight or filter name is stored as empty text.
        const QList<std::pair<QString, QString>> entries = {
            {QStringLiteral("format"), QStringLiteral("qsd 1")},
            {QStringLiteral("cases"), QString::number(data.cases)},
            {QStringLiteral("weight"), data.weightName},
            {QStringLiteral("filter"), data.filterName}};
        for (const auto &[key, value] : entries) {
            info.bind(1, key);
            info.bind(2, value);
            if (!info.step()) {
                *error = db.message();
                return false;
            }
        }
        Statement var(db, QStringLiteral("INSERT INTO qsd_variables VALUES(?, ?, ?, ?, ?, ?)"));
        Statement label(db, QStringLiteral("INSERT INTO qsd_value_labels VALUES(?, ?, ?)"));
        if (!var.ok() || !label.ok()) {
            *error = db.message();
            return false;
        }
        for (int i = 0; i < data.variables.size(); ++i) {
            const Variable &v = data.variables.at(i);
            // Positions are 1-based and give the dictionary order that load restores with ORDER BY
            // position.
            sqlite3_bind_int(var.get(), 1, i + 1);
            var.bind(2, v.name);
            var.bind(3, v.isString() ? QStringLiteral("string") : QStringLiteral("numeric"));
            var.bind(4, v.format.name());
            var.bind(5, v.label);
            var.bind(6, missingJson(v.missing));
            if (!var.step()) {
                *error = db.message();
                return false;
            }
            // Both label maps share one statement. The untyped value column keeps REAL keys for
            // numeric variables and TEXT keys for string ones, and load tells them apart by the
            // variable's type.
            for (auto it = v.numberLabels.cbegin(); it != v.numberLabels.cend(); ++it) {
                label.bind(1, v.name);
                label.bind(2, it.key());
                label.bind(3, it.value());
                if (!label.step()) {
                    *error = db.message();
                    return false;
                }
            }
            for (auto it = v.textLabels.cbegin(); it != v.textLabels.cend(); ++it) {
                label.bind(1, v.name);
                label.bind(2, it.key());
                label.bind(3, it.value());
                if (!label.step()) {
                    *error = db.message();
                    return false;
                }
            }
        }
    }
    // case_number comes first, so variable i binds to parameter i + 2 and reads from result column
    // i + 1. Each variable gets a REAL or TEXT column under its quoted name.
    QString create = QStringLiteral("CREATE TABLE qsd_cases(case_number INTEGER PRIMARY KEY");
    QString insert = QStringLiteral("INSERT INTO qsd_cases VALUES(?");
    for (const Variable &v : data.variables) {
        create += QStringLiteral(", ") + quoted(v.name) +
                  (v.isString() ? QStringLiteral(" TEXT") : QStringLiteral(" REAL"));
        insert += QStringLiteral(", ?");
    }
    create += QStringLiteral(")");
    insert += QStringLiteral(")");
    if (!db.exec(create.toUtf8().constData(), error))
        return false;
    {
        Statement row(db, insert);
        if (!row.ok()) {
            *error = db.message();
            return false;
        }
        for (qsizetype r = 0; r < data.cases; ++r) {
            // Case numbers are 1-based, and load reads cases back in their order.
            sqlite3_bind_int64(row.get(), 1, r + 1);
            for (int i = 0; i < data.variables.size(); ++i) {
                const Variable &v = data.variables.at(i);
                if (v.isString())
                    row.bind(i + 2, v.strings.at(r));
                else
                    row.bind(i + 2, v.numbers[size_t(r)]);
            }
            if (!row.step()) {
                *error = db.message();
                return false;
            }
        }
    }
    // The close result is reported too, since a failure there means the file may be incomplete.
    if (!db.exec("COMMIT;", error))
        return false;
    return db.close(error);
}

} // namespace

bool DataFile::save(const Dataset &data, const QString &path, QString *error)
{
    const QFileInfo target(path);
    // The temporary file lives in the target's own directory so the rename stays on one file
    // system and replaces the target in one step. For example, /d/x.qsd saved by process 42 uses
    // /d/.x.qsd.42.tmp.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".%1.tmp").arg(::getpid());
    ::unlink(FileNames::encodeName(temp).constData());
    // A leftover with the same name is removed first; SQLITE_OPEN_CREATE would otherwise open it
    // and CREATE TABLE would fail.
    QString reason;
    bool ok = writeDatabase(data, temp, &reason);
    if (ok && !syncFile(temp)) {
        ok = false;
        reason = QStringLiteral("cannot flush the new file to disk");
    }
    // errno is read straight after the failed rename, before any other call can change it.
    if (ok && std::rename(FileNames::encodeName(temp).constData(),
                          FileNames::encodeName(path).constData()) != 0) {
        ok = false;
        reason = QString::fromLocal8Bit(strerror(errno));
    }
    // Each failure removes the temporary file, and the target is left untouched.
    if (!ok) {
        ::unlink(FileNames::encodeName(temp).constData());
        *error = path + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

bool DataFile::load(const QString &path, Dataset *out, QString *error)
{
    auto fail = [&](const QString &reason) {
        *error = path + QStringLiteral(": ") + reason;
        return false;
    };
    // This check gives a clear message for a missing path before SQLite reports its own error.
    if (!QFileInfo(FileNames::ioPath(path)).isFile())
        return fail(QStringLiteral("no such data file"));
    Database db;
    QString reason;
    if (!db.open(path, SQLITE_OPEN_READONLY, &reason))
        return fail(reason);
    // Preparing fails when qsd_info is absent or the file is not an SQLite database, and SQLite's
    // reason is kept in the message.
    Statement info(db, QStringLiteral("SELECT key, value FROM qsd_info"));
    if (!info.ok())
        return fail(QStringLiteral("not a data file of this application (") + db.message() +
                    QStringLiteral(")"));
    Dataset data;
    QString format;
    // -1 marks an absent case count: the count check is then skipped and nothing is reserved.
    qint64 cases = -1;
    int rc;
    // Unknown keys are ignored. rc is kept so that a read error can be told apart from the end of
    // the rows.
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const QString key = info.text(0);
        if (key == u"format")
            format = info.text(1);
        else if (key == u"cases")
            cases = info.text(1).toLongLong();
        else if (key == u"weight")
            data.weightName = info.text(1);
        else if (key == u"filter")
            data.filterName = info.text(1);
    }
    if (rc != SQLITE_DONE)
        return fail(db.message());
    if (format != u"qsd 1")
        return fail(QStringLiteral("not a data file of this application"));
    Statement vars(db, QStringLiteral("SELECT name, type, format, label, missing FROM "
                                      "qsd_variables ORDER BY position"));
    if (!vars.ok())
        return fail(db.message());
    while ((rc = sqlite3_step(vars.get())) == SQLITE_ROW) {
        DisplayFormat f;
        // The format must parse, and whether it is a text format must agree with the stored type.
        // addVariable then rejects invalid names and names repeated in any letter case, so a
        // damaged dictionary fails here.
        if (!DisplayFormat::parse(vars.text(2), &f) || f.isString() != (vars.text(1) == u"string"))
            return fail(QStringLiteral("damaged dictionary entry of %1").arg(vars.text(0)));
        if (!data.addVariable(vars.text(0), f, &reason))
            return fail(QStringLiteral("damaged dictionary: ") + reason);
        Variable &v = data.variables.last();
        v.label = vars.text(3);
        if (!missingFromJson(vars.text(4), &v.missing))
            return fail(QStringLiteral("damaged missing values of %1").arg(v.name));
    }
    if (rc != SQLITE_DONE)
        return fail(db.message());
    Statement labels(db, QStringLiteral("SELECT variable, value, label FROM qsd_value_labels"));
    if (!labels.ok())
        return fail(db.message());
    while ((rc = sqlite3_step(labels.get())) == SQLITE_ROW) {
        // Lookup ignores letter case. A string variable's label key is read as text, and a numeric
        // one's as a double.
        Variable *v = data.find(labels.text(0));
        if (!v)
            return fail(QStringLiteral("a value label of an unknown variable"));
        if (v->isString())
            v->textLabels.insert(labels.text(1), labels.text(2));
        else
            v->numberLabels.insert(sqlite3_column_double(labels.get(), 1), labels.text(2));
    }
    if (rc != SQLITE_DONE)
        return fail(db.message());
    // Columns are selected in dictionary order, so result column i + 1 is variable i. data.cases
    // is still 0, so each column starts empty and rows are appended.
    QString select = QStringLiteral("SELECT case_number");
    for (const Variable &v : data.variables)
        select += QStringLiteral(", ") + quoted(v.name);
    select += QStringLiteral(" FROM qsd_cases ORDER BY case_number");
    Statement rows(db, select);
    if (!rows.ok())
        return fail(db.message());
    // Only numeric columns are reserved, from the declared count, with -1 becoming 0.
    for (Variable &v : data.variables) {
        if (!v.isString())
            v.numbers.reserve(size_t(std::max<qint64>(cases, 0)));
    }
    qint64 count = 0;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        for (int i = 0; i < data.variables.size(); ++i) {
            Variable &v = data.variables[i];
            // A string variable takes any stored type as text, and NULL becomes empty text. For a
            // numeric variable, integers and reals become doubles, NULL becomes system-missing,
            // and text or a blob fails with the 1-based case number.
            const int type = sqlite3_column_type(rows.get(), i + 1);
            if (v.isString()) {
                v.strings.append(rows.text(i + 1));
            } else if (type == SQLITE_NULL) {
                v.numbers.push_back(SysMis);
            } else if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                v.numbers.push_back(sqlite3_column_double(rows.get(), i + 1));
            } else {
                return fail(QStringLiteral("case %1: a string where %2 needs a number")
                                .arg(count + 1)
                                .arg(v.name));
            }
        }
        ++count;
    }
    if (rc != SQLITE_DONE)
        return fail(db.message());
    // The number of rows read must match the count in qsd_info when one was stored.
    if (cases >= 0 && count != cases)
        return fail(QStringLiteral("%1 cases where the file says %2").arg(count).arg(cases));
    data.cases = count;
    // Weight and filter names must name loaded variables, in any letter case. *out is replaced
    // only after this last check, so a failed load leaves it as it was.
    if ((!data.weightName.isEmpty() && !data.find(data.weightName)) ||
        (!data.filterName.isEmpty() && !data.find(data.filterName)))
        return fail(QStringLiteral("the weight or filter variable is missing"));
    *out = std::move(data);
    return true;
}
