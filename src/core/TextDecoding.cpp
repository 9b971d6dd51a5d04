/*
 * Checks whether bytes are well-formed UTF-8 and decodes them as UTF-8 when they are, or else byte
 * by byte as Windows-1252. It also drops a UTF-8 byte-order mark and decodes UTF-16 that follows
 * one. Both validators skip ASCII eight bytes at a time and pass every other lead byte to
 * utf8SequenceLength. isUtf8WithCrLf adds two rules: each LF follows a CR, and each CR is followed
 * by an LF.
 */
#include "TextDecoding.h"

#include <QStringDecoder>

#include <cstring>

namespace {
// Code points of the bytes 0x80 to 0x9F; the five unassigned bytes map to themselves,
// as the platform's own conversion does.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

// Returns the length (2 to 4) of a valid sequence starting at p, or 0. Lead bytes below 0xC2 or
// above 0xF4 give 0, and so does a short or malformed tail: E0 80 80 fails because after E0 the
// second byte must be at least A0.
int TextDecoding::utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = *p;
    int extra;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        if (c == 0xE0)
            low = 0xA0; // no overlong forms
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Too few bytes are left: for E2 82 at the end, end - p is 2 and extra is 2, so the result is
    // 0.
    if (end - p <= extra || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i <= extra; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return extra + 1;
}

namespace {
constexpr quint64 highBits = 0x8080808080808080ULL;

bool hasZeroByte(quint64 word)
{
    // Nonzero exactly when some byte of word is zero. XORed with all-CR or all-LF, such a zero
    // byte marks a CR or an LF.
    return ((word - 0x0101010101010101ULL) & ~word & highBits) != 0;
}
} // namespace

bool TextDecoding::isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    while (p < end) {
        // Plain ASCII eight bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            // memcpy reads the eight bytes without needing an aligned load.
            std::memcpy(&word, p, 8);
            if ((word & highBits) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = utf8SequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

bool TextDecoding::isUtf8WithCrLf(QByteArrayView bytes)
{
    constexpr quint64 allCr = 0x0D0D0D0D0D0D0D0DULL;
    constexpr quint64 allLf = 0x0A0A0A0A0A0A0A0AULL;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    bool afterCr = false;
    while (p < end) {
        // Eight bytes of ASCII without any line end at a time.
        if (!afterCr && end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & highBits) == 0 && !hasZeroByte(word ^ allCr) &&
                !hasZeroByte(word ^ allLf)) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c == '\n') {
            if (!afterCr)
                return false;
            afterCr = false;
            ++p;
            continue;
        }
        // Any byte other than LF after a CR rejects the input.
        if (afterCr)
            return false;
        if (c == '\r') {
            afterCr = true;
            ++p;
            continue;
        }
        if (c < 0x80) {
            ++p;
            continue;
        }
        const int length = utf8SequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    // A final CR with no LF rejects the input; empty input passes.
    return !afterCr;
}

namespace {
void windows1252Into(QByteArrayView bytes, QString *text)
{
    // One output character for each byte, since every Windows-1252 byte maps to one UTF-16 unit.
    text->resize(bytes.size());
    QChar *out = text->data();
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        *out++ = (c >= 0x80 && c <= 0x9F) ? QChar(cp1252High[c - 0x80]) : QChar(c);
    }
}
} // namespace

QString TextDecoding::fromWindows1252(QByteArrayView bytes)
{
    QString text;
    windows1252Into(bytes, &text);
    return text;
}

void TextDecoding::decodeLineInto(QByteArrayView bytes, QString *text)
{
    // One invalid sequence anywhere sends the whole buffer to Windows-1252, so valid multibyte
    // sequences in it become two to four characters each.
    if (!isValidUtf8(bytes)) {
        windows1252Into(bytes, text);
        return;
    }
    // UTF-8 never needs more UTF-16 units than it has bytes.
    text->resize(bytes.size());
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QChar *end = decoder.appendToBuffer(text->data(), bytes);
    // Shrinks the string to the units actually written: for C3 A9, two slots were reserved and one
    // is used.
    text->truncate(end - text->constData());
}

QString TextDecoding::decodeLine(QByteArrayView bytes)
{
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return fromWindows1252(bytes);
}

QByteArrayView TextDecoding::withoutBom(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3);
    return bytes;
}

bool TextDecoding::hasUtf16Bom(QByteArrayView bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(bytes.at(0));
    const auto second = static_cast<unsigned char>(bytes.at(1));
    return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
}

QString TextDecoding::fromUtf16WithBom(QByteArrayView bytes)
{
    // Expects hasUtf16Bom() to have held. FF FE means little-endian and FE FF big-endian.
    const bool littleEndian = static_cast<unsigned char>(bytes.at(0)) == 0xFF;
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes.sliced(2));
    // An odd length leaves one byte that forms no UTF-16 unit, and a replacement character is
    // appended in its place.
    if (bytes.size() % 2 != 0)
        text += QChar::ReplacementCharacter;
    return text;
}
