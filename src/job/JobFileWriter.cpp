#include "JobFileWriter.h"

#include "FileChecks.h"
#include "FileNames.h"
#include "JobDocument.h"
#include "LineWriter.h"
#include "MacroRowParser.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "Platform.h"
#include "PublishRecord.h"
#include "StringTable.h"
#include "SyntaxPaths.h"
#include "TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
QString g_dateOverride;

QString blanksTrimmed(const QString &text)
{
    return MacroRowParser::trimBlanks(text);
}

bool isWindowsAbsolute(const QString &path)
{
    if (path.startsWith(QLatin1String("\\\\")))
        return true;
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':') &&
           (path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/'));
}

// The comment block: one "*" line per line of the comments, empty lines left out, and the
// text after the last line break as "*" + text + " .". A lone line feed (the line break of
// this platform's text boxes) breaks a line as carriage return and line feed do.
void writeComments(LineWriter &out, const QString &comments)
{
    const QString text = blanksTrimmed(comments);
    out.writeLine(text.isEmpty() ? "*Comments:." : "*Comments:");
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (!line.isEmpty())
                out.writeLine("*", line);
            line.clear();
        } else {
            line.append(c);
        }
    }
    out.writeLine("*", line, " .");
}

void writeDefinitions(LineWriter &out, const MacroTable &rows, const QStringList &answers)
{
    if (answers.isEmpty())
        return;
    const QString yes = StringTable::text(MessageId::Yes);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MacroRow &row = rows.at(i);
        const QString answer = i < answers.size() ? blanksTrimmed(answers.at(i)) : QString();
        out.writeLine("DEFINE ", blanksTrimmed(row.symbol), " ()");
        if (blanksTrimmed(row.quoteFlag) == yes)
            out.writeLine("  \"", answer, "\".");
        else
            out.writeLine("  ", answer, ".");
        out.writeLine("  !END DEFINE.");
        out.writeLine("");
    }
}

// Copies a syntax file's lines into the run copy as they stand: line ends become CR LF,
// a line that is not UTF-8 (written on Windows) is converted from Windows-1252, a file
// saved as UTF-16 is decoded, and relative INSERT FILE names get the file's folder.
// A file that cannot be read contributes nothing.
void inlineSyntaxFile(LineWriter &out, const QString &path)
{
    QFile in;
    if (!FileChecks::openRegularFile(in, path))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (TextDecoding::hasUtf16Bom(in.peek(2))) {
        QStringList lines = TextDecoding::fromUtf16WithBom(in.readAll())
                                .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        for (const QString &line : std::as_const(lines))
            out.writeRawLine(FileNames::encodeName(SyntaxPaths::anchored(line, folder)));
        return;
    }
    constexpr qint64 blockSize = 1024 * 1024;
    QByteArray buffer;
    qsizetype carry = 0; // bytes of an unfinished line at the start of the buffer
    bool skipLineFeed = false;
    bool atStart = true;
    const auto emitLine = [&out, &folder](QByteArrayView line) {
        if (SyntaxPaths::mayNameFile(line))
            out.writeRawLine(FileNames::encodeName(
                SyntaxPaths::anchored(FileNames::decodeLine(line, folder), folder)));
        else if (TextDecoding::isValidUtf8(line))
            out.writeRawLine(line);
        else
            out.writeRawLine(TextDecoding::fromWindows1252(line).toUtf8());
    };
    for (;;) {
        buffer.resize(carry + blockSize);
        const qint64 got = in.read(buffer.data() + carry, blockSize);
        if (got <= 0)
            break;
        buffer.resize(carry + got);
        const char *data = buffer.constData();
        qsizetype begin = 0;
        if (atStart) {
            if (TextDecoding::withoutBom(QByteArrayView(buffer)).size() != buffer.size())
                begin = 3;
            atStart = false;
        }
        if (skipLineFeed && begin < buffer.size()) {
            if (data[begin] == '\n')
                ++begin;
            skipLineFeed = false;
        }
        // The carried bytes hold no line end; scanning goes on after them.
        qsizetype i = std::max(begin, carry);
        const qsizetype size = buffer.size();
        // Lines that are already UTF-8 with CR LF ends, as this program writes them, are
        // copied in one piece.
        if (const void *lastLf = memrchr(data + begin, '\n', size_t(size - begin))) {
            const qsizetype stop = static_cast<const char *>(lastLf) - data + 1;
            const QByteArrayView lines(data + begin, stop - begin);
            if (TextDecoding::isUtf8WithCrLf(lines) && !SyntaxPaths::mayNameFile(lines)) {
                out.writeRawLines(lines);
                begin = stop;
                i = stop;
            }
        }
        while (i < size) {
            const char c = data[i];
            if (c != '\r' && c != '\n') {
                ++i;
                continue;
            }
            emitLine(QByteArrayView(data + begin, i - begin));
            ++i;
            if (c == '\r') {
                if (i < size) {
                    if (data[i] == '\n')
                        ++i;
                } else {
                    skipLineFeed = true;
                }
            }
            begin = i;
        }
        carry = size - begin;
        if (carry > 0)
            std::memmove(buffer.data(), data + begin, size_t(carry));
    }
    if (carry > 0)
        emitLine(QByteArrayView(buffer.constData(), carry));
}

