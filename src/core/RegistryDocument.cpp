/*
 * Implements case-insensitive name handling and the derived indexes of the in-memory settings
 * document. Names are folded unit by unit to upper case; path lookups go through fold(), while
 * sameName() compares without building strings. reindex() rebuilds all three hashes from the
 * section list and must run after any change to sections, which sectionFor() does itself when it
 * appends.
 */
#include "RegistryDocument.h"

#include <algorithm>

QString RegistryDocument::fold(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char32_t up = QChar::toUpper(char32_t(s[i].unicode()));
        // A unit whose upper case lies outside the BMP is kept unchanged, so the folded string has
        // exactly the input's length.
        dst[i] = up <= 0xFFFF ? QChar(char16_t(up)) : s[i];
    }
    return out;
}

bool RegistryDocument::sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Units equal as they stand skip the upper-casing; otherwise the same simple mapping as
        // fold() decides.
        if (a[i] != b[i] &&
            QChar::toUpper(char32_t(a[i].unicode())) != QChar::toUpper(char32_t(b[i].unicode())))
            return false;
    }
    return true;
}

QStringList RegistryDocument::splitKeyPath(QStringView path)
{
    QStringList parts;
    // Empty parts are dropped, so doubled, leading or trailing backslashes add no empty names.
    for (QStringView part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts.append(part.toString());
    return parts;
}

RegistryDocument::Entry *RegistryDocument::Section::find(QStringView name)
{
    for (Entry &e : entries) {
        if (e.kind != Entry::Comment && sameName(e.name, name))
            return &e;
    }
    return nullptr;
}

void RegistryDocument::reindex()
{
    sectionOf.clear();
    displayOf.clear();
    children.clear();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QStringList parts = splitKeyPath(sections[i].path);
        QString folded;
        QString display;
        for (qsizetype j = 0; j < parts.size(); ++j) {
            const QString parent = folded;
            if (j > 0) {
                folded += QLatin1Char('\\');
                display += QLatin1Char('\\');
            }
            folded += fold(parts[j]);
            display += parts[j];
            // The first spelling met for a folded path wins. With sections
            // "HKEY_CURRENT_USER\Software\A" and then "hkey_current_user\SOFTWARE\b", the second
            // lists under the first one's spelling of Software, and each name joins its parent's
            // children only once.
            if (!displayOf.contains(folded)) {
                displayOf.insert(folded, display);
                if (j > 0)
                    children[parent].append(parts[j]);
            }
        }
        // Only the full path maps to a section index; implied ancestors get display and children
        // entries but no section.
        sectionOf.insert(folded, i);
    }
    // Children sort by folded name, so sub-key lists come in case-insensitive order.
    for (QStringList &names : children) {
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return fold(a) < fold(b); });
    }
}

RegistryDocument::Section *RegistryDocument::section(const QString &folded)
{
    const auto it = sectionOf.constFind(folded);
    return it == sectionOf.cend() ? nullptr : &sections[*it];
}

RegistryDocument::Section &RegistryDocument::sectionFor(const QStringList &parts,
                                                        const QString &folded)
{
    if (Section *s = section(folded))
        return *s;
    QString prefix;
    QString display;
    for (qsizetype j = 0; j < parts.size(); ++j) {
        // Each known prefix reuses its stored spelling, and later parts append as given. With
        // "HKEY_CURRENT_USER\Software" known, asking for "hkey_current_user\software\New" yields
        // "HKEY_CURRENT_USER\Software\New".
        prefix += (j > 0 ? QStringLiteral("\\") : QString()) + fold(parts[j]);
        const auto known = displayOf.constFind(prefix);
        display = known != displayOf.cend()
                      ? *known
                      : display + (j > 0 ? QStringLiteral("\\") : QString()) + parts[j];
    }
    sections.append(Section{display, {}});
    // The appended section gets its index entries at once; pointers to sections taken before the
    // append may no longer be valid after the list grows.
    reindex();
    return sections.last();
}
