#include "JobFileWriter.h"

#include "FileChecks.h"
#include "JobRecord.h"
#include "LineWriter.h"
#include "MacroRowParser.h"
#include "MessageReporter.h"
#include "Platform.h"
#include "PromptAnswers.h"
#include "PublishRecord.h"
#include "StringTable.h"
#include "TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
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
    out.writeLine(text.isEmpty() ? QLatin1String("*Comments:.") : QLatin1String("*Comments:"));
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (!line.isEmpty())
                out.writeLine(QLatin1Char('*') + line);
            line.clear();
        } else {
            line.append(c);
        }
    }
    out.writeLine(QLatin1Char('*') + line + QLatin1String(" ."));
}

void writeDefinitions(LineWriter &out)
{
    const QStringList &answers = PromptAnswers::list();
    if (answers.isEmpty())
        return;
    const MacroTable &rows = MacroExchange::table();
    const QString yes = StringTable::text(90);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MacroRow &row = rows.at(i);
        const QString answer = i < answers.size() ? blanksTrimmed(answers.at(i)) : QString();
        out.writeLine(QLatin1String("DEFINE ") + blanksTrimmed(row.symbol) + QLatin1String(" ()"));
        if (blanksTrimmed(row.quoteFlag) == yes)
            out.writeLine(QLatin1String("  \"") + answer + QLatin1String("\"."));
        else
            out.writeLine(QLatin1String("  ") + answer + QLatin1Char('.'));
        out.writeLine(QLatin1String("  !END DEFINE."));
        out.writeLine(QLatin1String(""));
    }
}

// Copies a syntax file's lines into the run copy as they stand: line ends become CR LF,
// and a line that is not UTF-8 (written on Windows) is converted from Windows-1252.
// A file that cannot be read contributes nothing.
void inlineSyntaxFile(LineWriter &out, const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    constexpr qint64 blockSize = 1024 * 1024;
    QByteArray buffer;
    qsizetype carry = 0; // bytes of an unfinished line at the start of the buffer
    bool skipLineFeed = false;
    bool atStart = true;
    const auto emitLine = [&out](QByteArrayView line) {
        if (TextDecoding::isValidUtf8(line))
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
} // namespace

void JobFileWriter::setDateOverride(const QString &date)
{
    g_dateOverride = date;
}

QString JobFileWriter::syntaxFilePath(const QString &path)
{
    if (QDir::isAbsolutePath(path) || isWindowsAbsolute(path))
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

bool JobFileWriter::write(const QString &target, JobRecord &record, const PublishRecord &publish,
                          bool keepTitle, bool inlineSyntax)
{
    if (!FileChecks::fileWritable(target)) {
        MessageReporter::report(target, 121);
        return false;
    }
    const QString folder = FileChecks::folderOf(target);
    if (!folder.isEmpty() && !FileChecks::folderWritable(folder)) {
        MessageReporter::report(folder, 122);
        return false;
    }

    QSaveFile file(target);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        LineWriter out(&file);
        out.writeLine(QLatin1String("*Creator/owner: ") + record.owner + QLatin1Char('.'));
        const QString date = g_dateOverride.isEmpty() ? Platform::shortDate() : g_dateOverride;
        out.writeLine(QLatin1String("*Date: ") + date + QLatin1Char('.'));
        out.writeLine(QLatin1String(""));
        writeDefinitions(out);
        out.writeLine(QLatin1String("SET MXCELLS=AUTOMATIC ."));
        for (const QString &syntaxFile : std::as_const(record.syntaxFiles)) {
            const QString path = syntaxFilePath(syntaxFile);
            if (inlineSyntax)
                inlineSyntaxFile(out, path);
            else
                out.writeLine(QLatin1String("INSERT FILE='") + path + QLatin1String("' SYNTAX=") +
                              record.strSyntaxInput + QLatin1String(" ERROR=") +
                              record.strSyntaxError + QLatin1Char('.'));
        }
        out.writeLine(QLatin1String(""));
        writeComments(out, record.comments);
        out.writeLine(QLatin1String(""));
        out.writeLine(QLatin1String("*Output Folder: ") + outputFolderText(record.outputFolder) +
                      QLatin1Char('.'));
        out.writeLine(QLatin1String("*Exported Chart Format: ") + record.strImgFileType +
                      QLatin1Char('.'));
        out.writeLine(QLatin1String("*Exported File Format: ") +
                      QString::number(record.intExpFileType) + QLatin1Char('.'));
        out.writeLine(QLatin1String("*Export Objects: ") + QString::number(record.intExportWhat) +
                      QLatin1Char('.'));
        out.writeLine(QLatin1String("*Output Type: ") + QString::number(record.intOutputType) +
                      QLatin1Char('.'));
        out.writeLine(record.printOutput == 1 ? QLatin1String("*Print output on completion: On.")
                                              : QLatin1String("*Print output on completion: Off."));
        out.writeLine(QLatin1String(""));
        const MacroTable &rows = MacroExchange::table();
        if (!rows.isEmpty()) {
            out.writeLine(QLatin1String("*Macro Symbols."));
            for (const MacroRow &row : rows)
                out.writeLine(MacroRowParser::format(row));
            out.writeLine(QLatin1String("*End Macro Symbols."));
        }
        out.writeLine(QLatin1String("*PublishToWeb Cfg GUID: ") + publish.configGuid +
                      QLatin1Char('.'));
        out.writeLine(QLatin1String("*PublishToWeb Objects: ") +
                      QString::number(publish.objectsCode) + QLatin1Char('.'));
        out.writeLine(QLatin1String("*PublishToWeb Table: ") + publish.tableMode +
                      QLatin1Char('.'));
        out.writeLine(QLatin1String("*PublishToWeb UsrID: ") + publish.userId + QLatin1Char('.'));
        out.writeLine(QLatin1String("*PublishToWeb Authentication: ") + publish.authentication +
                      QLatin1Char('.'));
        out.writeLine(QLatin1String(""));
        ok = out.flush();
    }
    // A file that could not be written whole is not put in place: the old one stays.
    if (!ok || !file.commit()) {
        MessageReporter::report(target, 45);
        return false;
    }
    if (!keepTitle)
        record.setTitle(record.strRealFileName);
    return true;
}
