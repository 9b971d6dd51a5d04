#include "MacroRowParser.h"

bool MacroRowParser::isEndLine(const QString &line)
{
    return line == QLatin1String("*End Macro Symbols.");
}

MacroRow MacroRowParser::parse(const QString &line)
{
    MacroRow row;
    QString *fields[] = {&row.symbol, &row.prompt, &row.defaultValue, &row.quoteFlag};
    QString rest = line;
    int index = 0;
    // The final "." ends every row line and is not a field.
    while (!rest.isEmpty() && rest != QLatin1String(".")) {
        QString field;
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            field = rest.left(bar);
            rest = rest.mid(bar + 1);
        } else {
            field = rest;
            rest.clear();
        }
        if (index == 0) {
            // The first field still carries the line's comment marker.
            const qsizetype star = field.indexOf(QLatin1Char('*'));
            if (star >= 0)
                field = field.mid(star + 1);
        }
        if (index < 4)
            *fields[index] = trimBlanks(field);
        ++index;
    }
    return row;
}

QString MacroRowParser::format(const MacroRow &row)
{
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
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}
