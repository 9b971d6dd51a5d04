/*
 * Reads delimited text into a Dataset. readFile maps the file when it can, and readBytes turns
 * Windows-1252 into UTF-8; both end in read. read takes names from the first record when no
 * columns are given, counts line ends to reserve column storage, then parses records with
 * RecordParser, whose fields point into the input bytes. An inferred column starts numeric; once
 * it meets a non-number it is flipped to text and refilled in a second pass over the same bytes.
 * Pages of a mapped file are released once passed, and the widths and decimals seen become display
 * formats.
 */
#include "CsvReader.h"

#include "FileNames.h"
#include "TextDecoding.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace {

// A view into the input bytes without the enclosing qualifiers. Doubled qualifiers stay doubled in
// p and n until fieldText collapses them, so the input must outlive every Field.
struct Field
{
    const char *p = nullptr;
    qsizetype n = 0;
    bool escaped = false; // holds doubled qualifiers
};

// Reads records one by one, tracking physical lines (quoted fields may hold line ends).
class RecordParser
{
public:
    RecordParser(const char *data, qsizetype size, const bool *delimiter, char qualifier)
        : m_d(data), m_n(size), m_delimiter(delimiter), m_q(qualifier)
    {
        // m_stop holds the bytes that end an unquoted field: each delimiter, CR and LF, plus the
        // qualifier, so that a quote in mid-field can be reported. A qualifier of 0 means no
        // quoting.
        for (int c = 0; c < 256; ++c)
            m_stop[c] = delimiter[c];
        m_stop[uchar('\n')] = m_stop[uchar('\r')] = true;
        if (m_q)
            m_stop[uchar(m_q)] = true;
    }

    qsizetype pos() const { return m_pos; }
    qsizetype line() const { return m_line; }

    // 1: a record (blank set for an empty line), 0: no more data, -1: error.
    int next(std::vector<Field> *fields, bool *blank, qsizetype *recordLine, QString *error)
    {
        // A record ends at LF, CR or CRLF outside quotes, or at the end of data. A last line
        // without a line end is still read, and data ending in a line end gives no extra record.
        // blank is set only when the record starts with a line end; such a record carries one
        // empty field.
        fields->clear();
        if (m_pos >= m_n)
            return 0;
        *recordLine = m_line;
        *blank = m_d[m_pos] == '\n' || m_d[m_pos] == '\r';
        for (;;) {
            Field f;
            if (m_q && m_pos < m_n && m_d[m_pos] == m_q) {
                const qsizetype startLine = m_line;
                qsizetype i = m_pos + 1;
                f.p = m_d + i;
                for (;;) {
                    // Example: for "a""b" the search finds the first inner quote and sees a second
                    // one after it. It sets escaped and searches on from past both; the closing
                    // quote then gives a field of the four bytes a""b.
                    const void *hit = std::memchr(m_d + i, m_q, size_t(m_n - i));
                    if (!hit) {
                        *error = QStringLiteral("line %1, column %2: a quoted value is not closed")
                                     .arg(startLine)
                                     .arg(fields->size() + 1);
                        return -1;
                    }
                    const qsizetype at = static_cast<const char *>(hit) - m_d;
                    m_line += std::count(m_d + i, m_d + at, '\n');
                    if (at + 1 < m_n && m_d[at + 1] == m_q) {
                        f.escaped = true;
                        i = at + 2;
                        continue;
                    }
                    f.n = (m_d + at) - f.p;
                    m_pos = at + 1;
                    break;
                }
                // Only a delimiter, a line end or the end of data may follow the closing quote.
                // Columns in messages are 1-based field numbers.
                if (m_pos < m_n && !m_delimiter[uchar(m_d[m_pos])] && m_d[m_pos] != '\n' &&
                    m_d[m_pos] != '\r') {
                    *error = QStringLiteral("line %1, column %2: text after the closing quote")
                                 .arg(m_line)
                                 .arg(fields->size() + 1);
                    return -1;
                }
            } else {
                f.p = m_d + m_pos;
                qsizetype i = m_pos;
                while (i < m_n && !m_stop[uchar(m_d[i])])
                    ++i;
                // A qualifier can only open a field, so a quote in the middle of an unquoted
                // value, or after leading spaces, is an error.
                if (i < m_n && m_q && m_d[i] == m_q) {
                    *error = QStringLiteral("line %1, column %2: a quote inside a value that does "
                                            "not start with one")
                                 .arg(m_line)
                                 .arg(fields->size() + 1);
                    return -1;
                }
                f.n = i - m_pos;
                m_pos = i;
            }
            fields->push_back(f);
            if (m_pos >= m_n)
                return 1;
            const char c = m_d[m_pos++];
            if (c == '\n') {
                ++m_line;
                return 1;
            }
            if (c == '\r') {
                if (m_pos < m_n && m_d[m_pos] == '\n')
                    ++m_pos;
                ++m_line;
                return 1;
            }
        }
    }

private:
    const char *m_d;
    qsizetype m_n;
    const bool *m_delimiter;
    char m_q;
    bool m_stop[256] = {};
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
};