// Lines 1 to 23 of a job file, with the DEFINE blocks and the syntax files' lines in the
// run copy.
bool writeBody(QIODevice &file, const JobDocument &record, const MacroTable &rows,
               const QStringList &answers, bool inlineSyntax)
{
    LineWriter out(&file);
    out.writeLine("*Creator/owner: ", record.owner, ".");
    out.writeLine("*Date: ", g_dateOverride.isEmpty() ? Platform::shortDate() : g_dateOverride,
                  ".");
    out.writeLine("");
    writeDefinitions(out, rows, answers);
    out.writeLine("SET MXCELLS=AUTOMATIC .");
    // A name that holds bytes that are not UTF-8 is written as those bytes.
    const auto insertLine = [&out, &record](const auto &name) {
        out.writeLine("INSERT FILE='", name, "' SYNTAX=", record.strSyntaxInput,
                      " ERROR=", record.strSyntaxError, ".");
    };
    for (const QString &syntaxFile : std::as_const(record.syntaxFiles)) {
        const QString path = JobFileWriter::syntaxFilePath(syntaxFile);
        if (inlineSyntax)
            inlineSyntaxFile(out, path);
        else if (FileNames::hasRawBytes(path))
            insertLine(FileNames::encodeName(path));
        else
            insertLine(path);
    }
    out.writeLine("");
    writeComments(out, record.comments);
    out.writeLine("");
    out.writeLine("*Output Folder: ",
                  FileNames::encodeName(JobFileWriter::outputFolderText(record.outputFolder)), ".");
    out.writeLine("*Exported Chart Format: ", record.strImgFileType, ".");
    out.writeLine("*Exported File Format: ", QString::number(record.intExpFileType), ".");
    out.writeLine("*Export Objects: ", QString::number(record.intExportWhat), ".");
    out.writeLine("*Output Type: ", QString::number(record.intOutputType), ".");
    out.writeLine(record.printOutput == 1 ? "*Print output on completion: On."
                                          : "*Print output on completion: Off.");
    out.writeLine("");
    if (!rows.isEmpty()) {
        out.writeLine("*Macro Symbols.");
        for (const MacroRow &row : rows)
            out.writeLine("* ", MacroRowParser::trimBlanks(QStringView(row.symbol)), "|",
                          MacroRowParser::trimBlanks(QStringView(row.prompt)), "|",
                          MacroRowParser::trimBlanks(QStringView(row.defaultValue)), "|",
                          MacroRowParser::trimBlanks(QStringView(row.quoteFlag)), "|.");
        out.writeLine("*End Macro Symbols.");
    }
    const PublishRecord &publish = record.publish;
    out.writeLine("*PublishToWeb Cfg GUID: ", publish.configGuid, ".");
    out.writeLine("*PublishToWeb Objects: ", QString::number(publish.objectsCode), ".");
    out.writeLine("*PublishToWeb Table: ", publish.tableMode, ".");
    out.writeLine("*PublishToWeb UsrID: ", publish.userId, ".");
    out.writeLine("*PublishToWeb Authentication: ", publish.authentication, ".");
    out.writeLine("");
    return out.flush();
}
} // namespace

void JobFileWriter::setDateOverride(const QString &date)
{
    g_dateOverride = date;
}

QString JobFileWriter::syntaxFilePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')) || isWindowsAbsolute(path))
        return path;
    return QDir::currentPath() + QLatin1Char('/') + path;
}

QString JobFileWriter::outputFolderText(const QString &folder)
{
    QString text = folder.trimmed();
    if (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

bool JobFileWriter::write(const QString &target, JobDocument &record, const MacroTable &rows,
                          const QStringList &answers, bool keepTitle, bool inlineSyntax)
{
    if (!FileChecks::fileWritable(target)) {
        MessageReporter::report(target, MessageId::ReadOnlyFile);
        return false;
    }
    const QString folder = FileChecks::folderOf(target);
    if (!folder.isEmpty() && !FileChecks::folderWritable(folder)) {
        MessageReporter::report(folder, MessageId::ReadOnlyFolder);
        return false;
    }

    bool ok = false;
    if (keepTitle) {
        // The print and run copies are scratch files, read once right after: written fresh in
        // place of the old one, which is removed first. The new file is created exclusively,
        // so a link or file planted at the name is never followed or written through.
        QFile::remove(target);
        QFile file(target);
        ok = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
             writeBody(file, record, rows, answers, inlineSyntax) && file.flush();
        file.close();
        ok = ok && file.error() == QFileDevice::NoError && QFile::exists(target);
    } else {
        // The working copy is written under a temporary name beside it and renamed over it
        // when complete, so it is never seen half written. The job file itself is replaced
        // durably by the copy that saves it.
        QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
        ok = file.open() && writeBody(file, record, rows, answers, inlineSyntax) && file.flush();
        if (ok) {
            file.close();
            ok = file.error() == QFileDevice::NoError &&
                 std::rename(FileNames::encodeName(file.fileName()).constData(),
                             FileNames::encodeName(target).constData()) == 0;
            if (ok)
                file.setAutoRemove(false); // it is the target now
        }
    }
    // Any failure to write the file whole fails the write: a save then copies nothing.
    if (!ok) {
        MessageReporter::report(target, MessageId::CannotWriteFile);
        return false;
    }
    if (!keepTitle)
        record.setTitle(record.strRealFileName);
    return true;
}
