#include "FileNames.h"

#include "TextDecoding.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char16_t EscapeBase = 0xF700;
constexpr char16_t FirstEscape = 0xF780;
constexpr char16_t LastEscape = 0xF7FF;

bool isEscape(QChar c)
{
    return c.unicode() >= FirstEscape && c.unicode() <= LastEscape;
}

// Length of the well-formed UTF-8 sequence at p, or 0. A sequence of an escape code point
// counts as not well-formed, so its bytes are escaped one by one and come back as the same bytes.
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    if (p[0] == 0xEF && end - p > 1 && (p[1] == 0x9E || p[1] == 0x9F))
        return 0; // U+F780 to U+F7FF
    return TextDecoding::utf8SequenceLength(p, end);
}

struct Held
{
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

QMutex g_heldLock;
QHash<QByteArray, Held> g_held;

// A handle on the entry named by bytes, opened again when the name now leads elsewhere.
int heldHandle(const QByteArray &bytes, bool folder)
{
    QMutexLocker locker(&g_heldLock);
    struct stat now;
    const bool exists = ::stat(bytes.constData(), &now) == 0;
    auto it = g_held.find(bytes);
    if (it != g_held.end()) {
        if (exists && it->device == now.st_dev && it->inode == now.st_ino)
            return it->fd;
        ::close(it->fd);
        g_held.erase(it);
    }
    if (!exists)
        return -1;
    const int fd = ::open(bytes.constData(), O_PATH | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    struct stat opened;
    if (fd < 0)
        return -1;
    if (::fstat(fd, &opened) != 0) {
        ::close(fd);
        return -1;
    }
    g_held.insert(bytes, Held{fd, opened.st_dev, opened.st_ino});
    return fd;
}

bool exists(const QString &name)
{
    struct stat info;
    return !name.isEmpty() && ::stat(FileNames::encodeName(name).constData(), &info) == 0;
}

QString folderOf(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash < 0 ? QString() : name.left(slash);
}

// Whether a name between apostrophes or quotes in line, holding bytes that are not UTF-8,
// is there by those bytes, or its folder is and holds such bytes itself (a file about to be
// written there). A new file whose own name alone holds them cannot be told from text.
bool quotesByteName(const QString &line, const QString &folder)
{
    for (qsizetype open = 0; open < line.size(); ++open) {
        const QChar quote = line.at(open);
        if (quote != u'\'' && quote != u'"')
            continue;
        const qsizetype close = line.indexOf(quote, open + 1);
        if (close < 0)
            return false;
        const QString name = line.mid(open + 1, close - open - 1);
        if (FileNames::hasRawBytes(name)) {
            for (const QString &place :
                 {name,
                  name.startsWith(u'/') || folder.isEmpty() ? QString() : folder + u'/' + name})
                if (exists(place) ||
                    (FileNames::hasRawBytes(folderOf(place)) && exists(folderOf(place))))
                    return true;
        }
        open = close;
    }
    return false;
}

QString handlePath(int fd)
{
    return QStringLiteral("/proc/self/fd/") + QString::number(fd);
}
} // namespace

QString FileNames::decodeName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    const unsigned char *run = p; // start of the UTF-8 not yet appended
    const auto flush = [&name, &run](const unsigned char *upTo) {
        if (upTo > run)
            name += QString::fromUtf8(reinterpret_cast<const char *>(run), upTo - run);
    };
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (const int length = sequenceLength(p, end)) {
            p += length;
            continue;
        }
        flush(p);
        name += QChar(char16_t(EscapeBase + *p));
        run = ++p;
    }
    flush(p);
    return name;
}

QByteArray FileNames::encodeName(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscape(name.at(i)))
            continue;
        bytes += QStringView(name).mid(run, i - run).toUtf8();
        bytes += char(name.at(i).unicode() - EscapeBase);
        run = i + 1;
    }
    bytes += QStringView(name).mid(run).toUtf8();
    return bytes;
}

bool FileNames::hasRawBytes(QStringView name)
{
    for (const QChar c : name)
        if (isEscape(c))
            return true;
    return false;
}

QString FileNames::readable(const QString &name)
{
    if (!hasRawBytes(name))
        return name;
    QString text = name;
    for (QChar &c : text)
        if (isEscape(c))
            c = QChar::ReplacementCharacter;
    return text;
}

QString FileNames::decodeLine(QByteArrayView line, const QString &folder)
{
    if (TextDecoding::isValidUtf8(line))
        return QString::fromUtf8(line);
    QString bytes = decodeName(line);
    return quotesByteName(bytes, folder) ? bytes : TextDecoding::fromWindows1252(line);
}

QString FileNames::ioPath(const QString &name)
{
    if (!hasRawBytes(name))
        return name;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString last = name.mid(slash + 1);
    if (hasRawBytes(last)) {
        const int fd = heldHandle(encodeName(name), false);
        return fd < 0 ? QString() : handlePath(fd);
    }
    const QString folder = slash < 0 ? QStringLiteral(".") : name.left(qMax<qsizetype>(slash, 1));
    const int fd = heldHandle(encodeName(folder), true);
    if (fd < 0)
        return {};
    return last.isEmpty() ? handlePath(fd) : handlePath(fd) + QLatin1Char('/') + last;
}