// Releases the pages of a mapped file that the reader has passed, so that a large file
// does not stay in memory next to its columns.
class PageReleaser
{
public:
    PageReleaser(const char *base, bool enabled) : m_base(base), m_enabled(enabled) {}
    void passed(qsizetype offset)
    {
        // Acts only once 512 KiB have passed since the last release, and releases up to the last
        // 4096-byte boundary before offset. Example: m_done 0 and offset 1,000,000 release the
        // first 999,424 bytes.
        constexpr qsizetype Step = 512 << 10;
        if (!m_enabled || offset - m_done < Step)
            return;
        const qsizetype page = 4096;
        const qsizetype end = offset / page * page;
        madvise(const_cast<char *>(m_base) + m_done, size_t(end - m_done), MADV_DONTNEED);
        m_done = end;
    }

private:
    const char *m_base;
    bool m_enabled;
    qsizetype m_done = 0;
};

// Spaces and tabs around the value are ignored, and an empty value is system-missing. A leading
// "+" is skipped because from_chars rejects it. A digit or "." must come first after an optional
// "-", which keeps words such as inf out. from_chars must consume every byte, so "12abc" and "1,5"
// fail.
bool parseNumber(const char *p, qsizetype n, double *value, int *decimals)
{
    const char *b = p;
    const char *e = p + n;
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t'))
        --e;
    if (b == e) {
        *value = SysMis;
        return true;
    }
    if (*b == '+')
        ++b;
    const char *digits = b < e && *b == '-' ? b + 1 : b;
    if (digits >= e || !(std::isdigit(uchar(*digits)) || *digits == '.'))
        return false;
    const auto [ptr, ec] = std::from_chars(b, e, *value);
    if (ec != std::errc() || ptr != e)
        return false;
    // decimals keeps the most digits seen after a point and is raised only by values that parsed:
    // "3.250" gives 3, and "1e-3" leaves it as it was.
    const char *dot = static_cast<const char *>(std::memchr(b, '.', size_t(e - b)));
    if (dot) {
        const char *d = dot + 1;
        while (d < e && std::isdigit(uchar(*d)))
            ++d;
        *decimals = std::max(*decimals, int(d - dot - 1));
    }
    return true;
}

QString fieldText(const Field &f, char qualifier)
{
    QString text = QString::fromUtf8(f.p, f.n);
    if (f.escaped)
        text.replace(QString(2, QLatin1Char(qualifier)), QString(QLatin1Char(qualifier)));
    return text;
}

