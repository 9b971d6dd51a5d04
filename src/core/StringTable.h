#pragma once

#include <QString>

// The program's one string table (English, United States). Texts are stored exactly as
// the product ships them; callers trim at use, except where a window says otherwise.
class StringTable
{
public:
    static bool contains(int id);
    // The text as stored (untrimmed); "" for an undefined id.
    static QString raw(int id);
    // The trimmed text; "" for an undefined id.
    static QString text(int id);
    // The trimmed text, or the trimmed product title (id 10) when the id is undefined
    // or its text is empty.
    static QString textOrTitle(int id);
    static QString title() { return text(10); }
};
