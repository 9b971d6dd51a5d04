/*
 * Maps an error place in the run copy back to a syntax file. told finds the marker line that comes
 * before the syntax lines in the copy, then walks the syntax files in order, using lineCount to
 * learn how many copy lines each one took.
 */
#include "RunCopyPlaces.h"

#include "FileChecks.h"
#include "JobFileWriter.h"
#include "TextDecoding.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// The line that the syntax files' lines follow in every run copy.
const QByteArray LastLineBeforeSyntax = "SET MXCELLS=AUTOMATIC .";
} // namespace

int RunCopyPlaces::lineCount(const QString &syntaxFile)
{
    QFile file;
    if (!FileChecks::openRegularFile(file, syntaxFile))
        return 0;
    const QByteArray bytes = file.readAll();
    // UTF-16 text is decoded and split on any line end, and the empty piece after a final line end
    // is dropped, so "a\r\nb\n" counts 2.
    if (TextDecoding::hasUtf16Bom(bytes)) {
        QStringList lines = TextDecoding::fromUtf16WithBom(bytes).split(
            QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        return int(lines.size());
    }
    // CR LF, CR or LF each end a line; a last line without an end counts too.
    int count = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes.at(i) == '\n' || bytes.at(i) == '\r') {
            ++count;
            if (bytes.at(i) == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
                ++i;
        }
    }
    if (n > 0 && bytes.at(n - 1) != '\n' && bytes.at(n - 1) != '\r')
        ++count;
    return count;
}

QString RunCopyPlaces::told(const QString &text, const QString &runCopy,
                            const QStringList &syntaxFiles)
{
    static const QRegularExpression place(QStringLiteral("^(.*), line (\\d+): "));
    const QRegularExpressionMatch m = place.match(text);
    if (!m.hasMatch() || m.captured(1) != runCopy)
        return text;
    QFile copy(runCopy);
    if (!copy.open(QIODevice::ReadOnly))
        return text;
    const QList<QByteArray> lines = copy.readAll().split('\n');
    qsizetype first = -1; // the run copy's line (from 1) that the syntax files start at
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).chopped(lines.at(i).endsWith('\r') ? 1 : 0) == LastLineBeforeSyntax) {
            first = i + 2;
            break;
        }
    }
    const qsizetype line = m.captured(2).toLongLong();
    if (first < 0 || line < first)
        return text;
    qsizetype start = first;
    for (const QString &file : syntaxFiles) {
        const QString path = JobFileWriter::syntaxFilePath(file);
        const int count = lineCount(path);
        if (line < start + count)
            return QStringLiteral("%1, line %2: ").arg(path).arg(line - start + 1) +
                   text.mid(m.capturedLength(0));
        start += count;
    }
    return text;
}
