#include "SettingsStore.h"

#include "Platform.h"
#include "ProductInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

// The file format. Read: the first non-blank line must be "Windows Registry Editor Version 5.00";
// the text may be UTF-8 (with or without a byte order mark) or UTF-16 with a byte order mark, with
// CR LF, CR or LF line ends. Written: UTF-8 without a byte order mark, CR LF line ends, one blank
// line after the header and after every section, like an export; comment lines (";") are kept in
// place.
//
// The file counts as damaged, and then reads as empty and is never rewritten by a read, when:
// its bytes cannot be decoded (invalid UTF-8, odd-length UTF-16, NUL characters); the header is
// missing or different; a line other than a blank or a comment stands before the first section;
// a section line lacks its closing bracket, names no key, or deletes a key ("[-...]"); a value
// line is neither @= nor a quoted name followed by "="; a quoted name or string is unterminated
// or followed by other text; a value's data is none of a string, "-", dword: or hex...:; or the
// file ends inside a hex value continued with "\". A file of zero bytes or only blanks is empty,
// not damaged. The first write that replaces a damaged file first copies it to
// "<file>.damaged-<yyyyMMdd-HHmmss>". A file that exists but cannot be read makes writes fail,
// since its content could not be kept.

namespace {

const QLatin1StringView kHeader("Windows Registry Editor Version 5.00");
constexpr qsizetype kMaxValueLength = 254; // longer values did not fit the 255-character buffer
constexpr int kLockTimeoutMs = 10000;
// Writers hold the lock for milliseconds; a lock this old is left by a hung or remote process.
// Dead local holders are recognised at once by QLockFile's process check.
constexpr int kStaleLockMs = 30000;

// Upper-cases each UTF-16 unit with the simple mapping, as the registry compares names.
QString fold(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char32_t up = QChar::toUpper(char32_t(s[i].unicode()));
        dst[i] = up <= 0xFFFF ? QChar(char16_t(up)) : s[i];
    }
    return out;
}

bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] &&
            QChar::toUpper(char32_t(a[i].unicode())) != QChar::toUpper(char32_t(b[i].unicode())))
            return false;
    }
    return true;
}

QStringList splitKeyPath(QStringView path)
{
    QStringList parts;
    for (QStringView part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts.append(part.toString());
    return parts;
}

struct Entry
{
    enum Kind
    {
        String,
        Other,
        Comment
    };
    Kind kind = String;
    QString name;    // "" is the key's default value ("@")
    QString text;    // String: the data
    QStringList raw; // Other, Comment: the lines as they stood
};

struct Section
{
    QString path; // as written between the brackets
    QList<Entry> entries;

    Entry *find(QStringView name)
    {
        for (Entry &e : entries) {
            if (e.kind != Entry::Comment && sameName(e.name, name))
                return &e;
        }
        return nullptr;
    }
};

struct Document
{
    QStringList preamble; // comments before the first section
    QList<Section> sections;
    // Derived by reindex(): folded key path -> section index / display path / sub-key names.
    // Every key counts, also those only implied by a deeper key.
    QHash<QString, qsizetype> sectionOf;
    QHash<QString, QString> displayOf;
    QHash<QString, QStringList> children;

    void reindex()
    {
        sectionOf.clear();
        displayOf.clear();
        children.clear();
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const QStringList parts = splitKeyPath(sections[i].path);
            QString folded;
            QString display;
            for (qsizetype j = 0; j < parts.size(); ++j) {
                const QString parent = folded;
                if (j > 0) {
                    folded += QLatin1Char('\\');
                    display += QLatin1Char('\\');
                }
                folded += fold(parts[j]);
                display += parts[j];
                if (!displayOf.contains(folded)) {
                    displayOf.insert(folded, display);
                    if (j > 0)
                        children[parent].append(parts[j]);
                }
            }
            sectionOf.insert(folded, i);
        }
        for (QStringList &names : children) {
            std::sort(names.begin(), names.end(),
                      [](const QString &a, const QString &b) { return fold(a) < fold(b); });
        }
    }

    bool exists(const QString &folded) const { return displayOf.contains(folded); }

    Section *section(const QString &folded)
    {
        const auto it = sectionOf.constFind(folded);
        return it == sectionOf.cend() ? nullptr : &sections[*it];
    }

    // The section of a key, appended when missing; existing ancestors keep their spelling.
    Section &sectionFor(const QStringList &parts, const QString &folded)
    {
        if (Section *s = section(folded))
            return *s;
        QString prefix;
        QString display;
        for (qsizetype j = 0; j < parts.size(); ++j) {
            prefix += (j > 0 ? QStringLiteral("\\") : QString()) + fold(parts[j]);
            const auto known = displayOf.constFind(prefix);
            display = known != displayOf.cend()
                          ? *known
                          : display + (j > 0 ? QStringLiteral("\\") : QString()) + parts[j];
        }
        sections.append(Section{display, {}});
        reindex();
        return sections.last();
    }
};

