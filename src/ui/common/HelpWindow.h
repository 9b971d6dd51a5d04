#pragma once

#include <QWidget>

class QLabel;
class QTextBrowser;

// The program's help viewer: one window, reused by every help request, that shows a topic
// of the help file with its title.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    // The one help window, made on first use.
    static HelpWindow *shared();

    // Shows the topic from the help file; an unknown topic or an unreadable file shows a
    // text that says so.
    void showTopic(const QString &helpFile, int topic);

    int currentTopic() const { return m_topic; }
    QString topicTitle() const;
    QString topicText() const;

private:
    explicit HelpWindow(QWidget *parent = nullptr);
    void placeInsideScreen();

    int m_topic = 0;
    QLabel *m_title = nullptr;
    QTextBrowser *m_text = nullptr;
};
