/*
 * Stands in for user dialogs. Each Interaction call appends a Shown record, then takes its answer
 * from that kind's own queue, or a default when the queue is empty. Tests queue answers first and
 * inspect shown() afterwards.
 */
#include "ScriptedInteraction.h"

#include <QUrl>

QStringList ScriptedInteraction::boxTexts() const
{
    QStringList texts;
    for (const Shown &s : m_shown)
        if (s.kind == QLatin1String("box"))
            texts.append(s.text);
    return texts;
}

void ScriptedInteraction::clear()
{
    m_answers.clear();
    m_fileNames.clear();
    m_alerts.clear();
    m_prompts.clear();
    m_urls.clear();
    m_shown.clear();
}

// The default answer is Yes for YesNo and YesNoCancel styles and Ok for all others; the style is
// recorded as passed.
int ScriptedInteraction::messageBox(const QString &text, const QString &caption, int style)
{
    m_shown.append({QStringLiteral("box"), text, caption, style, {}, {}});
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return (style == YesNo || style == YesNoCancel) ? Yes : Ok;
}

QString ScriptedInteraction::openFileName(const FileDialog &request)
{
    m_shown.append({QStringLiteral("open"), request.title, {}, 0, request, {}});
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

QString ScriptedInteraction::saveFileName(const FileDialog &request)
{
    m_shown.append({QStringLiteral("save"), request.title, {}, 0, request, {}});
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

// The pair holds (acknowledged, dontShowAgain); the default acknowledges without ticking.
bool ScriptedInteraction::runAlert(bool *dontShowAgain)
{
    m_shown.append({QStringLiteral("alert"), {}, {}, 0, {}, {}});
    const auto answer = m_alerts.isEmpty() ? qMakePair(true, false) : m_alerts.dequeue();
    if (dontShowAgain)
        *dontShowAgain = answer.second;
    return answer.first;
}

// A queued nullopt means Cancel: it returns false and leaves answers untouched. With nothing
// queued, each row's current value is returned.
bool ScriptedInteraction::promptValues(const QString &caption, const QList<PromptRow> &rows,
                                       QStringList *answers)
{
    m_shown.append({QStringLiteral("prompts"), caption, {}, 0, {}, rows});
    std::optional<QStringList> scripted;
    if (!m_prompts.isEmpty()) {
        scripted = m_prompts.dequeue();
        if (!scripted)
            return false;
    }
    if (answers) {
        answers->clear();
        if (scripted) {
            *answers = *scripted;
        } else {
            for (const PromptRow &row : rows)
                answers->append(row.value);
        }
    }
    return true;
}

bool ScriptedInteraction::openUrl(const QUrl &url)
{
    m_shown.append({QStringLiteral("url"), url.toString(), {}, 0, {}, {}});
    return m_urls.isEmpty() ? true : m_urls.dequeue();
}
