/*
 * Builds and reads the message by which job file names are handed to a running editor. encode
 * writes the header, the count line, then a length line and the UTF-8 bytes for each path, and
 * gives nothing at all if any single path fails. decode is meant to be called again on all the
 * bytes received so far: it answers Incomplete while they are a correct beginning, Bad as soon as
 * they never can be one, and Complete with the paths once exactly one whole message is there.
 * readNumber serves both the count and the lengths.
 */
#include "HandOverMessage.h"

#include <QStringDecoder>

namespace {
const QByteArray Header = QByteArrayLiteral("qorvprod-open 1\n");

bool acceptable(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}

// A decimal number of at most maxDigits digits ending in a line feed at bytes[*at...]. The
// number, -1 while the line is not whole yet, -2 when it can never be one.
int readNumber(const QByteArray &bytes, qsizetype *at, int maxDigits)
{
    int value = 0;
    for (qsizetype i = *at; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const qsizetype digits = i - *at;
        if (c == '\n') {
            if (digits == 0)
                return -2;
            *at = i + 1;
            return value;
        }
        // Rejects non-digits, too many digits and a leading zero: "0\n" gives 0, but "07\n" is
        // Bad.
        if (c < '0' || c > '9' || digits >= maxDigits || (digits == 1 && value == 0))
            return -2;
        value = value * 10 + (c - '0');
    }
    return -1;
}
} // namespace

QByteArray HandOverMessage::encode(const QStringList &paths)
{
    // Without this cap a count above 99 would need three digits, which decode reads as Bad.
    if (paths.size() > MaxNames)
        return {};
    // For the one path "/a" this gives the header, then "1\n2\n/a".
    QByteArray bytes = Header + QByteArray::number(paths.size()) + '\n';
    for (const QString &path : paths) {
        const QByteArray name = path.toUtf8();
        if (!acceptable(path) || name.size() > MaxNameBytes)
            return {};
        bytes += QByteArray::number(name.size()) + '\n' + name;
    }
    return bytes;
}

HandOverMessage::Reading HandOverMessage::decode(const QByteArray &bytes)
{
    const Reading readOn;
    const Reading bad{State::Bad, {}};
    // Header.startsWith(bytes) lets a cut-off header such as "qorvprod-op" read on, while any
    // wrong byte makes it Bad at once.
    if (bytes.size() > MaxBytes || !(bytes.startsWith(Header) || Header.startsWith(bytes)))
        return bad;
    if (bytes.size() < Header.size())
        return readOn;
    qsizetype at = Header.size();
    const int count = readNumber(bytes, &at, 2);
    if (count == -1)
        return readOn;
    if (count < 0 || count > MaxNames)
        return bad;
    Reading whole{State::Complete, {}};
    for (int n = 0; n < count; ++n) {
        const int length = readNumber(bytes, &at, 4);
        if (length == -1)
            return readOn;
        if (length <= 0 || length > MaxNameBytes)
            return bad;
        // Waits until every byte of the name has arrived.
        if (bytes.size() - at < length)
            return readOn;
        // A new decoder for each name; hasError turns bytes that are not UTF-8 into a Bad message.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8(bytes.mid(at, length));
        if (utf8.hasError() || !acceptable(path))
            return bad;
        whole.paths.append(path);
        at += length;
    }
    // Anything after the last name is not part of any message.
    return at == bytes.size() ? whole : bad;
}
