#include "JobFileReader.h"

#include "AppState.h"
#include "ChartFormats.h"
#include "JobRecord.h"
#include "LineReader.h"
#include "MacroRowParser.h"
#include "MessageReporter.h"
#include "OpenJobTable.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// The lines of the job file after the first check; stops at the first read error.
class Parser
{
public:
    Parser(LineReader &reader, JobRecord &job, PublishRecord &publish)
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
    JobRecord &m_job;
    PublishRecord &m_publish;
    QString m_error;
};

bool Parser::toInt16(const QString &text, qint16 *value)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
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
    qsizetype length = line.size();
    const qsizetype syntaxAt = line.indexOf(QLatin1String("SYNTAX="));
    if (syntaxAt >= 0) {
        length = std::min(length, syntaxAt);
        const QString value = line.mid(syntaxAt + 7, 3);
        if (value == QLatin1String("INT"))
            m_job.strSyntaxInput = QStringLiteral("INTERACTIVE");
        else if (value == QLatin1String("BAT"))
            m_job.strSyntaxInput = QStringLiteral("BATCH");
    }
    const qsizetype errorAt = line.indexOf(QLatin1String("ERROR="));
    if (errorAt >= 0) {
        length = std::min(length, errorAt);
        const QString value = line.mid(errorAt + 6, 3);
        if (value == QLatin1String("CON"))
            m_job.strSyntaxError = QStringLiteral("CONTINUE");
        else if (value == QLatin1String("STO"))
            m_job.strSyntaxError = QStringLiteral("STOP");
    }
    // The file name ends at the last apostrophe before the SYNTAX= and ERROR= values.
    const qsizetype quote = length > 0 ? line.lastIndexOf(QLatin1Char('\''), length - 1) : -1;
    if (quote < 0)
        return fail(
            QStringLiteral("Line %1 names no syntax file between quotes.").arg(m_in.lineNumber()));
    m_job.syntaxFiles.append(line.left(quote).mid(13));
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
    QString line;
    for (;;) {
        if (!m_in.readLine(&line))
            return fail(QStringLiteral("The file ends inside the macro symbol block that "
                                       "begins in line %1.")
                            .arg(start));
        const bool end = line.contains(QLatin1String("*End Macro Symbols."));
        if (!MacroRowParser::isEndLine(line))
            m_job.macros.append(MacroRowParser::parse(line));
        if (end)
            break;
    }
    // The exchange ends up holding the job's rows, as if copied after each row.
    MacroExchange::copyTo(m_job.macros);
    return true;
}

