/*
 * Turns syntax text into commands and runs them into an OutputDocument. splitLines decodes the
 * bytes into lines, split groups the lines into Command records by batch or interactive rules, and
 * runLines executes each record, counting errors and deciding whether to stop. execute logs each
 * command with its macros expanded outside quotes, handles DEFINE, TITLE, ECHO, INSERT and INCLUDE
 * itself, and hands every other command to the DataSession. insertFile calls runLines again with
 * depth + 1, so nested files share the macros, the error count and the stop text that runFile and
 * runText reset.
 */
#include "SyntaxEngine.h"

#include "DataSession.h"
#include "FileNames.h"
#include "LineReader.h"
#include "OutputDocument.h"
#include "SyntaxFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool isNameStart(QChar c)
{
    // Because "!" can start a name, a reference such as !x is read as one name in expand.
    return c.isLetter() || c == u'@' || c == u'#' || c == u'$' || c == u'_' || c == u'!';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit();
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// True when the line leaves a quoted text open at its end.
bool endsInsideQuote(QStringView line)
{
    // open holds the quote that began the current quoted text, or a null QChar outside quotes.
    // Example: in x = 'it''s the doubled quote is skipped, so the text is still open and the
    // result is true.
    QChar open;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (open.isNull()) {
            if (isQuote(c))
                open = c;
        } else if (c == open) {
            if (i + 1 < line.size() && line.at(i + 1) == open)
                ++i; // a doubled quote stands for itself
            else
                open = QChar();
        }
    }
    return !open.isNull();
}

bool isDefineEnd(const QString &line)
{
    // Spaces and tabs are dropped and case is ignored, so "! End Define" matches as well as
    // "!ENDDEFINE". The marker may sit anywhere on the line.
    QString compact = line.toUpper();
    compact.remove(QLatin1Char(' '));
    compact.remove(QLatin1Char('\t'));
    return compact.contains(QLatin1String("!ENDDEFINE"));
}

QString firstWord(const QString &text)
{
    // Leading white space is skipped and the run of name characters is uppercased. A line that
    // starts with "*" or a quote gives an empty word.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    while (i < text.size() && isNameChar(text.at(i)))
        ++i;
    return text.mid(start, i - start).toUpper();
}

// The text after the keyword without the command's final period. Quoted texts, alone or
// one after the other (with blanks or "+" between), are joined without their quotes.
QString argumentText(const QString &command, const QString &keyword)
{
    // Example: for TITLE 'Sales' + ' 2''s'. the rest is 'Sales' + ' 2''s', and its parts join to
    // "Sales 2's". Unquoted text, an unclosed quote, or a word after a quoted part returns the
    // whole rest unchanged, quotes included.
    QString rest = command.trimmed().mid(keyword.size()).trimmed();
    if (rest.endsWith(QLatin1Char('.')))
        rest.chop(1);
    rest = rest.trimmed();
    QString joined;
    bool anyQuoted = false;
    qsizetype i = 0;
    while (i < rest.size()) {
        const QChar c = rest.at(i);
        // "+" is skipped only after a quoted part has been read; a leading "+" returns the rest
        // unchanged.
        if (c.isSpace() || (c == u'+' && anyQuoted)) {
            ++i;
            continue;
        }
        if (!isQuote(c))
            return rest;
        qsizetype j = i + 1;
        QString part;
        for (;; ++j) {
            if (j >= rest.size())
                return rest;
            if (rest.at(j) == c) {
                if (j + 1 < rest.size() && rest.at(j + 1) == c) {
                    part += c;
                    ++j;
                    continue;
                }
                break;
            }
            part += rest.at(j);
        }
        joined += part;
        anyQuoted = true;
        i = j + 1;
    }
    return anyQuoted ? joined : rest;
}

QString unquote(const QString &quoted)
{
    // Callers pass a text matched by insertFile's pattern, so it carries both its quotes; doubled
    // quotes of that kind become single.
    const QChar q = quoted.front();
    QString inner = quoted.mid(1, quoted.size() - 2);
    inner.replace(QString(2, q), QString(q));
    return inner;
}

} // namespace

SyntaxEngine::SyntaxEngine(OutputDocument *output, DataSession *data)
    : m_output(output), m_ownData(data ? nullptr : std::make_unique<DataSession>()),
      m_data(data ? data : m_ownData.get())
{
}

SyntaxEngine::~SyntaxEngine() = default;

