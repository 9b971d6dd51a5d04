#pragma once

#include <QWidget>

class QLabel;
class QTextBrowser;

// The program's help viewer: one window, reused by every help request, that shows a topic
// of the help file with its title. It stays above the window that asked for it, a modal
// dialog too (whose child it becomes, so that it can be used while the dialog runs); Escape
// closes it, and it never keeps the program running on its own.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    // The one help window, made on first use.
    static HelpWindow *shared();
    // Closes the help window if there is one (the main frame closes it with itself).
    static void closeShared();

    // Shows the topic from the help file; an unknown topic or an unreadable file shows a
    // text that says so.
    void showTopic(const QString &helpFile, int topic);

    int currentTopic() const { return m_topic; }
    QString topicTitle() const;
    QString topicText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit HelpWindow(QWidget *parent = nullptr);
    // Becomes a child window of the window that asks now, keeping its place when shown.
    void followAskingWindow();
    void placeInsideScreen();

    int m_topic = 0;
    QLabel *m_title = nullptr;
    QTextBrowser *m_text = nullptr;
};
