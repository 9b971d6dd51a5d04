#include "CommandLine.h"

#include "MessageIds.h"
#include "MessageReporter.h"
#include "StartOptions.h"

#include <algorithm>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
const QLatin1String SetSwitch("--set");
const QLatin1String SetValueSwitch("--set=");
const QLatin1String CheckSwitch("--check");
const QLatin1String WaitSwitch("--wait");
const QLatin1String WaitValueSwitch("--wait=");
const QLatin1String InRunningSwitch("--in-running");
// The longest wait that can be named: a year, far beyond any schedule.
constexpr qint64 MaxWaitSeconds = 366LL * 24 * 3600;

// The long switches are whole arguments, in any case.
bool isLongSwitch(const QString &argument, QLatin1String name)
{
    return argument.compare(name, Qt::CaseInsensitive) == 0;
}

// One "--set" value, "@name=value": the name up to the first "=", the value after it as it
// stands (blanks, quotes, "=" and "|" included). A value becomes one line of the run copy,
// so it cannot hold a line break.
bool takeMacroValue(const QString &text, StartOptions &state)
{
    const QString usage = QStringLiteral("write --set @name=value.");
    if (text.isEmpty()) {
        MessageReporter::reportText(QStringLiteral("--set needs a value: ") + usage);
        return false;
    }
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0) {
        MessageReporter::reportText(
            QStringLiteral("--set %1: no \"=\" between the macro symbol and its value; ")
                .arg(text) +
            usage);
        return false;
    }
    const QString symbol = text.left(equals).trimmed();
    if (symbol.size() < 2 || !symbol.startsWith(QLatin1Char('@'))) {
        MessageReporter::reportText(
            QStringLiteral("--set %1: a macro symbol begins with \"@\"; ").arg(text) + usage);
        return false;
    }
    const QString value = text.mid(equals + 1);
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
        MessageReporter::reportText(
            QStringLiteral("--set %1: a macro value cannot hold a line break.").arg(symbol));
        return false;
    }
    state.macroValues.append({symbol, value});
    return true;
}

bool isWaitSwitch(const QString &argument)
{
    return isLongSwitch(argument, WaitSwitch) ||
           argument.startsWith(WaitValueSwitch, Qt::CaseInsensitive);
}

// The wait of one "--wait" or "--wait=SECONDS" argument in milliseconds, -1 without a limit;
// nothing when SECONDS is not a whole number from 0 up to a year.
std::optional<qint64> waitValue(const QString &argument)
{
    if (isLongSwitch(argument, WaitSwitch))
        return -1;
    const QString text = argument.mid(WaitValueSwitch.size());
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!isNumber || !digitsOnly || seconds > MaxWaitSeconds)
        return std::nullopt;
    return seconds * 1000;
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Stores the value of "-x=", "-n=", "-d=", "-u=" or "-p="; false for any other letter.
bool storeServerValue(QChar letter, const QString &value, StartOptions &state)
{
    switch (letter.toLower().unicode()) {
    case 'x':
        state.serverName = value;
        return true;
    case 'n':
        state.portNumber = value;
        return true;
    case 'd':
        state.domain = value;
        return true;
    case 'u':
        state.userId = value;
        return true;
    case 'p':
        // "-p=-" reads the password from standard input, so it is never on a command line.
        state.password = value == QLatin1String("-") ? CommandLine::readPasswordLine() : value;
        return true;
    default:
        return false;
    }
}

bool isServerLetter(QChar letter)
{
    return QStringLiteral("xndup").contains(letter.toLower());
}

// "-" always starts a switch. "/" also starts absolute paths here, so a "/" token is a
// switch only in the short forms "/S" and "/X=value" (and a lone "/", a bad switch).
bool isSwitch(const QString &token)
{
    if (token.startsWith(QLatin1Char('-')))
        return true;
    if (!token.startsWith(QLatin1Char('/')))
        return false;
    return token.size() <= 2 || token.at(2) == QLatin1Char('=');
}

// Messages follow the mode from the moment its switch is read.
void followMode(const StartOptions &state)
{
    MessageReporter::setMode({state.runMode, state.silent, state.checkOnly});
}

void parseSwitch(const QString &token, StartOptions &state)
{
    const QChar letter = token.size() > 1 ? token.at(1).toLower() : QChar();
    switch (letter.unicode()) {
    case 'r':
        state.runMode = true;
        followMode(state);
        return;
    case 's':
        state.runMode = true;
        state.silent = true;
        followMode(state);
        return;
    case 'i':
        state.runMode = true;
        state.hidden = true;
        followMode(state);
        return;
    case 'o':
        state.keepOpen = true;
        return;
    default:
        break;
    }
    // A value switch needs its "=" at the third character or later; the value starts after
    // the switch, the letter and one more character.
    if (isServerLetter(letter) && token.indexOf(QLatin1Char('='), 2) >= 0) {
        storeServerValue(letter, CommandLine::RemoveSurroundingQuotes(token.mid(3)), state);
        state.serverSource = 1;
        return;
    }
    MessageReporter::report(QString(), MessageId::InvalidSwitch, Interaction::OkExclamation);
}
} // namespace

