#include "CommandLine.h"

#include "AppState.h"
#include "MessageReporter.h"

namespace {
constexpr int InvalidParameter = 131;

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Stores the value of "-x=", "-n=", "-d=", "-u=" or "-p="; false for any other letter.
bool storeServerValue(QChar letter, const QString &value, AppState &state)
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
        state.password = value;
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

void parseSwitch(const QString &token, AppState &state)
{
    const QChar letter = token.size() > 1 ? token.at(1).toLower() : QChar();
    switch (letter.unicode()) {
    case 'r':
        state.runMode = true;
        return;
    case 's':
        state.runMode = true;
        state.silent = true;
        return;
    case 'i':
        state.runMode = true;
        state.hidden = true;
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
    MessageReporter::report(QString(), InvalidParameter, 48);
}
} // namespace

void CommandLine::parse(const QString &commandLine, AppState &state)
{
    // Messages follow AppState::instance().silent, which "-s" sets as soon as it is read when
    // the caller parses into the program's own state.
    QString rest = commandLine;
    while (!rest.isEmpty()) {
        rest = rest.trimmed();
        const QString token = nextToken(rest);
        if (isSwitch(token)) {
            parseSwitch(token, state);
        } else if (state.fileNames.size() < AppState::MaxFileNames) {
            state.fileNames.append(token);
        } else {
            // The list holds 99 names; later ones are counted and left out, and start-up
            // says so once (a message per name would flood an unattended run's log).
            ++state.droppedFileNames;
        }
    }
}

QString CommandLine::nextToken(QString &rest)
{
    QString token;
    if (!rest.isEmpty() && isQuote(rest.front())) {
        const qsizetype close = rest.indexOf(rest.front(), 1);
        if (close < 0) {
            // An unclosed quote swallows the rest of the command line.
            rest.clear();
            return {};
        }
        token = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
        return token;
    }
    for (const QChar separator : {QLatin1Char('|'), QLatin1Char(' ')}) {
        const qsizetype at = rest.indexOf(separator);
        if (at >= 0) {
            token = rest.left(at);
            rest = rest.mid(at + 1);
            return token;
        }
    }
    token = rest;
    rest.clear();
    return token;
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

QString CommandLine::joinArguments(const QStringList &arguments)
{
    // The tokenizer splits at the first "|" anywhere in the rest before it looks at blanks,
    // so once any argument holds a "|" every argument is quoted to stay whole.
    bool quoteAll = false;
    for (const QString &arg : arguments)
        quoteAll = quoteAll || arg.contains(QLatin1Char('|'));

    QStringList parts;
    for (const QString &arg : arguments) {
        const bool needsQuotes = quoteAll || arg.isEmpty() || arg.contains(QLatin1Char(' ')) ||
                                 isQuote(arg.front()) || arg != arg.trimmed();
        if (!needsQuotes) {
            parts.append(arg);
            continue;
        }
        const QChar quote = arg.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
        parts.append(quote + arg + quote);
    }
    return parts.join(QLatin1Char(' '));
}