QStringList SyntaxEngine::splitLines(const QByteArray &data, const QString &folder)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(&buffer);
    QStringList lines;
    // A line that is not UTF-8 keeps the bytes of a file name quoted in it.
    QByteArrayView line;
    while (reader.readLineView(&line))
        lines.append(FileNames::decodeLine(line, folder));
    return lines;
}

QList<SyntaxEngine::Command> SyntaxEngine::split(const QStringList &lines, bool batch)
{
    QList<Command> commands;
    Command current;
    bool open = false;
    // finish appends the command being gathered, if one is open, and resets current, so a call
    // with nothing open does nothing.
    auto finish = [&] {
        if (open)
            commands.append(current);
        current = Command();
        open = false;
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Inside a DEFINE block every line, even an empty one, joins the body until a line holding
        // the end marker. Batch rules and periods do not apply there.
        if (open && current.define) {
            current.text += QLatin1Char('\n') + line;
            if (isDefineEnd(line))
                finish();
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            finish();
            continue;
        }
        bool startsNew = !open;
        if (batch) {
            const QChar first = line.front();
            if (first != u' ' && first != u'\t') {
                startsNew = true;
                // Example: "+  FREQUENCIES x." starts a command whose text is "  FREQUENCIES x.".
                if (first == u'+' || first == u'-')
                    line = line.mid(1);
            }
        }
        if (startsNew) {
            finish();
            open = true;
            current.line = i + 1;
            current.text = line;
            const QString keyword = firstWord(line);
            // A comment still runs to its period, an empty line or the next batch command. It is
            // never checked for quotes, and runLines skips it.
            current.comment = trimmed.startsWith(QLatin1Char('*')) || keyword == u"COMMENT";
            if (keyword == u"DEFINE") {
                current.define = true;
                if (isDefineEnd(line))
                    finish();
                continue;
            }
        } else {
            current.text += QLatin1Char('\n') + line;
        }
        // The check is made line by line, so a quote left open at the end of any line marks the
        // whole command.
        if (!current.comment && endsInsideQuote(line))
            current.unterminatedQuote = true;
        // A trimmed line ending in a period ends the command in either mode.
        if (trimmed.endsWith(QLatin1Char('.')))
            finish();
    }
    // A DEFINE still open when the lines run out is kept with a flag, so execute reports it.
    if (open && current.define)
        current.defineUnterminated = true;
    finish();
    return commands;
}

