#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class OutputDocument;
class OutputTable;

// Writes an output document as ASCII RTF: titles, texts and logs as paragraphs, tables as RTF
// tables whose header rows a word processor repeats on every page, and charts as PNG pictures.
class RtfWriter
{
public:
    // A Letter page with margins of an inch, in twips.
    static constexpr int PageWidth = 12240;
    static constexpr int PageHeight = 15840;
    static constexpr int Margin = 1440;
    static constexpr int TextWidth = PageWidth - 2 * Margin;
    // The most cells a row holds: word processors refuse wider rows, so a wider table goes on
    // in further tables that repeat its row headers.
    static constexpr int MaxCells = 63;

    // The n-th chart is chartPngs[n] as a picture when given, otherwise its title and note.
    static QByteArray document(const OutputDocument &doc, const QList<QByteArray> &chartPngs);
    // The title paragraph, the table rows and the footnote paragraphs of one table.
    static QByteArray table(const OutputTable &t);
    // Text with RTF's special characters escaped and non-ASCII characters as \u escapes.
    static void appendText(QByteArray &out, const QString &text);
};
