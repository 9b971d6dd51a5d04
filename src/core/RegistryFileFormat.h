#pragma once

#include "RegistryDocument.h"

#include <QByteArray>
#include <QString>

// The file format. Read: the first non-blank line must be "Windows Registry Editor Version 5.00";
// the text may be UTF-8 (with or without a byte order mark) or UTF-16 with a byte order mark, with
// CR LF, CR or LF line ends. Written: UTF-8 without a byte order mark, CR LF line ends, one blank
// line after the header and after every section, like an export; comment lines (";") are kept in
// place.
//
// The file counts as damaged, and then reads as empty and is never rewritten by a read, when:
// its bytes cannot be decoded (invalid UTF-8, odd-length UTF-16, a lone surrogate, NUL
// characters); the header is missing or different; a line other than a blank or a comment
// stands before the first section;
// a section line lacks its closing bracket, names no key, or deletes a key ("[-...]"); a value
// line is neither @= nor a quoted name followed by "="; a quoted name or string is unterminated
// or followed by other text; a value's data is none of a string, "-", dword: or hex...:; or the
// file ends inside a hex value continued with "\". A file of zero bytes or only blanks is empty,
// not damaged. The first write that replaces a damaged file first copies it to
// "<file>.damaged-<yyyyMMdd-HHmmss>". A file that exists but cannot be read makes writes fail,
// since its content could not be kept.
class RegistryFileFormat
{
public:
    static constexpr QLatin1StringView Header{"Windows Registry Editor Version 5.00"};

    // Parses the file's bytes into doc; false with the reason when the file is damaged.
    static bool parse(const QByteArray &bytes, RegistryDocument *doc, QString *why);
    // The document in the written form.
    static QByteArray serialise(const RegistryDocument &doc);
    // Whether a name or a value can be stored: no line breaks or NUL characters.
    static bool storable(QStringView s);
};