bool Parser::run()
{
    static const QLatin1String owner("*Creator/owner: "), date("*Date: "), include("INCLUDE FILE="),
        insert("INSERT FILE="), comments("*Comments"), folder("*Output Folder: "),
        chart("*Exported Chart Format: "), fileFormat("*Exported File Format: "),
        objects("*Export Objects: "), outputType("*Output Type: "),
        printOn("*Print output on completion: On"), macros("*Macro Symbols"),
        guid("*PublishToWeb Cfg GUID: "), pubObjects("*PublishToWeb Objects: "),
        table("*PublishToWeb Table: "), user("*PublishToWeb UsrID: "),
        authentication("*PublishToWeb Authentication: ");

    QString line;
    while (m_in.readLine(&line)) {
        if (!line.isEmpty())
            line.chop(1); // the period that ends every value line
        const auto rest = [&line](QLatin1String prefix) { return line.mid(prefix.size()); };

        if (line.contains(owner)) {
            m_job.owner = rest(owner);
        } else if (line.contains(date)) {
            // The date is informational.
        } else if (line.contains(include)) {
            // The older form of a syntax file line, always batch and stop.
            line.chop(1);
            m_job.syntaxFiles.append(line.mid(14));
            m_job.strSyntaxInput = QStringLiteral("BATCH");
            m_job.strSyntaxError = QStringLiteral("STOP");
        } else if (line.contains(insert)) {
            if (!syntaxFileLine(line))
                return false;
        } else if (line.contains(comments)) {
            if (!commentBlock())
                return false;
        } else if (line.contains(folder)) {
            m_job.outputFolder = rest(folder);
            if (m_job.jobNumber == 1)
                AppState::instance().logFolder = m_job.outputFolder;
        } else if (line.contains(chart)) {
            const QString name = rest(chart);
            m_job.strImgFileType =
                ChartFormats::isKnown(name) ? name : ChartFormats::defaultFormat();
        } else if (line.contains(fileFormat)) {
            if (!toInt16(rest(fileFormat), &m_job.intExpFileType))
                return false;
        } else if (line.contains(objects)) {
            if (!toInt16(rest(objects), &m_job.intExportWhat))
                return false;
        } else if (line.contains(outputType)) {
            qint16 type = 0;
            if (!toInt16(rest(outputType), &type))
                return false;
            // Only the Viewer (0) and the Zavod Idezuv (1) exist.
            if (type != 0 && type != 1)
                return fail(QStringLiteral("Invalid output type in line %1: %2 is neither 0 "
                                           "(Viewer) nor 1 (Zavod Idezuv).")
                                .arg(m_in.lineNumber())
                                .arg(type));
            m_job.intOutputType = type;
        } else if (line.contains(printOn)) {
            m_job.printOutput = 1;
        } else if (line.contains(macros)) {
            if (!macroBlock())
                return false;
        } else if (line.contains(guid)) {
            m_publish.configGuid = rest(guid);
        } else if (line.contains(pubObjects)) {
            if (!toInt16(rest(pubObjects), &m_publish.objectsCode))
                return false;
        } else if (line.contains(table)) {
            qint16 mode = 0;
            if (!toInt16(rest(table), &mode))
                return false;
            m_publish.tableMode = QString::number(mode);
        } else if (line.contains(user)) {
            m_publish.userId = rest(user);
        } else if (line.contains(authentication)) {
            m_publish.authentication = rest(authentication);
        }
    }
    if (m_in.failed())
        return fail(QStringLiteral("The file cannot be read: %1").arg(m_in.errorString()));
    return true;
}

bool isJobFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LineReader reader(&file);
    QString first;
    return reader.readLine(&first) && first.contains(QLatin1String("*Creator/owner:"));
}
} // namespace

int JobFileReader::read(const QString &workingCopy, const QString &titlePrefix,
                        const QString &realPath)
{
    AppState &app = AppState::instance();
    if (!isJobFile(workingCopy)) {
        MessageReporter::report(realPath, 38);
        if (app.runMode)
            app.quitRequest = true;
        return 0;
    }

    JobWindowHost *host = JobWindowHost::current();
    if (host)
        host->setBusy(true);
    OpenJobTable &table = OpenJobTable::instance();
    const int number = table.addEntry(std::make_unique<JobRecord>(), JobState{false, true, true});
    JobRecord &job = *table.record(number);
    if (host)
        host->openWindow(number, !app.hidden);
    job.strTempFileName = workingCopy;
    job.strRealFileName = realPath;
    job.intExpFileType = 0;
    job.intExportWhat = 3;
    job.intOutputType = 0;
    table.resetPublishSettings(number);

    QFile file(workingCopy);
    QString error;
    if (file.open(QIODevice::ReadOnly)) {
        LineReader reader(&file);
        Parser parser(reader, job, table.publish(number));
        if (!parser.run())
            error = parser.error();
        file.close();
    } else {
        error = QStringLiteral("The file cannot be opened: %1").arg(file.errorString());
    }

    if (!error.isEmpty()) {
        if (host)
            host->setBusy(false);
        MessageReporter::showBox(QStringLiteral("Error! ") + error);
        if (host)
            host->closeWindow(number);
        table.close(number);
        return 0;
    }

    job.setTitle(QString(titlePrefix + QLatin1Char(' ') + realPath).trimmed());
    // The fresh window shows the Viewer; selecting the Zavod Idezuv maps the export choices.
    if (job.intOutputType == 1) {
        job.intOutputType = 0;
        job.selectOutputType(1);
    }
    job.notifyChanged();
    // Filling the window's controls marks the job changed; a job just read is unchanged.
    table.state(number).changed = false;
    if (host)
        host->setBusy(false);
    return number;
}