QString SyntaxEngine::expand(const QString &text) const
{
    if (m_macros.isEmpty())
        return text;
    // The text is scanned once as tokens: quoted texts, numbers, names and single other
    // characters. Only whole names are replaced, looked up in lower case, and a replacement is not
    // scanned again. Example: with macro n set to 10, "COMPUTE y = n * 2." becomes "COMPUTE y = 10
    // * 2.", while 'n' and 2n stay as they are.
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (isQuote(c)) {
            // Quoted text is copied as it stands, up to its close or the end of the line.
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == c) {
                    if (j + 1 < n && text.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                // An unclosed quote stops at the line break, so names on later lines are still
                // expanded.
                if (text.at(j) == u'\n')
                    break;
                ++j;
            }
            out += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && text.at(j).isLetterOrNumber())
                ++j;
            out += QStringView(text).mid(i, j - i);
            i = j;
        } else if (isNameStart(c)) {
            qsizetype j = i;
            while (j < n && isNameChar(text.at(j)))
                ++j;
            const QStringView name = QStringView(text).mid(i, j - i);
            const auto it = m_macros.constFind(name.toString().toLower());
            if (it != m_macros.constEnd())
                out += it.value();
            else
                out += name;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString SyntaxEngine::macroValue(const QString &name) const
{
    return m_macros.value(name.toLower());
}

// A file that cannot be read counts as one error item. The macros and counters from the previous
// run are not cleared in that case.
SyntaxEngine::Outcome SyntaxEngine::runFile(const QString &path, bool batch, bool stopOnError)
{
    QByteArray text;
    if (QString reason; !SyntaxFile::read(path, &text, &reason)) {
        Outcome outcome;
        outcome.ok = false;
        outcome.errorText = QStringLiteral("cannot read the syntax file ") + reason;
        outcome.errorCount = 1;
        m_output->add(OutputItem::Error, outcome.errorText);
        return outcome;
    }
    // Relative names quoted in the lines and in INSERT commands resolve from the syntax file's own
    // folder.
    const QStringList lines = splitLines(text, QFileInfo(path).absolutePath());
    m_macros.clear();
    m_errors = 0;
    m_stopText.clear();
    Outcome outcome;
    outcome.ok = runLines(lines, path, QFileInfo(path).absolutePath(), batch, stopOnError, 0);
    outcome.errorText = m_stopText;
    outcome.errorCount = m_errors;
    return outcome;
}

SyntaxEngine::Outcome SyntaxEngine::runText(const QString &text, const QString &sourceName,
                                            bool batch, bool stopOnError)
{
    m_macros.clear();
    m_errors = 0;
    m_stopText.clear();
    Outcome outcome;
    outcome.ok =
        runLines(splitLines(text.toUtf8()), sourceName, QDir::currentPath(), batch, stopOnError, 0);
    outcome.errorText = m_stopText;
    outcome.errorCount = m_errors;
    return outcome;
}

bool SyntaxEngine::runLines(const QStringList &lines, const QString &source, const QString &folder,
                            bool batch, bool stopOnError, int depth)
{
    for (const Command &command : split(lines, batch)) {
        if (command.comment)
            continue;
        QString error;
        const Result result = execute(command, folder, depth, &error);
        if (result == Result::Done)
            continue;
        // Failed is counted and reported here with the source and line. FailedRecorded comes from
        // an INSERT whose own run already reported its error, so it is neither counted nor
        // reported again.
        if (result == Result::Failed) {
            ++m_errors;
            const QString where = QStringLiteral("%1, line %2: ").arg(source).arg(command.line);
            m_output->add(OutputItem::Error, where + error);
            if (stopOnError)
                m_stopText = where + error;
        }
        // Example: the top file inserts b.sps, which fails while stopping on errors. The inner
        // call adds the error and "Processing of …b.sps stops at this error." and returns false.
        // If the outer call also stops on errors, it adds only "The run stops at this error.".
        if (stopOnError) {
            if (depth == 0)
                m_output->add(OutputItem::Text, QStringLiteral("The run stops at this error."));
            else if (result == Result::Failed)
                m_output->add(OutputItem::Text, QStringLiteral("Processing of ") + source +
                                                    QStringLiteral(" stops at this error."));
            return false;
        }
    }
    return true;
}

SyntaxEngine::Result SyntaxEngine::execute(const Command &command, const QString &folder, int depth,
                                           QString *error)
{
    // DEFINE blocks are logged raw, before any expansion, and never reach the data session.
    if (command.define) {
        m_output->add(OutputItem::Log, command.text);
        if (command.defineUnterminated) {
            *error = QStringLiteral("DEFINE without !END DEFINE");
            return Result::Failed;
        }
        return define(command.text, error);
    }
    // Expansion happens before the keyword is read, so a macro may supply the command name itself.
    const QString text = expand(command.text);
    m_output->add(OutputItem::Log, text);
    // The expanded command is logged before the quote check, so the failing text still shows.
    if (command.unterminatedQuote) {
        *error = QStringLiteral("unterminated quoted text");
        return Result::Failed;
    }
    const QString keyword = firstWord(text);
    if (keyword == u"TITLE") {
        m_output->add(OutputItem::Title, argumentText(text, keyword));
    } else if (keyword == u"ECHO") {
        m_output->add(OutputItem::Text, argumentText(text, keyword));
    } else if (keyword == u"INSERT" || keyword == u"INCLUDE") {
        return insertFile(text, keyword == u"INCLUDE", folder, depth, error);
    } else if (m_data->execute(text, folder, m_output, error) == DataSession::Result::Failed) {
        return Result::Failed;
    }
    return Result::Done;
}

SyntaxEngine::Result SyntaxEngine::define(const QString &text, QString *error)
{
    // The head is DEFINE, a name ending at a blank or "(", and an optional parenthesised list that
    // is skipped. The body starts where the head match ends.
    static const QRegularExpression head(
        QStringLiteral("^\\s*DEFINE\\s+([^\\s(]+)\\s*(\\([^)]*\\))?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end(QStringLiteral("!\\s*END\\s*DEFINE"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(text);
    // A captured name starting with "!", as in "DEFINE !ENDDEFINE.", is reported as a missing
    // name.
    if (!m.hasMatch() || m.captured(1).startsWith(QLatin1Char('!'))) {
        *error = QStringLiteral("DEFINE without a macro name");
        return Result::Failed;
    }
    const QString name = m.captured(1);
    const QString key = name.toLower();
    // Keys are stored in lower case, so Vars and VARS collide and the second definition fails
    // rather than replacing the first.
    if (m_macros.contains(key)) {
        *error = QStringLiteral("macro %1 is defined twice").arg(name);
        return Result::Failed;
    }
    const qsizetype bodyStart = m.capturedEnd(0);
    // Example: "DEFINE vars() a b c !ENDDEFINE." gives the body "a b c" under the key "vars".
    const qsizetype bodyEnd = end.match(text, bodyStart).capturedStart(0);
    QString body = text.mid(bodyStart, bodyEnd - bodyStart).trimmed();
    // A final period inside the body is dropped, so "x = 1." is stored as "x = 1".
    if (body.endsWith(QLatin1Char('.')))
        body.chop(1);
    body = body.trimmed();
    body.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Macros used in the body are those defined before it, so expansion always ends.
    m_macros.insert(key, expand(body));
    return Result::Done;
}

SyntaxEngine::Result SyntaxEngine::insertFile(const QString &text, bool includeForm,
                                              const QString &folder, int depth, QString *error)
{
    // The file name may use either quote kind, with doubled quotes inside; the first FILE= in the
    // command is used.
    static const QRegularExpression fileRe(
        QStringLiteral("FILE\\s*=\\s*('(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression syntaxRe(QStringLiteral("SYNTAX\\s*=\\s*([A-Za-z]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression errorRe(QStringLiteral("ERROR\\s*=\\s*([A-Za-z]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch fm = fileRe.match(text);
    if (!fm.hasMatch()) {
        *error = QStringLiteral("INSERT FILE needs a quoted file name");
        return Result::Failed;
    }
    // INCLUDE is the older form: always batch rules, stopping at errors.
    bool batch = includeForm;
    // INSERT defaults to interactive rules and continues after errors unless SYNTAX= or ERROR=
    // says otherwise.
    bool stop = includeForm;
    if (!includeForm) {
        // Only the quoted file name is skipped, so a name holding "SYNTAX=" does not count.
        const QString options = text.mid(fm.capturedEnd(0));
        const QRegularExpressionMatch sm = syntaxRe.match(options);
        if (sm.hasMatch()) {
            // Only the first three letters are checked, so SYNTAX=BATCHES also means batch.
            const QString v = sm.captured(1).toUpper();
            if (v.startsWith(QLatin1String("BAT")))
                batch = true;
            else if (v.startsWith(QLatin1String("INT")))
                batch = false;
            else {
                *error = QStringLiteral("SYNTAX= must be BATCH or INTERACTIVE");
                return Result::Failed;
            }
        }
        const QRegularExpressionMatch em = errorRe.match(options);
        if (em.hasMatch()) {
            const QString v = em.captured(1).toUpper();
            if (v.startsWith(QLatin1String("STO")))
                stop = true;
            else if (v.startsWith(QLatin1String("CON")))
                stop = false;
            else {
                *error = QStringLiteral("ERROR= must be STOP or CONTINUE");
                return Result::Failed;
            }
        }
    }
    QString path = unquote(fm.captured(1));
    // A relative name is taken from the folder of the file that holds the INSERT; the inserted
    // file's own folder then serves its inserts.
    if (QFileInfo(path).isRelative())
        path = QDir(folder).filePath(path);
    // Example: the top run is depth 0, so a chain of 32 nested inserts runs. The 33rd INSERT fails
    // here without its file being read.
    if (depth + 1 > MaxInsertDepth) {
        *error = QStringLiteral("INSERT FILE nested more than %1 deep: %2")
                     .arg(MaxInsertDepth)
                     .arg(path);
        return Result::Failed;
    }
    QByteArray inserted;
    if (QString reason; !SyntaxFile::read(path, &inserted, &reason)) {
        *error = QStringLiteral("INSERT FILE cannot read ") + reason;
        return Result::Failed;
    }
    const QStringList lines = splitLines(inserted, QFileInfo(path).absolutePath());
    // The inserted lines share this engine's macros, so a macro defined in an inserted file stays
    // defined after it returns.
    if (!runLines(lines, path, QFileInfo(path).absolutePath(), batch, stop, depth + 1))
        return Result::FailedRecorded;
    return Result::Done;
}