// Reads a quoted text at view[0] with \\ and \" escapes; *end is the index after the quote.
bool parseQuoted(QStringView view, QString *out, qsizetype *end)
{
    out->clear();
    for (qsizetype i = 1; i < view.size(); ++i) {
        const QChar c = view[i];
        if (c == QLatin1Char('\\') && i + 1 < view.size() &&
            (view[i + 1] == QLatin1Char('\\') || view[i + 1] == QLatin1Char('"'))) {
            out->append(view[++i]);
        } else if (c == QLatin1Char('"')) {
            *end = i + 1;
            return true;
        } else {
            out->append(c);
        }
    }
    return false;
}

bool isHexType(QStringView data)
{
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive))
        return true;
    if (!data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive))
        return false;
    const qsizetype close = data.indexOf(QLatin1String("):"));
    if (close <= 4)
        return false;
    for (QChar c : data.mid(4, close - 4)) {
        if (!isxdigit(c.toLatin1()))
            return false;
    }
    return true;
}

bool decode(const QByteArray &bytes, QString *text, QString *why)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    }
    if (encoding != QStringConverter::Utf8 && (bytes.size() - skip) % 2 != 0) {
        *why = QStringLiteral("UTF-16 text of odd length");
        return false;
    }
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    *text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    if (decoder.hasError()) {
        *why = encoding == QStringConverter::Utf8 ? QStringLiteral("not valid UTF-8 text")
                                                  : QStringLiteral("not valid UTF-16 text");
        return false;
    }
    if (text->contains(QChar(0))) {
        *why = QStringLiteral("NUL characters in the text");
        return false;
    }
    // A surrogate without its partner has no character to stand for: written back it would
    // turn into "?" and the value would change.
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (c.isHighSurrogate() && i + 1 < text->size() && text->at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            *why = QStringLiteral("a lone UTF-16 surrogate in the text");
            return false;
        }
    }
    return true;
}

QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool parse(const QByteArray &bytes, Document *doc, QString *why)
{
    QString text;
    if (!decode(bytes, &text, why))
        return false;
    const QList<QStringView> lines = splitLines(text);
    qsizetype n = 0;
    while (n < lines.size() && lines[n].trimmed().isEmpty())
        ++n;
    if (n == lines.size())
        return true;
    if (lines[n].trimmed() != kHeader) {
        *why = QStringLiteral("the first line is not \"%1\"").arg(kHeader);
        return false;
    }
    const auto fail = [&](qsizetype line, const QString &what) {
        *why = QStringLiteral("line %1: %2").arg(line + 1).arg(what);
        return false;
    };
    QHash<QString, qsizetype> sectionOf;
    qsizetype current = -1;
    for (++n; n < lines.size(); ++n) {
        const QStringView line = lines[n];
        const QStringView t = line.trimmed();
        if (t.isEmpty())
            continue;
        if (t.startsWith(QLatin1Char(';'))) {
            if (current < 0)
                doc->preamble.append(line.toString());
            else
                doc->sections[current].entries.append(
                    Entry{Entry::Comment, {}, {}, {line.toString()}});
            continue;
        }
        if (t.startsWith(QLatin1Char('['))) {
            if (!t.endsWith(QLatin1Char(']')))
                return fail(n, QStringLiteral("a key line without its closing bracket"));
            const QStringView inner = t.mid(1, t.size() - 2);
            if (inner.startsWith(QLatin1Char('-')))
                return fail(n, QStringLiteral("a key deletion"));
            const QStringList parts = splitKeyPath(inner);
            if (parts.isEmpty())
                return fail(n, QStringLiteral("a key line without a key"));
            const QString folded = fold(parts.join(QLatin1Char('\\')));
            // A key listed twice is merged into its first section, as an import would merge it.
            current = sectionOf.value(folded, -1);
            if (current < 0) {
                current = doc->sections.size();
                sectionOf.insert(folded, current);
                doc->sections.append(Section{inner.toString(), {}});
            }
            continue;
        }
        if (current < 0)
            return fail(n, QStringLiteral("text outside any key"));

        Entry entry;
        qsizetype pos = 0;
        if (t.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (t.startsWith(QLatin1Char('"'))) {
            if (!parseQuoted(t, &entry.name, &pos))
                return fail(n, QStringLiteral("an unterminated value name"));
        } else {
            return fail(n, QStringLiteral("not a value"));
        }
        const QStringView afterName = t.mid(pos).trimmed();
        if (!afterName.startsWith(QLatin1Char('=')))
            return fail(n, QStringLiteral("a value without \"=\""));
        const QStringView data = afterName.mid(1).trimmed();
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype end = 0;
            if (!parseQuoted(data, &entry.text, &end))
                return fail(n, QStringLiteral("an unterminated string"));
            if (!data.mid(end).trimmed().isEmpty())
                return fail(n, QStringLiteral("text after a string"));
        } else if (data == QLatin1String("-") ||
                   data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            entry.kind = Entry::Other;
            entry.raw.append(line.toString());
        } else if (isHexType(data)) {
            entry.kind = Entry::Other;
            entry.raw.append(line.toString());
            while (entry.raw.last().trimmed().endsWith(QLatin1Char('\\'))) {
                if (++n == lines.size())
                    return fail(n - 1, QStringLiteral("the file ends inside a value"));
                entry.raw.append(lines[n].toString());
            }
        } else {
            return fail(n, QStringLiteral("a value of unknown type"));
        }
        Section &section = doc->sections[current];
        if (Entry *existing = section.find(entry.name)) {
            entry.name = existing->name;
            *existing = std::move(entry);
        } else {
            section.entries.append(std::move(entry));
        }
    }
    doc->reindex();
    return true;
}

QString quoted(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QByteArray serialise(const Document &doc)
{
    const QLatin1StringView eol("\r\n");
    QString out = kHeader + eol + eol;
    for (const QString &line : doc.preamble)
        out += line + eol;
    if (!doc.preamble.isEmpty())
        out += eol;
    for (const Section &section : doc.sections) {
        out += QLatin1Char('[') + section.path + QLatin1Char(']') + eol;
        for (const Entry &e : section.entries) {
            if (e.kind == Entry::String) {
                out += (e.name.isEmpty() ? QStringLiteral("@") : quoted(e.name)) +
                       QLatin1Char('=') + quoted(e.text) + eol;
            } else {
                for (const QString &line : e.raw)
                    out += line + eol;
            }
        }
        out += eol;
    }
    return out.toUtf8();
}

bool storable(QStringView s)
{
    for (QChar c : s) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

// What identifies one version of the file: a rewrite gets a new inode, an edit in place a new
// size or time.
struct FileStamp
{
    int error = ENOENT;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;

    bool operator==(const FileStamp &) const = default;

    static FileStamp of(const struct stat &st)
    {
        FileStamp s;
        s.error = 0;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return s;
    }

    static FileStamp ofPath(const QString &path)
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            FileStamp s;
            s.error = errno;
            return s;
        }
        return of(st);
    }
};

