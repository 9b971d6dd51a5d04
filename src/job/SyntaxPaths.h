#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// The run copy holds the syntax files' lines, and it lives in the private temporary folder.
// A relative name in an INSERT FILE or INCLUDE command of a syntax file, or in the FILE or
// OUTFILE of GET DATA, GET FILE and SAVE, means a file beside that syntax file, so the run
// copy names it with that folder in front: a run finds the same files from any folder.
class SyntaxPaths
{
public:
    // Whether bytes may hold a command to anchor (they contain "file" in any case); text
    // without it is copied as it stands.
    static bool mayNameFile(QByteArrayView bytes);
    // The line with the relative file name of one of those commands on it made absolute from
    // folder; the line unchanged when it has none.
    static QString anchored(const QString &line, const QString &folder);

    struct Inserted
    {
        int line = 0; // from 1
        QString path; // absolute
    };
    // The files the commands of a syntax file's text insert, each named as a run resolves it.
    static QList<Inserted> insertedFiles(const QString &text, const QString &folder);
};
