#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The program's help topics, read from the help file "Qorvprod.Hlp" in the program folder.
//
// The file is UTF-8 text. A line "[number] Title" starts a topic; the lines after it, up
// to the next topic line, are its text (blank lines separate paragraphs and are kept inside
// the text; leading and trailing blank lines are dropped). Lines starting with "#" before
// the first topic are comments. A line starting with "[" that is not "[number]" belongs to
// the text.
class HelpFile
{
public:
    struct Topic
    {
        int number = 0;
        QString title;
        QString text;
    };

    // Reads the file; false when it cannot be read (the topics are then empty).
    bool load(const QString &path);
    void parse(const QString &content);

    bool contains(int number) const { return m_topics.contains(number); }
    // The topic, or a topic with number 0 and empty texts when there is none.
    Topic topic(int number) const { return m_topics.value(number); }
    QList<int> numbers() const { return m_topics.keys(); }
    bool isEmpty() const { return m_topics.isEmpty(); }

    // A topic's text as rich text for the help window and the What's-This pop-ups: blank
    // lines separate paragraphs, the lines of a paragraph flow together, and lines that
    // start with "- " are list items.
    static QString textAsHtml(const QString &text);

private:
    QMap<int, Topic> m_topics;
};
