/*
 * Escapes &, <, > and " one character at a time and handles characters below U+0020 by mode. For
 * example, "a\r\nb" becomes "a\nb" when lines are kept and "a  b" as blanks.
 */
#include "MarkupText.h"

QString MarkupText::escaped(const QString &text, Lines lines)
{
    QString out;
    // The extra eighth leaves room for entities without regrowing.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            if (c.unicode() >= 0x20)
                out += c;
            else if (lines == Lines::AsBlanks)
                out += QLatin1Char(' ');
            else if (c == u'\n' || c == u'\t')
                out += c;
            else if (c != u'\r')
                out += QLatin1Char(' ');
        }
    }
    return out;
}
