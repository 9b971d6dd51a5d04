#include "JobFileReader.h"

#include "ChartFormats.h"
#include "FileChecks.h"
#include "FileNames.h"
#include "JobDocument.h"
#include "LineReader.h"
#include "MacroRowParser.h"
#include "MessageReporter.h"
#include "TextDecoding.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
// Position of an ASCII needle in the line, or -1. Looks only where the needle's first
// character is, which keeps the search cheap on the short lines of a job file.
qsizetype find(QStringView line, QLatin1String needle, qsizetype from = 0)
{
    const QChar first = QLatin1Char(needle.front());
    for (qsizetype at = line.indexOf(first, from); at >= 0; at = line.indexOf(first, at + 1))
        if (line.mid(at).startsWith(needle))
            return at;
    return -1;
}

// Where the file name of an INSERT FILE line ends: at the last apostrophe before the
// SYNTAX= and ERROR= values; -1 when there is none.
qsizetype insertNameEnd(const QString &line)
{
    qsizetype length = line.size();
    for (const QLatin1String key : {QLatin1String("SYNTAX="), QLatin1String("ERROR=")})
        if (const qsizetype at = find(line, key); at >= 0)
            length = std::min(length, at);
    return length > 0 ? line.lastIndexOf(QLatin1Char('\''), length - 1) : -1;
}

// The lines of the job file after the first check; stops at the first read error.
class Parser
{
public:
    Parser(LineReader &reader, JobDocument &job, PublishRecord &publish)
        : m_in(reader), m_job(job), m_publish(publish)
    {
    }

    bool run();
    QString error() const { return m_error; }

private:
    bool fail(const QString &description)
    {
        m_error = description;
        return false;
    }
    bool toInt16(const QString &text, qint16 *value);
    bool syntaxFileLine(const QString &line);
    bool commentBlock();
    bool macroBlock();

    LineReader &m_in;
    JobDocument &m_job;
    PublishRecord &m_publish;
    QString m_error;
};

bool Parser::toInt16(const QString &text, qint16 *value)
{
    const QString trimmed = text.trimmed();
    const QStringView digits = trimmed.startsWith(u'+') || trimmed.startsWith(u'-')
                                   ? QStringView(trimmed).mid(1)
                                   : QStringView(trimmed);
    const bool isNumber =
        !digits.isEmpty() &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!isNumber)
        return fail(QStringLiteral("Type mismatch in line %1: \"%2\" is not a number.")
                        .arg(m_in.lineNumber())
                        .arg(text));
    bool ok = false;
    const qlonglong n = trimmed.toLongLong(&ok);
    if (!ok || n < -32768 || n > 32767)
        return fail(QStringLiteral("Overflow in line %1: %2 is outside the range -32768 to 32767.")
                        .arg(m_in.lineNumber())
                        .arg(trimmed));
    *value = qint16(n);
    return true;
}

bool Parser::syntaxFileLine(const QString &line)
{
    const qsizetype syntaxAt = find(line, QLatin1String("SYNTAX="));
    if (syntaxAt >= 0) {
        const QString value = line.mid(syntaxAt + 7, 3);
        if (value == QLatin1String("INT"))
            m_job.strSyntaxInput = QStringLiteral("INTERACTIVE");
        else if (value == QLatin1String("BAT"))
            m_job.strSyntaxInput = QStringLiteral("BATCH");
    }
    const qsizetype errorAt = find(line, QLatin1String("ERROR="));
    if (errorAt >= 0) {
        const QString value = line.mid(errorAt + 6, 3);
        if (value == QLatin1String("CON"))
            m_job.strSyntaxError = QStringLiteral("CONTINUE");
        else if (value == QLatin1String("STO"))
            m_job.strSyntaxError = QStringLiteral("STOP");
    }
    const qsizetype quote = insertNameEnd(line);
    if (quote < 0)
        return fail(
            QStringLiteral("Line %1 names no syntax file between quotes.").arg(m_in.lineNumber()));
    m_job.syntaxFiles.append(QStringView(line).left(quote).mid(13).toString());
    return true;
}

