/*
 * Reads the help file into numbered topics and renders a topic's text as HTML. load reads the file
 * as UTF-8 and passes it to parse, which fills m_topics. Both clear the topics first, so a file
 * that cannot be opened leaves none. textAsHtml is independent of the loaded topics.
 */
#include "HelpFile.h"

#include <QFile>
#include <QRegularExpression>

bool HelpFile::load(const QString &path)
{
    m_topics.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    parse(QString::fromUtf8(file.readAll()));
    return true;
}

void HelpFile::parse(const QString &content)
{
    m_topics.clear();
    // "[12]  Title" gives number 12 and title "Title"; "[x] Title" does not match and stays text.
    static const QRegularExpression topicLine(QStringLiteral("^\\[(\\d+)\\][ \\t]*(.*)$"));

    Topic current;
    QStringList lines;
    bool inTopic = false;
    const auto finish = [&] {
        if (!inTopic)
            return;
        while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
            lines.removeFirst();
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        current.text = lines.join(QLatin1Char('\n'));
        // A topic number that comes twice keeps only the later topic.
        m_topics.insert(current.number, current);
        lines.clear();
    };

    QString normalised = content;
    // Only CRLF is turned into LF; a lone CR stays inside the line.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList all = normalised.split(QLatin1Char('\n'));
    for (const QString &line : all) {
        const QRegularExpressionMatch m = topicLine.match(line);
        bool ok = false;
        // A number too large for int fails toInt, so that line is text too.
        const int number = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
        if (ok) {
            finish();
            current = Topic{number, m.captured(2).trimmed(), QString()};
            inTopic = true;
        } else if (inTopic) {
            // Blank-looking lines are stored empty, so trimming and paragraph breaks see them as
            // blank.
            lines.append(line.trimmed().isEmpty() ? QString() : line);
        }
    }
    finish();
}

QString HelpFile::textAsHtml(const QString &text)
{
    QString html;
    QStringList paragraph;
    bool inList = false;
    const auto flushParagraph = [&] {
        if (!paragraph.isEmpty())
            html += QLatin1String("<p>") + paragraph.join(QLatin1Char(' ')) + QLatin1String("</p>");
        paragraph.clear();
    };
    const auto closeList = [&] {
        if (inList)
            html += QLatin1String("</ul>");
        inList = false;
    };

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            flushParagraph();
            closeList();
        } else if (line.startsWith(QLatin1String("- "))) {
            flushParagraph();
            if (!inList)
                html += QLatin1String("<ul>");
            inList = true;
            // The "- " marker is dropped, and the item text is HTML-escaped.
            html += QLatin1String("<li>") + line.mid(2).toHtmlEscaped() + QLatin1String("</li>");
        } else if (inList && raw.startsWith(QLatin1Char(' '))) {
            // An indented line continues the list item above it.
            html.chop(5);
            html += QLatin1Char(' ') + line.toHtmlEscaped() + QLatin1String("</li>");
        } else {
            closeList();
            paragraph.append(line.toHtmlEscaped());
        }
    }
    flushParagraph();
    closeList();
    return html;
}
