#pragma once

#include <QString>

// Default syntax editor and the "Qorv Visible" rule, as start-up reads them.
namespace ProgramSettings {
QString textEditor(); // "Text Editor", else the platform's default editor
int qorvVisible();    // "Qorv Visible" as a number; 0 or missing counts as 1
} // namespace ProgramSettings