// The codes of the texts a string column has seen, by their bytes: categorical columns find
// their value here without making a string. Gives up after a few hundred distinct texts.
class TextCache
{
public:
    // Past Limit, add stores nothing more. Texts already cached are still found; later ones are
    // decoded and interned every time.
    static constexpr int Limit = 256;
    // -1 when not cached.
    qint64 find(const char *p, qsizetype n) const
    {
        for (const Entry &e : m_entries) {
            if (e.bytes.size() == n && std::memcmp(e.bytes.constData(), p, size_t(n)) == 0)
                return e.code;
        }
        return -1;
    }
    void add(const char *p, qsizetype n, quint32 code)
    {
        if (m_entries.size() < Limit)
            m_entries.push_back({QByteArray(p, n), code});
    }

private:
    struct Entry
    {
        QByteArray bytes;
        quint32 code;
    };
    std::vector<Entry> m_entries;
};

bool hasHighBytes(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (uchar(p[i]) >= 0x80)
            return true;
    }
    return false;
}

} // namespace

bool CsvReader::readFile(const QString &path, const Options &options, Dataset *out, QString *error)
{
    QFile file(FileNames::ioPath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    if (!file.isSequential() && file.size() > 0) {
        uchar *map = file.map(0, file.size());
        if (map) {
            const char *data = reinterpret_cast<const char *>(map);
            madvise(map, size_t(file.size()), MADV_SEQUENTIAL);
            // Windows-1252 text is converted as a whole, so its bytes are copied out of the map;
            // only the direct path reads the map and releases its pages. The map stays until read
            // returns, since fields point into it.
            const bool ok =
                options.windows1252
                    ? readBytes(QByteArray(data, file.size()), path, options, out, error)
                    : read(data, file.size(), path, options, out, error, true);
            file.unmap(map);
            return ok;
        }
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return readBytes(bytes, path, options, out, error);
}

bool CsvReader::readBytes(const QByteArray &bytes, const QString &sourceName,
                          const Options &options, Dataset *out, QString *error)
{
    // These bytes belong to a QByteArray, so page release stays off; dropping pages of heap memory
    // would discard their contents.
    if (options.windows1252) {
        const QByteArray utf8 = TextDecoding::fromWindows1252(bytes).toUtf8();
        return read(utf8.constData(), utf8.size(), sourceName, options, out, error, false);
    }
    return read(bytes.constData(), bytes.size(), sourceName, options, out, error, false);
}

bool CsvReader::read(const char *data, qsizetype size, const QString &sourceName,
                     const Options &options, Dataset *out, QString *error, bool mapped)
{
    auto fail = [&](const QString &reason) {
        *error = sourceName + QStringLiteral(", ") + reason;
        return false;
    };
    qsizetype start = 0;
    // The byte order mark is skipped so the first name does not carry it. start is added back
    // wherever offsets into the whole buffer are needed.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        start = 3;
    bool delimiter[256] = {};
    for (const char c : options.delimiters)
        delimiter[uchar(c)] = true;
    if (options.delimiters.isEmpty())
        delimiter[uchar(',')] = true;
    const char q = options.qualifier;
    if (q && delimiter[uchar(q)])
        return fail(QStringLiteral("the qualifier cannot also be a delimiter"));

    const bool infer = options.columns.isEmpty();
    // firstCase is a physical line number. It defaults to 2 when names come from the first line
    // and 1 otherwise. Records starting before it are skipped, so with given columns and firstCase
    // 2 a header line is not read as data.
    const int firstCase = options.firstCase > 0 ? options.firstCase : (infer ? 2 : 1);
    RecordParser parser(data + start, size - start, delimiter, q);
    std::vector<Field> fields;
    bool blank = false;
    qsizetype line = 0;

    auto checkedText = [&](const Field &f, qsizetype column, QString *text) {
        // Length and UTF-8 are checked before any text is made; line is the start line of the
        // current record, captured by reference.
        if (f.n > MaxFieldBytes) {
            *error = sourceName + QStringLiteral(", line %1, column %2: a value longer than %3 "
                                                 "bytes")
                                      .arg(line)
                                      .arg(column + 1)
                                      .arg(MaxFieldBytes);
            return false;
        }
        if (hasHighBytes(f.p, f.n) && !TextDecoding::isValidUtf8(QByteArrayView(f.p, f.n))) {
            *error = sourceName + QStringLiteral(", line %1, column %2: not valid UTF-8 (name "
                                                 "the file's encoding with /ENCODING)")
                                      .arg(line)
                                      .arg(column + 1);
            return false;
        }
        *text = fieldText(f, q);
        return true;
    };

    Dataset ds;
    QList<Column> columns = options.columns;
    if (infer) {
        QString reason;
        const int r = parser.next(&fields, &blank, &line, &reason);
        if (r < 0)
            return fail(reason);
        // Empty input or a blank first line leaves no names. Each name is trimmed and starts as a
        // numeric F8.0 column.
        if (r == 0 || blank)
            return fail(QStringLiteral("line 1: no variable names on the first line"));
        if (qsizetype(fields.size()) > MaxColumns)
            return fail(QStringLiteral("line 1: more than %1 variables").arg(MaxColumns));
        for (qsizetype c = 0; c < qsizetype(fields.size()); ++c) {
            QString name;
            if (!checkedText(fields[size_t(c)], c, &name))
                return false;
            columns.append({name.trimmed(), DisplayFormat{QStringLiteral("F"), 8, 0}});
        }
    }
    for (qsizetype c = 0; c < columns.size(); ++c) {
        QString reason;
        if (!ds.addVariable(columns.at(c).name, columns.at(c).format, &reason))
            return fail(QStringLiteral("line 1, column %1: %2").arg(c + 1).arg(reason));
    }
    const qsizetype dataStart = parser.pos();

    // Reserving for every line keeps the columns from growing by copies.
    {
        // The count is 1 plus the LF bytes after the names, an upper bound on records for LF and
        // CRLF files; quoted line ends add to it. It runs in 1 MiB chunks so the pages passed can
        // be released as it goes.
        PageReleaser counter(data, mapped);
        qsizetype lines = 1;
        for (qsizetype i = start + dataStart; i < size;) {
            const qsizetype chunk = std::min<qsizetype>(size - i, 1 << 20);
            lines += std::count(data + i, data + i + chunk, '\n');
            i += chunk;
            counter.passed(i);
        }
        for (Variable &v : ds.variables) {
            if (v.isString())
                v.strings.reserve(lines);
            else
                v.numbers.reserve(size_t(lines));
        }
    }

    const qsizetype ncols = columns.size();
    std::vector<TextCache> caches(static_cast<size_t>(ncols));
    std::vector<char> flipped(size_t(ncols), 0);
    std::vector<int> decimals(size_t(ncols), 0);
    std::vector<qsizetype> widths(size_t(ncols), 1);
    PageReleaser releaser(data, mapped);
    qsizetype cases = 0;
    QString text;
    for (;;) {
        QString reason;
        const int r = parser.next(&fields, &blank, &line, &reason);
        if (r < 0)
            return fail(reason);
        if (r == 0)
            break;
        releaser.passed(start + parser.pos());
        if (blank || line < firstCase)
            continue;
        if (qsizetype(fields.size()) != ncols) {
            // The reported column is the first missing or first extra one: with 3 variables, 2
            // values report column 3 and 5 values report column 4.
            return fail(QStringLiteral("line %1, column %2: %3 values where %4 variables are")
                            .arg(line)
                            .arg(std::min<qsizetype>(qsizetype(fields.size()), ncols) + 1)
                            .arg(fields.size())
                            .arg(ncols));
        }
        for (qsizetype c = 0; c < ncols; ++c) {
            Variable &v = ds.variables[c];
            const Field &f = fields[size_t(c)];
            if (v.isString()) {
                // A cache hit by raw bytes skips decoding and the UTF-8 check, which the same
                // bytes already passed. Escaped fields bypass the cache because their bytes differ
                // from their text.
                if (!f.escaped) {
                    const qint64 code = caches[size_t(c)].find(f.p, f.n);
                    if (code >= 0) {
                        v.strings.appendCode(quint32(code));
                        continue;
                    }
                }
                if (!checkedText(f, c, &text))
                    return false;
                widths[size_t(c)] = std::max(widths[size_t(c)], text.size());
                const quint32 code = v.strings.intern(text);
                v.strings.appendCode(code);
                if (!f.escaped)
                    caches[size_t(c)].add(f.p, f.n, code);
                continue;
            }
            if (flipped[size_t(c)])
                continue;
            double value = SysMis;
            // A quoted value without doubled qualifiers parses like an unquoted one, since p
            // excludes the quotes. With inferred columns a non-number flips the column to text;
            // with given columns it is an error that quotes at most 40 bytes.
            if (f.escaped || !parseNumber(f.p, f.n, &value, &decimals[size_t(c)])) {
                if (infer) {
                    flipped[size_t(c)] = 1;
                    continue;
                }
                return fail(QStringLiteral("line %1, column %2: \"%3\" is not a number for "
                                           "variable %4")
                                .arg(line)
                                .arg(c + 1)
                                .arg(QString::fromUtf8(f.p, std::min<qsizetype>(f.n, 40)))
                                .arg(v.name));
            }
            if (f.n > 0)
                widths[size_t(c)] = std::max(widths[size_t(c)], f.n);
            v.numbers.push_back(value);
        }
        ++cases;
    }
    ds.cases = cases;

    if (std::find(flipped.begin(), flipped.end(), 1) != flipped.end()) {
        // Columns that turned out to hold text are read again as text.
        for (qsizetype c = 0; c < ncols; ++c) {
            if (flipped[size_t(c)]) {
                Variable &v = ds.variables[c];
                // The swap frees the numbers, including those read before the flip; the second
                // pass fills every case of this column as text.
                std::vector<double>().swap(v.numbers);
                v.format = DisplayFormat{QStringLiteral("A"), 1, 0};
                widths[size_t(c)] = 1;
            }
        }
        RecordParser again(data + start, size - start, delimiter, q);
        while (again.pos() < dataStart) {
            QString reason;
            if (again.next(&fields, &blank, &line, &reason) <= 0)
                break;
        }
        PageReleaser second(data, mapped);
        for (;;) {
            QString reason;
            const int r = again.next(&fields, &blank, &line, &reason);
            // The first pass already read these bytes without error, so any non-record result just
            // ends the loop. The same blank and firstCase filter keeps the strings aligned with
            // the cases.
            if (r <= 0)
                break;
            second.passed(start + again.pos());
            if (blank || line < firstCase)
                continue;
            for (qsizetype c = 0; c < ncols; ++c) {
                if (!flipped[size_t(c)])
                    continue;
                if (!checkedText(fields[size_t(c)], c, &text))
                    return false;
                widths[size_t(c)] = std::max(widths[size_t(c)], text.size());
                ds.variables[c].strings.append(text);
            }
        }
    }
    for (qsizetype c = 0; c < ncols; ++c) {
        Variable &v = ds.variables[c];
        if (v.isString()) {
            // Only inferred or flipped string columns take their width from the longest text,
            // capped at MaxFieldBytes; given string columns keep theirs.
            if (infer || flipped[size_t(c)])
                v.format.width = int(std::min<qsizetype>(widths[size_t(c)], MaxFieldBytes));
        } else if (infer) {
            // Inferred numeric columns cap decimals at 16 and clamp the width to 8..40. Example:
            // values 12.5 and 3.125 give decimals 3 and width 8.
            v.format.decimals = std::min(decimals[size_t(c)], 16);
            v.format.width = int(std::clamp<qsizetype>(widths[size_t(c)], 8, 40));
        }
    }
    *out = std::move(ds);
    return true;
}
