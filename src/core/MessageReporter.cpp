#include "MessageReporter.h"

#include "FileNames.h"
#include "Interaction.h"
#include "Platform.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
struct ReporterState
{
    MessageReporter::Mode mode;
    QString logFolder;
    int reportCount = 0;
};

ReporterState &reporterState()
{
    static ReporterState state;
    return state;
}

QString oneLine(QString message)
{
    message.replace(QLatin1String("\r\n"), QLatin1String(" "));
    message.replace(QLatin1Char('\r'), QLatin1Char(' '));
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return message;
}

void writeStandardError(const QString &message)
{
    const QByteArray line =
        (StringTable::title() + QLatin1String(": ") + oneLine(message) + QLatin1Char('\n'))
            .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// A box nobody can answer must not wait: its text goes to standard error and the log, and
// the caller gets 0 as from a silent report. stderrWritten: the run mode line is already
// out, so the text is not written twice.
int deliverBox(const QString &message, int style, bool stderrWritten)
{
    Interaction &interaction = Interaction::current();
    if (!interaction.canAnswer()) {
        MessageReporter::appendToLog(MessageReporter::logFilePath(), message);
        if (!stderrWritten)
            writeStandardError(message);
        return Interaction::None;
    }
    return interaction.messageBox(message, StringTable::title(), style);
}
} // namespace

void MessageReporter::setMode(const Mode &mode)
{
    reporterState().mode = mode;
}

MessageReporter::Mode MessageReporter::mode()
{
    return reporterState().mode;
}

void MessageReporter::setLogFolder(const QString &folder)
{
    reporterState().logFolder = folder;
}

QString MessageReporter::logFolder()
{
    return reporterState().logFolder;
}

int MessageReporter::reportCount()
{
    return reporterState().reportCount;
}

void MessageReporter::resetState()
{
    reporterState() = ReporterState();
}

int MessageReporter::reportWithCause(const QString &text, int id, const QString &cause)
{
    if (cause.isEmpty() || !StringTable::contains(id))
        return report(text, id);
    const QString message =
        (text.isEmpty() ? QString() : text + QLatin1Char(' ')) + StringTable::text(id);
    return reportText(message + QLatin1Char('\n') + cause);
}

void MessageReporter::reportToLog(const QString &text, int id)
{
    ReporterState &state = reporterState();
    const Mode mode = state.mode;
    state.mode.silent = true;
    report(text, id);
    state.mode = mode;
}

int MessageReporter::report(const QString &text, int id, int style)
{
    const Mode &state = reporterState().mode;
    int &reportCount = reporterState().reportCount;
    ++reportCount;

    if (!StringTable::contains(id)) {
        // The message cannot be built: the product title stands in, as a box even when
        // silent. The scheduler's line names what was meant.
        const QString what =
            (text.isEmpty() ? QString() : FileNames::readable(text) + QLatin1Char(' ')) +
            QStringLiteral("(undefined message %1)").arg(id);
        if (state.runMode || state.checkOnly)
            writeStandardError(what);
        if (!state.checkOnly)
            deliverBox(StringTable::title(), style, state.runMode);
        return Interaction::None;
    }

    QString message = StringTable::text(id);
    if (!text.isEmpty())
        message = text + QLatin1Char(' ') + message;
    --reportCount;
    return reportText(message, style);
}

int MessageReporter::reportText(const QString &text, int style)
{
    // A file name that is not UTF-8 shows its odd bytes as replacement characters.
    const QString message = FileNames::readable(text);
    const Mode &state = reporterState().mode;
    ++reporterState().reportCount;
    // A check answers on standard error alone: it writes no log and waits for nobody.
    if (state.checkOnly) {
        writeStandardError(message);
        return Interaction::None;
    }
    // In run modes a scheduler records standard error: every message is one line there.
    // The log comes first: standard error may be closed, and the log must not lose it.
    if (state.silent) {
        appendToLog(logFilePath(), message);
        if (state.runMode)
            writeStandardError(message);
        return Interaction::None;
    }
    // A box nobody can answer writes the log before standard error itself.
    const bool echoNow = state.runMode && Interaction::current().canAnswer();
    if (echoNow)
        writeStandardError(message);
    return deliverBox(message, style, echoNow);
}

int MessageReporter::showBox(const QString &text, int style)
{
    const Mode &state = reporterState().mode;
    if (state.checkOnly)
        return reportText(text, style);
    const QString message = FileNames::readable(text);
    ++reporterState().reportCount;
    // A box nobody can answer writes the log before standard error itself.
    const bool echoNow = state.runMode && Interaction::current().canAnswer();
    if (echoNow)
        writeStandardError(message);
    return deliverBox(message, style, echoNow);
}

QString MessageReporter::logFilePath()
{
    const QString &folder = reporterState().logFolder;
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder)
        .filePath(QLatin1String(LogFileName));
}

bool MessageReporter::appendToLog(const QString &logFile, const QString &message)
{
    QString body = message;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // A log that cannot be written (a full disk, a file size limit) loses the entry; it
    // cannot report through itself, so standard error says so, once.
    QFile file(FileNames::ioPath(logFile));
    const QByteArray entry =
        (Platform::logTimeStamp() + QLatin1Char('\n') + body + QLatin1String("\n\n")).toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(entry) != entry.size() ||
        !file.flush()) {
        const int code = errno;
        static bool told = false;
        if (!told) {
            told = true;
            writeStandardError(QStringLiteral("The activity log \"%1\" cannot be written (%2).")
                                   .arg(QDir::toNativeSeparators(FileNames::readable(logFile)),
                                        QString::fromLocal8Bit(std::strerror(code))));
        }
    }
    file.close();
    return QFileInfo::exists(FileNames::ioPath(logFile));
}
