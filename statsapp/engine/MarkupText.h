#pragma once

#include <QString>

// Text for HTML and XML documents: &, <, > and " escaped. XML 1.0 allows no control characters
// but tab and line feed, so the others become blanks.
class MarkupText
{
public:
    enum class Lines
    {
        AsBlanks, // every control character, line breaks too, becomes a blank (one-line cells)
        Kept,     // line feed and tab stay, carriage return goes, other controls become blanks
    };
    static QString escaped(const QString &text, Lines lines);
};