struct KeyRef
{
    QStringList parts; // hive name first
    QString folded;
};

KeyRef keyRef(SettingsStore::Hive hive, const QString &keyPath)
{
    KeyRef ref;
    ref.parts.append(hive == SettingsStore::Hive::CurrentUser
                         ? QStringLiteral("HKEY_CURRENT_USER")
                         : QStringLiteral("HKEY_CLASSES_ROOT"));
    ref.parts += splitKeyPath(keyPath);
    ref.folded = fold(ref.parts.join(QLatin1Char('\\')));
    return ref;
}

const QString kMakerPath = QStringLiteral("Software\\Qorv\\");

} // namespace

struct SettingsStore::Data
{
    enum class State
    {
        Missing,
        Ok,
        Damaged,
        Unreadable
    };

    QString path;
    bool loaded = false;
    State state = State::Missing;
    FileStamp stamp;
    Document doc;
    QString problem; // why the file is damaged or unreadable
    QString lastError;
    // A create-on-read that failed is not retried until the file changes.
    bool createBlocked = false;
    FileStamp createBlockedAt;

    // Brings the parsed document up to date with the file; parses only when it changed.
    void refresh()
    {
        const FileStamp now = FileStamp::ofPath(path);
        if (loaded && now == stamp)
            return;
        loaded = true;
        doc = Document();
        problem.clear();
        stamp = now;
        if (now.error == ENOENT || now.error == ENOTDIR) {
            state = State::Missing;
            return;
        }
        state = State::Unreadable;
        QFile file;
        // Opened without waiting, so a FIFO in its place cannot hold the program up; the
        // check below refuses it.
        const int fd = now.error != 0 ? -1
                                      : ::open(QFile::encodeName(path).constData(),
                                               O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            problem = QString::fromLocal8Bit(strerror(now.error != 0 ? now.error : errno));
            if (fd >= 0)
                ::close(fd);
            return;
        }
        struct stat st;
        if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
            problem = QStringLiteral("not a regular file");
            return;
        }
        stamp = FileStamp::of(st);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            problem = file.errorString();
            return;
        }
        if (parse(bytes, &doc, &problem)) {
            state = State::Ok;
        } else {
            state = State::Damaged;
            doc = Document();
        }
    }

    void noteProblem()
    {
        if (state == State::Damaged)
            lastError = QStringLiteral("The settings file \"%1\" is damaged (%2); it is read as "
                                       "empty and kept until a setting is written.")
                            .arg(QDir::toNativeSeparators(path), problem);
        else if (state == State::Unreadable)
            lastError = QStringLiteral("The settings file \"%1\" cannot be read (%2).")
                            .arg(QDir::toNativeSeparators(path), problem);
    }

    bool keepDamagedCopy()
    {
        const QString base =
            path + QStringLiteral(".damaged-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString copy = base;
        for (int i = 1; QFileInfo::exists(copy); ++i)
            copy = base + QLatin1Char('-') + QString::number(i);
        if (QFile::copy(path, copy))
            return true;
        lastError =
            QStringLiteral("The damaged settings file \"%1\" could not be copied to \"%2\"; "
                           "it was not replaced.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy));
        return false;
    }

    // Applies a change under the lock to the file as it is now and replaces the file.
    // change() returns false when it changed nothing. A read never replaces a damaged file.
    bool mutate(const std::function<bool(Document &)> &change, bool fromRead)
    {
        const QString folder = QFileInfo(path).absolutePath();
        const bool folderIsNew = !QFileInfo::exists(folder);
        if (!QDir().mkpath(folder) ||
            (folderIsNew && !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner))) {
            lastError = QStringLiteral("The folder \"%1\" for the settings file cannot be made.")
                            .arg(QDir::toNativeSeparators(folder));
            return false;
        }
        QLockFile lock(path + QStringLiteral(".lock"));
        lock.setStaleLockTime(kStaleLockMs);
        if (!lock.tryLock(kLockTimeoutMs)) {
            lastError = QStringLiteral("The settings file \"%1\" is locked by another program.")
                            .arg(QDir::toNativeSeparators(path));
            return false;
        }
        refresh();
        if (state == State::Unreadable || (state == State::Damaged && fromRead)) {
            noteProblem();
            return false;
        }
        Document next = state == State::Ok ? doc : Document();
        if (!change(next))
            return true;
        if (state == State::Damaged && !keepDamagedCopy())
            return false;
        QSaveFile out(path);
        const QByteArray bytes = serialise(next);
        // The file can hold passwords: a new one is readable by its owner only (a file that
        // exists keeps its mode). The mode is set before anything is written.
        const bool fileIsNew = state == State::Missing;
        if (!out.open(QIODevice::WriteOnly) ||
            (fileIsNew && !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) ||
            out.write(bytes) != bytes.size() || !out.commit()) {
            lastError = QStringLiteral("The settings file \"%1\" cannot be written (%2).")
                            .arg(QDir::toNativeSeparators(path), out.errorString());
            return false;
        }
        doc = std::move(next);
        state = State::Ok;
        problem.clear();
        stamp = FileStamp::ofPath(path);
        return true;
    }

    // Opens a key with create: a missing key gets its own (empty) section in the file.
    void ensureKey(const KeyRef &key)
    {
        if (key.parts.size() < 2 || doc.exists(key.folded))
            return;
        if (state != State::Ok && state != State::Missing)
            return;
        if (createBlocked && createBlockedAt == stamp)
            return;
        const bool ok = mutate(
            [&](Document &d) {
                if (d.exists(key.folded))
                    return false;
                d.sectionFor(key.parts, key.folded);
                return true;
            },
            true);
        createBlocked = !ok;
        createBlockedAt = stamp;
    }
};

