#pragma once

// On Linux Qt gives a combo box its current value as its accessible name, so a screen
// reader reads "Nothing" instead of "Export:". Once installed, combo boxes are read by their
// accessible name or buddy label (the current text when they have neither), with the
// current text as their value.
namespace NamedComboBoxAccessible {
// Installs the accessibility factory once; later calls do nothing.
void install();
} // namespace NamedComboBoxAccessible
