#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The settings file's content in memory: sections (keys) holding their values in file order,
// indexed by case-folded key path, since key and value names are compared without case.
struct RegistryDocument
{
    struct Entry
    {
        enum Kind
        {
            String,
            Other,
            Comment
        };
        Kind kind = String;
        QString name;    // "" is the key's default value ("@")
        QString text;    // String: the data
        QStringList raw; // Other, Comment: the lines as they stood
    };

    struct Section
    {
        QString path; // as written between the brackets
        QList<Entry> entries;

        Entry *find(QStringView name);
    };

    // A key of the document: its path split into names (hive name first) and the folded path.
    struct KeyRef
    {
        QStringList parts;
        QString folded;
    };

    // Upper-cases each UTF-16 unit with the simple mapping, as the registry compares names.
    static QString fold(QStringView s);
    static bool sameName(QStringView a, QStringView b);
    static QStringList splitKeyPath(QStringView path);

    QStringList preamble; // comments before the first section
    QList<Section> sections;
    // Derived by reindex(): folded key path -> section index / display path / sub-key names.
    // Every key counts, also those only implied by a deeper key.
    QHash<QString, qsizetype> sectionOf;
    QHash<QString, QString> displayOf;
    QHash<QString, QStringList> children;

    void reindex();
    bool exists(const QString &folded) const { return displayOf.contains(folded); }
    Section *section(const QString &folded);
    // The section of a key, appended when missing; existing ancestors keep their spelling.
    Section &sectionFor(const QStringList &parts, const QString &folded);
};
