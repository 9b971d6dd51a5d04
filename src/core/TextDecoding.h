#pragma once

#include <QByteArrayView>
#include <QString>

// Text of job and syntax files: written as UTF-8; a line that is not valid UTF-8 comes from
// a Windows machine and is read as Windows-1252.
class TextDecoding
{
public:
    static bool isValidUtf8(QByteArrayView bytes);
    // Length of the well-formed UTF-8 sequence at p, whose lead byte is 0x80 or above, or 0
    // when it is not well-formed (overlong, a surrogate, above U+10FFFF, cut short by end).
    static int utf8SequenceLength(const unsigned char *p, const unsigned char *end);
    // Valid UTF-8 whose every line end is CR LF (no CR or LF alone): such text can be copied
    // into a file of this program's own form unchanged.
    static bool isUtf8WithCrLf(QByteArrayView bytes);
    static QString fromWindows1252(QByteArrayView bytes);
    // UTF-8 when valid, else Windows-1252.
    static QString decodeLine(QByteArrayView bytes);
    // The same into an existing string, reusing its storage.
    static void decodeLineInto(QByteArrayView bytes, QString *text);
    // A leading UTF-8 byte order mark, which some editors write, is not text.
    static QByteArrayView withoutBom(QByteArrayView bytes);
    // Text saved as UTF-16 starts with a byte order mark (FF FE or FE FF); it is never read
    // byte by byte.
    static bool hasUtf16Bom(QByteArrayView bytes);
    // Decodes such text in the order its mark names; an incomplete last unit or an unpaired
    // surrogate becomes U+FFFD.
    static QString fromUtf16WithBom(QByteArrayView bytes);
};