SettingsStore::SettingsStore(const QString &filePath) : d(std::make_unique<Data>())
{
    d->path = filePath;
}

SettingsStore::~SettingsStore() = default;

SettingsStore &SettingsStore::instance()
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<SettingsStore>> stores;
    static SettingsStore *current = nullptr;
    const QString path = defaultFilePath();
    QMutexLocker locker(&mutex);
    if (current && current->d->path == path)
        return *current;
    // Stores for earlier paths stay alive: a caller may still hold a reference.
    std::unique_ptr<SettingsStore> &slot = stores[path];
    if (!slot)
        slot = std::make_unique<SettingsStore>(path);
    current = slot.get();
    return *current;
}

QString SettingsStore::defaultFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable("QORV_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Qorv/registry.reg");
}

QString SettingsStore::filePath() const
{
    return d->path;
}

QString SettingsStore::read(Hive hive, const QString &keyPath, const QString &valueName)
{
    d->lastError.clear();
    const KeyRef key = keyRef(hive, keyPath);
    d->refresh();
    d->ensureKey(key);
    d->noteProblem();
    Section *section = d->doc.section(key.folded);
    const Entry *entry = section ? section->find(valueName) : nullptr;
    if (!entry || entry->kind != Entry::String || entry->text.size() > kMaxValueLength)
        return {};
    return entry->text;
}

