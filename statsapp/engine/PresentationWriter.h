#pragma once

#include <QByteArray>
#include <QString>

class OutputDocument;

// Writes an output document as an Office Open XML presentation, packed with libzip: a slide per
// title with the texts that follow it, a slide per table holding a real table (a long table
// goes on as many slides as it needs, its header rows on each), and a slide per chart holding
// the chart as a PNG picture.
class PresentationWriter
{
public:
    // Table rows on one slide, below the header rows.
    static constexpr int RowsPerSlide = 14;
    // Text lines on one slide.
    static constexpr int LinesPerSlide = 14;

    // The package's bytes; empty with the reason in error when it cannot be made.
    static QByteArray package(const OutputDocument &doc, QString *error);
};
