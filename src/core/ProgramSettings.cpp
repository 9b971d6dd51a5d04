/*
 * Turns two program settings from the shared settings store into the values start-up uses. The
 * text editor falls back to the platform default when empty, and the visibility setting is parsed
 * by hand into a clamped integer.
 */
#include "ProgramSettings.h"

#include "Platform.h"
#include "SettingsStore.h"

#include <algorithm>

namespace ProgramSettings {

QString textEditor()
{
    const QString editor =
        SettingsStore::instance().readProgramSetting(QStringLiteral("Text Editor"));
    return editor.isEmpty() ? Platform::defaultSyntaxEditor() : editor;
}

int qorvVisible()
{
    // Read as a number from its leading digits; nothing numeric counts as 0, and 0 as 1.
    const QString text =
        SettingsStore::instance().readProgramSetting(QStringLiteral("Qorv Visible")).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 number = 0;
    // Only ASCII digits count, and the value stops growing at 32767 before the sign is applied, so
    // "-99999" gives -32767 and "12ab" gives 12.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        number = std::min<qint64>(number * 10 + text[i].digitValue(), 32767);
    if (negative)
        number = -number;
    return number == 0 ? 1 : int(number);
}

} // namespace ProgramSettings