bool SettingsStore::write(Hive hive, const QString &keyPath, const QString &valueName,
                          const QString &value)
{
    d->lastError.clear();
    if (!storable(keyPath) || !storable(valueName) || !storable(value)) {
        d->lastError =
            QStringLiteral("A setting with a line break cannot be stored (\"%1\").").arg(valueName);
        return false;
    }
    const KeyRef key = keyRef(hive, keyPath);
    // The file as last read already holds this value and has not changed since: nothing to
    // lock or write (start-up and shutdown write back mostly unchanged values).
    d->refresh();
    if (d->state == Data::State::Ok) {
        Section *current = d->doc.section(key.folded);
        const Entry *entry = current ? current->find(valueName) : nullptr;
        if (entry && entry->kind == Entry::String && entry->text == value)
            return true;
    }
    return d->mutate(
        [&](Document &doc) {
            Section &section = doc.sectionFor(key.parts, key.folded);
            if (Entry *entry = section.find(valueName)) {
                if (entry->kind == Entry::String && entry->text == value)
                    return false;
                entry->kind = Entry::String;
                entry->text = value;
                entry->raw.clear();
            } else {
                section.entries.append(Entry{Entry::String, valueName, value, {}});
            }
            return true;
        },
        false);
}

bool SettingsStore::keyExists(Hive hive, const QString &keyPath)
{
    d->lastError.clear();
    const KeyRef key = keyRef(hive, keyPath);
    d->refresh();
    d->noteProblem();
    return key.parts.size() < 2 || d->doc.exists(key.folded);
}

QStringList SettingsStore::subKeys(Hive hive, const QString &keyPath)
{
    d->lastError.clear();
    const KeyRef key = keyRef(hive, keyPath);
    d->refresh();
    d->noteProblem();
    return d->doc.children.value(key.folded);
}

QStringList SettingsStore::valueNames(Hive hive, const QString &keyPath)
{
    d->lastError.clear();
    const KeyRef key = keyRef(hive, keyPath);
    d->refresh();
    d->noteProblem();
    QStringList names;
    if (const Section *section = d->doc.section(key.folded)) {
        for (const Entry &e : section->entries) {
            if (e.kind != Entry::Comment)
                names.append(e.name);
        }
    }
    return names;
}

QString SettingsStore::readValue(const QString &subKey, const QString &valueName)
{
    return read(Hive::CurrentUser, ProductInfo::basePath() + subKey, valueName);
}

bool SettingsStore::writeValue(const QString &subKey, const QString &valueName,
                               const QString &value)
{
    return write(Hive::CurrentUser, ProductInfo::basePath() + subKey, valueName, value);
}

QString SettingsStore::readProgramSetting(const QString &valueName)
{
    return readValue(QStringLiteral("Jobwright"), valueName);
}

bool SettingsStore::writeProgramSetting(const QString &valueName, const QString &value)
{
    return writeValue(QStringLiteral("Jobwright"), valueName, value);
}

QString SettingsStore::readMakerValue(const QString &path, const QString &valueName)
{
    return read(Hive::CurrentUser, kMakerPath + path, valueName);
}

QStringList SettingsStore::subKeysOf(const QString &subKey)
{
    return subKeys(Hive::CurrentUser, ProductInfo::basePath() + subKey);
}

QString SettingsStore::readClassDefault(const QString &keyPath)
{
    return read(Hive::ClassesRoot, keyPath, QString());
}

bool SettingsStore::writeClassDefault(const QString &keyPath, const QString &value)
{
    return write(Hive::ClassesRoot, keyPath, QString(), value);
}

QString SettingsStore::lastError() const
{
    return d->lastError;
}

namespace ProgramSettings {

QString textEditor()
{
    const QString editor =
        SettingsStore::instance().readProgramSetting(QStringLiteral("Text Editor"));
    return editor.isEmpty() ? Platform::defaultSyntaxEditor() : editor;
}

int qorvVisible()
{
    // Read as a number from its leading digits; nothing numeric counts as 0, and 0 as 1.
    const QString text =
        SettingsStore::instance().readProgramSetting(QStringLiteral("Qorv Visible")).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 number = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        number = std::min<qint64>(number * 10 + text[i].digitValue(), 32767);
    if (negative)
        number = -number;
    return number == 0 ? 1 : int(number);
}

} // namespace ProgramSettings
