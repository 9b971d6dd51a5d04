#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QImage;
class QPainter;
class QRectF;

// A chart item of the output. It keeps the numbers it shows, never pixels: the Viewer file
// stores them and every rendering (image files, HTML, printing) draws them anew with QPainter.
// Values are finite: whoever fills a chart leaves out what is not.
class OutputChart
{
public:
    enum Kind
    {
        Bar,       // one bar per category and series
        Pie,       // one slice per category of the first series
        Histogram, // counts per bin of equal width, optionally with a normal curve
        Scatter,   // points (xs, ys)
        Line       // one line per series over the categories
    };
    struct Series
    {
        QString name;
        QList<double> values; // one per category (bars, pie, line) or per bin (histogram)
        bool operator==(const Series &) const = default;
    };

    // The size of a drawing at 96 dpi, in pixels; 192 dpi doubles it.
    static constexpr int Width = 640;
    static constexpr int Height = 480;
    // At most this many categories are drawn; the rest are counted in omitted.
    static constexpr int MaxCategories = 60;
    static constexpr int MaxPoints = 100000;

    Kind kind = Bar;
    QString title;
    QString xTitle; // the category or x variable
    QString yTitle; // what the values are: "Frequency", "Percent", "Mean of y"
    QStringList categories;
    QList<Series> series;
    double binStart = 0; // histogram: the lower edge of the first bin
    double binWidth = 1;
    bool normalCurve = false; // histogram: the normal density with these moments
    double mean = 0;
    double stdDev = 0;
    double total = 0; // histogram: the weight the curve is scaled to
    QList<double> xs; // scatter points
    QList<double> ys;
    qsizetype omitted = 0; // categories or points left out

    static QString kindName(Kind kind);
    QJsonObject toJson() const;
    static bool fromJson(const QJsonObject &json, OutputChart *chart, QString *error);
    // One line for renderings without pictures: what the chart shows.
    QString note() const;

    // Draws the chart into area (in the painter's logical units, 96 per inch).
    void draw(QPainter *painter, const QRectF &area) const;
    QImage toImage(int dpi = 96) const;
    QByteArray toSvg() const;

    bool operator==(const OutputChart &) const = default;
};
