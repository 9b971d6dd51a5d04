/*
 * Keeps the current interaction as a plain pointer that install sets and never owns. current falls
 * back to one HeadlessInteraction, created on first use. The base openUrl hands the address to
 * QDesktopServices.
 */
#include "Interaction.h"

#include <cstdio>
#include <QDesktopServices>
#include <QUrl>

namespace {
Interaction *g_installed = nullptr;

HeadlessInteraction &headless()
{
    static HeadlessInteraction instance;
    return instance;
}
} // namespace

Interaction &Interaction::current()
{
    return g_installed ? *g_installed : headless();
}

void Interaction::install(Interaction *interaction)
{
    g_installed = interaction;
}

bool Interaction::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

int HeadlessInteraction::messageBox(const QString &text, const QString &caption, int)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    // None is 0, which is not Ok, Yes or No, so a caller waiting for one of those buttons sees
    // none of them.
    return None;
}

QString HeadlessInteraction::openFileName(const FileDialog &)
{
    return {};
}

QString HeadlessInteraction::saveFileName(const FileDialog &)
{
    return {};
}

bool HeadlessInteraction::runAlert(bool *dontShowAgain)
{
    if (dontShowAgain)
        *dontShowAgain = false;
    return true;
}

bool HeadlessInteraction::promptValues(const QString &, const QList<PromptRow> &rows,
                                       QStringList *answers)
{
    if (answers) {
        // Each answer is the row's own value, in the order of the rows.
        answers->clear();
        for (const PromptRow &row : rows)
            answers->append(row.value);
    }
    return true;
}

bool HeadlessInteraction::openUrl(const QUrl &url)
{
    std::fprintf(stderr, "%s\n", qPrintable(url.toString()));
    // The address is only printed, so the caller learns that it was not handed to any handler.
    return false;
}
