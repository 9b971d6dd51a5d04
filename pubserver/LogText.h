#pragma once

#include <QString>

// Log fields that cannot forge or flood a log line: control characters are escaped and each
// field is cut to a bounded length.
namespace LogText {
constexpr int FieldLimit = 120;
QString field(const QString &text, int limit = FieldLimit);
} // namespace LogText
