/*
 * Converts macro rows between their one-line file form and MacroRow, from decoded text or raw file
 * bytes. Both parsers split on "|", drop the first field up to its first "*", stop at a lone
 * remaining ".", and keep at most four fields, trimmed of spaces only. format() writes the line
 * the parsers read, and isStorableField keeps fields free of the separators.
 */
#include "MacroRowParser.h"

#include "TextDecoding.h"

namespace {
// Nearly every quote flag is "Yes" or "No": rows share one copy of each.
QString sharedFlag(const QString &flag)
{
    // Returning the static strings lets rows share their data through implicit sharing instead of
    // holding separate copies.
    static const QString yes = QStringLiteral("Yes");
    static const QString no = QStringLiteral("No");
    if (flag == yes)
        return yes;
    if (flag == no)
        return no;
    return flag;
}
} // namespace

bool MacroRowParser::isEndLine(const QString &line)
{
    return line == QLatin1String("*End Macro Symbols.");
}

MacroRow MacroRowParser::parse(const QString &line)
{
    QStringView fields[4];
    QStringView rest(line);
    int index = 0;
    // The final "." ends every row line and is not a field.
    while (!rest.isEmpty() && rest != u".") {
        QStringView field;
        const qsizetype bar = rest.indexOf(u'|');
        if (bar >= 0) {
            field = rest.left(bar);
            rest = rest.mid(bar + 1);
        } else {
            field = rest;
            rest = QStringView();
        }
        if (index == 0) {
            // The first field still carries the line's comment marker.
            const qsizetype star = field.indexOf(u'*');
            // Only text up to the first "*" is dropped, so later stars stay part of the symbol.
            if (star >= 0)
                field = field.mid(star + 1);
        }
        // Fields past the fourth are still split off so the loop reaches the end, but they are
        // discarded.
        if (index < 4)
            fields[index] = trimBlanks(field);
        ++index;
    }
    return MacroRow{fields[0].toString(), fields[1].toString(), fields[2].toString(),
                    sharedFlag(fields[3].toString())};
}

MacroRow MacroRowParser::parse(QByteArrayView line)
{
    // The separators "|", "*", " " and "." are ASCII, so splitting the bytes splits the text.
    const bool utf8 = TextDecoding::isValidUtf8(line);
    const auto decode = [utf8](QByteArrayView bytes) {
        qsizetype begin = 0;
        qsizetype end = bytes.size();
        while (begin < end && bytes.at(begin) == ' ')
            ++begin;
        while (end > begin && bytes.at(end - 1) == ' ')
            --end;
        bytes = bytes.sliced(begin, end - begin);
        return utf8 ? QString::fromUtf8(bytes) : TextDecoding::fromWindows1252(bytes);
    };
    QString fields[4];
    QByteArrayView rest = line;
    int index = 0;
    while (!rest.isEmpty() && rest != ".") {
        QByteArrayView field;
        const qsizetype bar = rest.indexOf('|');
        if (bar >= 0) {
            field = rest.first(bar);
            rest = rest.sliced(bar + 1);
        } else {
            field = rest;
            rest = QByteArrayView();
        }
        if (index == 0) {
            const qsizetype star = field.indexOf('*');
            if (star >= 0)
                field = field.sliced(star + 1);
        }
        if (index < 4)
            fields[index] = index == 3 ? sharedFlag(decode(field)) : decode(field);
        ++index;
    }
    return MacroRow{fields[0], fields[1], fields[2], fields[3]};
}

QString MacroRowParser::format(const MacroRow &row)
{
    // Parsing this line gives back the trimmed fields; an empty flag yields "||.", whose last
    // field is empty before the final ".".
    return QLatin1String("* ") + trimBlanks(row.symbol) + QLatin1Char('|') +
           trimBlanks(row.prompt) + QLatin1Char('|') + trimBlanks(row.defaultValue) +
           QLatin1Char('|') + trimBlanks(row.quoteFlag) + QLatin1String("|.");
}

bool MacroRowParser::isStorableField(const QString &text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
    return true;
}

QString MacroRowParser::trimBlanks(const QString &text)
{
    const QStringView trimmed = trimBlanks(QStringView(text));
    // When nothing was trimmed the original string is returned, sparing a copy.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QStringView MacroRowParser::trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only U+0020 counts as a blank; tabs and other white space stay in the field.
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}
