#pragma once

#include "Interaction.h"

class QWidget;

// The interaction of the interactive program: message boxes, file dialogs, the run alert and
// the run-time prompts as real windows. Without a display nobody can answer a window, so
// it then behaves as the headless interaction (boxes to standard error, dialogs cancelled,
// the alert acknowledged, the prompts take their defaults).
class QtInteraction : public Interaction
{
public:
    explicit QtInteraction(bool displayAvailable);

    int messageBox(const QString &text, const QString &caption, int style) override;
    QString openFileName(const FileDialog &request) override;
    QString saveFileName(const FileDialog &request) override;
    bool runAlert(bool *dontShowAgain) override;
    bool promptValues(const QString &caption, const QList<PromptRow> &rows,
                      QStringList *answers) override;

    // "desc|pattern|desc|pattern" as Qt's "desc (pattern);;..." list; "*.*" becomes "*".
    static QString qtFilter(const QString &filter);

private:
    static QWidget *dialogParent();

    bool m_display;
    HeadlessInteraction m_headless;
};