bool Parser::commentBlock()
{
    const int start = m_in.lineNumber();
    QString collected;
    QString line;
    for (;;) {
        if (!m_in.readLine(&line))
            return fail(QStringLiteral("The file ends inside the comment block that begins in "
                                       "line %1.")
                            .arg(start));
        if (line.isEmpty())
            break;
        collected += line.mid(1) + QLatin1String("\r\n");
    }
    if (collected.size() < 3)
        return fail(QStringLiteral("The comment block in line %1 holds no lines.").arg(start));
    // Drops the final line's period and line break; trimming removes the writer's blank.
    collected.chop(3);
    m_job.comments = collected.trimmed();
    return true;
}

bool Parser::macroBlock()
{
    const int start = m_in.lineNumber();
    QByteArrayView line;
    for (;;) {
        if (!m_in.readLineView(&line))
            return fail(QStringLiteral("The file ends inside the macro symbol block that "
                                       "begins in line %1.")
                            .arg(start));
        // The marker and the words are ASCII: the bytes can be compared as they stand.
        // Only the marker as the whole line ends the block: a prompt may quote it.
        if (line.trimmed() == "*End Macro Symbols.")
            break;
        m_job.macros.append(MacroRowParser::parse(line));
    }
    return true;
}

// The value lines, in the order in which they are tried: the first whose text the line
// contains, anywhere, decides.
enum Rule
{
    Owner,
    Date,
    Include,
    Insert,
    Comments,
    Folder,
    Chart,
    FileFormat,
    Objects,
    OutputType,
    PrintOn,
    Macros,
    Guid,
    PubObjects,
    Table,
    User,
    Authentication,
    Other
};

constexpr QLatin1String prefixes[] = {
    QLatin1String("*Creator/owner: "),
    QLatin1String("*Date: "),
    QLatin1String("INCLUDE FILE="),
    QLatin1String("INSERT FILE="),
    QLatin1String("*Comments"),
    QLatin1String("*Output Folder: "),
    QLatin1String("*Exported Chart Format: "),
    QLatin1String("*Exported File Format: "),
    QLatin1String("*Export Objects: "),
    QLatin1String("*Output Type: "),
    QLatin1String("*Print output on completion: On"),
    QLatin1String("*Macro Symbols"),
    QLatin1String("*PublishToWeb Cfg GUID: "),
    QLatin1String("*PublishToWeb Objects: "),
    QLatin1String("*PublishToWeb Table: "),
    QLatin1String("*PublishToWeb UsrID: "),
    QLatin1String("*PublishToWeb Authentication: "),
};

// Equal to trying each prefix in order with contains(), without searching the line once per
// prefix: every prefix but the two syntax file forms begins with "*", so those can only
// occur where the line has a "*".
Rule ruleOf(QStringView line)
{
    int best = Other;
    for (qsizetype star = line.indexOf(u'*'); star >= 0; star = line.indexOf(u'*', star + 1)) {
        const QStringView from = line.mid(star);
        for (int rule = Owner; rule < best; ++rule)
            if (rule != Include && rule != Insert && from.startsWith(prefixes[rule])) {
                best = rule;
                break;
            }
    }
    if (best > Insert) {
        // Both syntax file forms end in "FILE=": one pass over its occurrences finds them.
        for (qsizetype at = find(line, QLatin1String("FILE=")); at >= 0 && best != Include;
             at = find(line, QLatin1String("FILE="), at + 1)) {
            if (at >= 8 && line.mid(at - 8).startsWith(prefixes[Include]))
                best = Include;
            else if (at >= 7 && line.mid(at - 7).startsWith(prefixes[Insert]))
                best = Insert;
        }
    }
    return Rule(best);
}

// The file name a line of an output folder or syntax file rule holds (its final period
// taken off).
QString fileNameIn(Rule rule, const QString &line)
{
    if (rule == Folder)
        return line.mid(prefixes[rule].size());
    if (rule == Include)
        return line.chopped(1).mid(14);
    return line.left(insertNameEnd(line)).mid(13);
}

