#pragma once

#include "Interaction.h"

#include <optional>
#include <QQueue>

// An interaction for tests: answers from a script and records what was shown.
class ScriptedInteraction : public Interaction
{
public:
    struct Shown
    {
        QString kind; // "box", "open", "save", "alert", "prompts", "url"
        QString text; // box text, dialog title, prompts caption
        QString caption;
        int style = 0;
        FileDialog request;
        QList<PromptRow> rows;
    };

    // Answers used in order; when a queue is empty: boxes answer OK (style 48) or Yes,
    // file dialogs are cancelled, the alert is acknowledged, prompts keep their values.
    void setNextAnswer(int answer) { m_answers.enqueue(answer); }
    void setNextFileName(const QString &name) { m_fileNames.enqueue(name); }
    void setNextRunAlert(bool acknowledged, bool dontShowAgain = false)
    {
        m_alerts.enqueue({acknowledged, dontShowAgain});
    }
    // std::nullopt answers the prompts with Cancel.
    void setNextPromptAnswers(std::optional<QStringList> answers) { m_prompts.enqueue(answers); }

    // Whether the next addresses open (true when the queue is empty).
    void setNextOpenUrl(bool opened) { m_urls.enqueue(opened); }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList boxTexts() const;
    void clear();

    int messageBox(const QString &text, const QString &caption, int style) override;
    QString openFileName(const FileDialog &request) override;
    QString saveFileName(const FileDialog &request) override;
    bool runAlert(bool *dontShowAgain) override;
    bool promptValues(const QString &caption, const QList<PromptRow> &rows,
                      QStringList *answers) override;
    bool openUrl(const QUrl &url) override;

private:
    QQueue<int> m_answers;
    QQueue<QString> m_fileNames;
    QQueue<QPair<bool, bool>> m_alerts;
    QQueue<std::optional<QStringList>> m_prompts;
    QQueue<bool> m_urls;
    QList<Shown> m_shown;
};