void CommandLine::parse(const QStringList &arguments, StartOptions &state)
{
    QStringList setTexts;
    QStringList waitTexts;
    followMode(state);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (isLongSwitch(argument, CheckSwitch)) {
            state.checkOnly = true;
            followMode(state);
        } else if (isLongSwitch(argument, SetSwitch)) {
            // The value is the next argument, whatever it holds.
            setTexts.append(i + 1 < arguments.size() ? arguments.at(++i) : QString());
        } else if (argument.startsWith(SetValueSwitch, Qt::CaseInsensitive)) {
            setTexts.append(argument.mid(SetValueSwitch.size()));
        } else if (isWaitSwitch(argument)) {
            waitTexts.append(argument);
        } else if (isLongSwitch(argument, InRunningSwitch)) {
            state.handOver = true;
        } else if (isSwitch(argument)) {
            parseSwitch(argument, state);
        } else if (state.fileNames.size() < StartOptions::MaxFileNames) {
            state.fileNames.append(argument);
        } else {
            // The list holds 99 names; later ones are counted and left out, and start-up
            // says so once (a message per name would flood an unattended run's log).
            ++state.droppedFileNames;
        }
    }
    // Checked after the whole line, so that the messages follow the final mode.
    for (const QString &text : std::as_const(setTexts)) {
        if (!takeMacroValue(text, state))
            state.badMacroValue = true;
    }
    if (!setTexts.isEmpty() && !state.runMode && !state.checkOnly)
        MessageReporter::reportText(
            QStringLiteral("--set is used only together with -r, -s, -i or --check."));
    for (const QString &text : std::as_const(waitTexts)) {
        if (!waitValue(text)) {
            MessageReporter::reportText(
                QStringLiteral("%1: the longest wait is a whole number of seconds (at most a "
                               "year), as in --wait=600; --wait alone waits as long as it "
                               "takes.")
                    .arg(text));
            state.badWaitValue = true;
        }
    }
    if (!waitTexts.isEmpty() && !state.runMode && !state.checkOnly)
        MessageReporter::reportText(
            QStringLiteral("--wait is used only together with -r, -s or -i."));
    // A run is never handed to another copy: it would run twice or not at all.
    if (state.handOver && (state.runMode || state.checkOnly))
        MessageReporter::reportText(
            QStringLiteral("--in-running is used only without -r, -s, -i and --check."));
}

QString CommandLine::RemoveSurroundingQuotes(const QString &strQuoted)
{
    QString result = strQuoted.trimmed();
    if (!result.isEmpty() && isQuote(result.front()))
        result.remove(0, 1);
    if (!result.isEmpty() && isQuote(result.back()))
        result.chop(1);
    return result;
}

std::optional<qint64> CommandLine::waitTime(const QStringList &arguments)
{
    std::optional<qint64> wait;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (isLongSwitch(argument, SetSwitch)) {
            ++i; // its value, whatever it holds
        } else if (isWaitSwitch(argument)) {
            wait = waitValue(argument);
            if (!wait)
                return std::nullopt;
        }
    }
    return asksForRun(arguments) ? wait : std::nullopt;
}

bool CommandLine::asksForRun(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (isLongSwitch(argument, SetSwitch))
            ++i; // its value, whatever it holds
        else if (!argument.startsWith(QLatin1String("--")) && isSwitch(argument) &&
                 argument.size() > 1 && QStringLiteral("rsi").contains(argument.at(1).toLower()))
            return true;
    }
    return false;
}

bool CommandLine::asksForHandOver(const QStringList &arguments)
{
    if (asksForRun(arguments) || asksForCheck(arguments))
        return false;
    for (const QString &argument : arguments)
        if (isLongSwitch(argument, InRunningSwitch))
            return true;
    return false;
}

bool CommandLine::asksForCheck(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (isLongSwitch(argument, CheckSwitch))
            return true;
    return false;
}

bool CommandLine::needsNoDisplay(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (isLongSwitch(argument, CheckSwitch))
            return true;
        if (isLongSwitch(argument, SetSwitch)) {
            ++i; // its value, whatever it holds
            continue;
        }
        if (argument.startsWith(SetValueSwitch, Qt::CaseInsensitive) || !isSwitch(argument) ||
            argument.size() < 2)
            continue;
        const QChar letter = argument.at(1).toLower();
        if (letter == QLatin1Char('s') || letter == QLatin1Char('i'))
            return true;
    }
    return false;
}

QString CommandLine::readPasswordLine()
{
    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.push_back(char(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

void CommandLine::hidePasswords(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!isSwitch(argument) || argument.size() < 3 ||
            argument.at(1).toLower() != QLatin1Char('p') ||
            argument.indexOf(QLatin1Char('='), 2) < 0)
            continue;
        // The value starts after the switch, the letter and one more character, as parsed.
        char *value = argv[i] + std::min<size_t>(3, std::strlen(argv[i]));
        std::memset(value, 'x', std::strlen(value));
    }
}