bool Parser::run()
{
    QString line;
    QByteArrayView bytes;
    while (m_in.readLineView(&bytes)) {
        TextDecoding::decodeLineInto(bytes, &line);
        if (!line.isEmpty())
            line.chop(1); // the period that ends every value line
        const Rule rule = ruleOf(line);
        if (rule == Other)
            continue; // DEFINE blocks, "SET MXCELLS=AUTOMATIC .", empty lines, other comments
        // A file name on Linux is bytes: a line that is not UTF-8 names its file by its
        // bytes when such a file is there, else it comes from Windows and its name is
        // Windows-1252 text. Code points that stand for bytes always stand for them.
        if ((rule == Folder || rule == Include || rule == Insert) &&
            (!TextDecoding::isValidUtf8(bytes) || FileNames::hasRawBytes(line))) {
            QString byteLine = FileNames::decodeName(bytes);
            if (!byteLine.isEmpty())
                byteLine.chop(1);
            if (TextDecoding::isValidUtf8(bytes) ||
                FileChecks::fileExists(fileNameIn(rule, byteLine)))
                line = byteLine;
        }
        const auto restOf = [&line, rule] { return line.mid(prefixes[rule].size()); };

        switch (rule) {
        case Owner:
            m_job.owner = restOf();
            break;
        case Date:
            break; // the date is informational
        case Include:
            // The older form of a syntax file line, always batch and stop.
            line.chop(1);
            m_job.syntaxFiles.append(line.mid(14));
            m_job.strSyntaxInput = QStringLiteral("BATCH");
            m_job.strSyntaxError = QStringLiteral("STOP");
            break;
        case Insert:
            if (!syntaxFileLine(line))
                return false;
            break;
        case Comments:
            if (!commentBlock())
                return false;
            break;
        case Folder:
            m_job.outputFolder = restOf();
            break;
        case Chart:
            m_job.strImgFileType = ChartFormats::resolved(restOf());
            break;
        case FileFormat:
            if (!toInt16(restOf(), &m_job.intExpFileType))
                return false;
            break;
        case Objects:
            if (!toInt16(restOf(), &m_job.intExportWhat))
                return false;
            break;
        case OutputType: {
            qint16 type = 0;
            if (!toInt16(restOf(), &type))
                return false;
            // Only the Viewer (0) and the Zavod Idezuv (1) exist.
            if (type != 0 && type != 1)
                return fail(QStringLiteral("Invalid output type in line %1: %2 is neither 0 "
                                           "(Viewer) nor 1 (Zavod Idezuv).")
                                .arg(m_in.lineNumber())
                                .arg(type));
            m_job.intOutputType = type;
            break;
        }
        case PrintOn:
            m_job.printOutput = 1;
            break;
        case Macros:
            if (!macroBlock())
                return false;
            break;
        case Guid:
            m_publish.configGuid = restOf();
            break;
        case PubObjects:
            if (!toInt16(restOf(), &m_publish.objectsCode))
                return false;
            break;
        case Table: {
            qint16 mode = 0;
            if (!toInt16(restOf(), &mode))
                return false;
            m_publish.tableMode = QString::number(mode);
            break;
        }
        case User:
            m_publish.userId = restOf();
            break;
        case Authentication:
            m_publish.authentication = restOf();
            break;
        case Other:
            break;
        }
    }
    if (m_in.failed())
        return fail(QStringLiteral("The file cannot be read: %1").arg(m_in.errorString()));
    return true;
}

} // namespace

bool JobFileReader::isJobFile(const QString &path)
{
    QFile file(FileNames::ioPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LineReader reader(&file);
    QString first;
    return reader.readLine(&first) && first.contains(QLatin1String("*Creator/owner:"));
}

JobFileReader::Outcome JobFileReader::readInto(const QString &path, JobDocument &job,
                                               PublishRecord &publish, QString *error)
{
    // A FIFO or a device would never end; only a regular file can be a job file.
    if (!QFileInfo(FileNames::ioPath(path)).isFile() || !isJobFile(path))
        return Outcome::NotAJobFile;
    QFile file(FileNames::ioPath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The file cannot be opened: %1").arg(file.errorString());
        return Outcome::Unreadable;
    }
    LineReader reader(&file);
    Parser parser(reader, job, publish);
    if (!parser.run()) {
        if (error)
            *error = parser.error();
        return Outcome::Unreadable;
    }
    return Outcome::Read;
}
