#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One cell of a table: empty, a text, or a number with the display format it is shown in.
// The number keeps its full precision; the format applies only when the table is rendered.
struct TableCell
{
    enum Kind
    {
        Empty,
        Number,
        Text
    };
    Kind kind = Empty;
    double value = 0; // NaN: system-missing, shown as "."
    int decimals = 0;
    QString suffix; // "%" for percentages
    QString text;

    static TableCell number(double value, int decimals, const QString &suffix = QString());
    static TableCell textCell(const QString &text);
    QString display() const;
    bool operator==(const TableCell &other) const;
};

// A table item of the output: a title, one or two levels of column headers, rows with one or
// more header columns, cells and footnotes.
class OutputTable
{
public:
    struct HeaderGroup
    {
        QString text;
        int span = 1;
        bool operator==(const HeaderGroup &) const = default;
    };
    struct Row
    {
        QStringList headers; // one text per row header column
        QList<TableCell> cells;
        bool operator==(const Row &) const = default;
    };

    QString title;
    QString corner;                  // text above the row headers
    QList<HeaderGroup> columnGroups; // upper header level; empty for one level
    QStringList columns;             // lower header level, one per cell column
    int rowHeaderColumns = 1;
    QList<Row> rows;
    QStringList footnotes;

    void addRow(const QStringList &headers, const QList<TableCell> &cells)
    {
        rows.append({headers, cells});
    }

    QJsonObject toJson() const;
    static bool fromJson(const QJsonObject &json, OutputTable *table, QString *error);
    QString toText() const; // aligned columns, lines end in LF
    QString toHtml() const; // an XHTML <table>
    // The row header texts as shown, one list a row: a header that repeats the one above it
    // is blank unless an outer one changed.
    QList<QStringList> shownRowHeaders() const;
    bool operator==(const OutputTable &) const = default;
};
