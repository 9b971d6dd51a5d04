#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names are bytes on Linux, and Qt's own conversion loses every byte that is not
// UTF-8. Names are carried as text in which each such byte b stands as the private code
// point U+F700+b (U+F780 to U+F7FF), so the bytes come back unchanged; a name that is valid
// UTF-8 is its plain text. Qt's file classes cannot name such a file: ioPath gives them a
// path that reaches it.
class FileNames
{
public:
    static QString decodeName(QByteArrayView bytes);
    static QByteArray encodeName(const QString &name);
    // Whether name holds bytes that are not UTF-8 (Qt's file classes would not find it).
    static bool hasRawBytes(QStringView name);
    // The name for a message: each such byte shows as U+FFFD.
    static QString readable(const QString &name);
    // A line of syntax text: UTF-8 when it is valid, else Windows-1252 text (written on
    // Windows), unless a name quoted in it names a file or folder by those bytes, or a new
    // file in such a folder: then the bytes are kept. A relative name is looked for in the
    // current folder and in folder.
    static QString decodeLine(QByteArrayView line, const QString &folder = QString());
    // A path Qt's file classes can open, stat or list for name, valid for as long as the
    // entry stays where it is: name itself when it is UTF-8, else a path through a handle
    // held on its folder (or, when its own last part is not UTF-8, on the entry itself).
    // Empty when that folder or entry is not there, so nothing is written under a name
    // with the bytes lost. Creating, renaming and removing an entry whose own last part is
    // not UTF-8 go through encodeName instead (AtomicFile writes such files).
    static QString ioPath(const QString &name);
};
