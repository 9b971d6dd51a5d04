/*
 * Escapes control, DEL, backslash, format and line or paragraph separator characters as \x plus
 * hex, and cuts the output with "..." once it reaches limit characters.
 */
#include "LogText.h"

QString LogText::field(const QString &text, int limit)
{
    QString out;
    for (const QChar c : text) {
        if (out.size() >= limit) {
            out += QStringLiteral("...");
            break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
