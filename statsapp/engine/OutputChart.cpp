#include "OutputChart.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Eight colours that stay apart for the common colour-vision deficiencies; more series or
// slices than that repeat them, which the legend and the labels then tell apart.
const QColor Palette[] = {QColor(0x00, 0x72, 0xB2), QColor(0xE6, 0x9F, 0x00),
                          QColor(0x00, 0x9E, 0x73), QColor(0xCC, 0x79, 0xA7),
                          QColor(0x56, 0xB4, 0xE9), QColor(0xD5, 0x5E, 0x00),
                          QColor(0xF0, 0xE4, 0x42), QColor(0x33, 0x33, 0x33)};
constexpr int PaletteSize = int(sizeof(Palette) / sizeof(Palette[0]));
constexpr int MaxSlices = 12;
constexpr double Margin = 12;

QColor colour(qsizetype i)
{
    return Palette[i % PaletteSize];
}

QFont chartFont(double pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setBold(bold);
    return f;
}

QJsonArray numbers(const QList<double> &values)
{
    QJsonArray a;
    for (const double v : values)
        a.append(v);
    return a;
}

// A JSON number, or NaN for anything else (JSON has no NaN; a damaged file may hold text).
double number(const QJsonValue &v)
{
    return v.isDouble() ? v.toDouble() : NaN;
}

QList<double> numberList(const QJsonValue &v)
{
    QList<double> out;
    for (const QJsonValue &x : v.toArray())
        out.append(number(x));
    return out;
}

QString tickText(double v)
{
    if (std::abs(v) < 1e-12)
        v = 0;
    return QString::number(v, 'g', 6);
}

// Ticks from about lo to hi at a step of 1, 2 or 5 times a power of ten; at most 12.
struct Scale
{
    double lo = 0;
    double hi = 1;
    QList<double> ticks;

    static Scale make(double lo, double hi, bool fromZero)
    {
        Scale s;
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
            lo = 0;
            hi = 1;
        }
        if (fromZero) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
        }
        if (hi - lo <= 0 || !std::isfinite(hi - lo)) {
            const double pad = std::abs(lo) > 0 && std::isfinite(lo) ? std::abs(lo) / 2 : 1;
            lo = fromZero && lo >= 0 ? 0 : lo - pad;
            hi = hi + pad;
            if (!std::isfinite(hi - lo)) {
                // Beyond the range of doubles: no ticks, the bounds as they are.
                s.lo = -std::numeric_limits<double>::max() / 2;
                s.hi = std::numeric_limits<double>::max() / 2;
                return s;
            }
        }
        const double rough = (hi - lo) / 5;
        const double power = std::pow(10.0, std::floor(std::log10(rough)));
        double step = power;
        for (const double m : {1.0, 2.0, 5.0, 10.0}) {
            step = m * power;
            if (rough <= step)
                break;
        }
        s.lo = std::floor(lo / step) * step;
        s.hi = std::ceil(hi / step) * step;
        if (!(s.hi > s.lo) || !std::isfinite(s.hi - s.lo)) {
            s.lo = lo;
            s.hi = hi;
            return s;
        }
        for (int i = 0; i <= 12; ++i) {
            const double t = s.lo + i * step;
            if (t > s.hi + step / 2)
                break;
            s.ticks.append(t);
        }
        return s;
    }
    double fraction(double v) const { return (v - lo) / (hi - lo); }
};

// The largest and smallest values of the chart's series, NaN when there are none.
std::pair<double, double> valueRange(const QList<OutputChart::Series> &series)
{
    double lo = NaN;
    double hi = NaN;
    for (const OutputChart::Series &s : series) {
        for (const double v : s.values) {
            if (!std::isfinite(v))
                continue;
            lo = std::isnan(lo) ? v : std::min(lo, v);
            hi = std::isnan(hi) ? v : std::max(hi, v);
        }
    }
    return {lo, hi};
}

struct Legend
{
    QStringList names;
    QList<QColor> colours;
};

// Draws the legend at the right of area and gives back the part left for the plot.
QRectF drawLegend(QPainter *p, const QRectF &area, const Legend &legend)
{
    if (legend.names.isEmpty())
        return area;
    const QFont font = chartFont(11);
    const QFontMetricsF fm(font);
    double textWidth = 0;
    for (const QString &n : legend.names)
        textWidth = std::max(textWidth, fm.horizontalAdvance(n));
    const double width = std::min(textWidth, area.width() * 0.3) + 22;
    const double line = fm.height() + 4;
    const qsizetype fit = std::max<qsizetype>(1, qsizetype(area.height() / line));
    p->setFont(font);
    double y =
        area.top() + std::max(0.0, (area.height() - line * std::min(fit, legend.names.size())) / 2);
    const double x = area.right() - width;
    for (qsizetype i = 0; i < legend.names.size() && i < fit; ++i) {
        p->fillRect(QRectF(x, y + (line - 10) / 2, 10, 10), legend.colours.at(i));
        p->setPen(Qt::black);
        const QString text = i + 1 == fit && fit < legend.names.size()
                                 ? QStringLiteral("… %1 more").arg(legend.names.size() - i)
                                 : fm.elidedText(legend.names.at(i), Qt::ElideRight, width - 16);
        p->drawText(QRectF(x + 16, y, width - 16, line), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += line;
    }
    return QRectF(area.left(), area.top(), area.width() - width - 8, area.height());
}

// Axes for a plot with a numeric y scale and either category slots or a numeric x scale on
// the x axis. Gives back the rectangle inside the axes.
struct Axes
{
    QRectF plot;
    Scale y;
    Scale x;           // numeric x only
    QStringList slots; // category x only
    bool rotated = false;

    QPointF at(double fx, double vy) const
    {
        return {plot.left() + fx * plot.width(), plot.bottom() - y.fraction(vy) * plot.height()};
    }
};

Axes drawAxes(QPainter *p, const QRectF &area, const Scale &y, const Scale *x,
              const QStringList &slots, const QString &xTitle, const QString &yTitle)
{
    Axes axes;
    axes.y = y;
    if (x)
        axes.x = *x;
    axes.slots = slots;
    const QFont tickFont = chartFont(11);
    const QFontMetricsF fm(tickFont);
    const QFont titleFont = chartFont(12, true);
    const QFontMetricsF tfm(titleFont);

    double yLabelWidth = 0;
    for (const double t : y.ticks)
        yLabelWidth = std::max(yLabelWidth, fm.horizontalAdvance(tickText(t)));
    const double left = area.left() + tfm.height() + 6 + yLabelWidth + 6;

    // Category labels go slanted when they do not fit side by side; they are shortened to a
    // length that keeps the plot at least half the height.
    const double plotWidth = area.right() - left - 4;
    double widest = 0;
    for (const QString &s : slots)
        widest = std::max(widest, fm.horizontalAdvance(s));
    const double slotWidth = slots.isEmpty() ? plotWidth : plotWidth / slots.size();
    axes.rotated = !slots.isEmpty() && widest > slotWidth - 4;
    const double maxLabel = std::min(widest, area.height() * 0.28);
    const double labelHeight = axes.rotated ? maxLabel * 0.71 + fm.height() : fm.height();
    const double bottom = area.bottom() - tfm.height() - 6 - labelHeight - 6;
    axes.plot =
        QRectF(QPointF(left, area.top() + fm.height() / 2), QPointF(area.right() - 4, bottom));

    p->setFont(tickFont);
    // Grid lines first and labels after: each change of pen is a new group in SVG.
    p->setPen(QColor(0xDD, 0xDD, 0xDD));
    for (const double t : y.ticks) {
        const QPointF pt = axes.at(0, t);
        p->drawLine(QPointF(axes.plot.left(), pt.y()), QPointF(axes.plot.right(), pt.y()));
    }
    p->setPen(Qt::black);
    for (const double t : y.ticks) {
        const QPointF pt = axes.at(0, t);
        p->drawText(
            QRectF(area.left(), pt.y() - fm.height() / 2, left - area.left() - 6, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, tickText(t));
    }
    if (x) {
        for (const double t : x->ticks) {
            const double px = axes.plot.left() + x->fraction(t) * axes.plot.width();
            p->drawLine(QPointF(px, axes.plot.bottom()), QPointF(px, axes.plot.bottom() + 4));
            p->drawText(QRectF(px - 50, axes.plot.bottom() + 6, 100, fm.height()),
                        Qt::AlignHCenter | Qt::AlignTop, tickText(t));
        }
    } else if (!slots.isEmpty()) {
        const double w = axes.plot.width() / slots.size();
        // Slanted labels need a line's height over sin 45° each; when that does not fit, every
        // k-th.
        const qsizetype every =
            std::max<qsizetype>(1, qsizetype(std::ceil(fm.height() * 1.42 / w)));
        for (qsizetype i = 0; i < slots.size(); i += (axes.rotated ? every : 1)) {
            const double cx = axes.plot.left() + (i + 0.5) * w;
            if (!axes.rotated) {
                p->drawText(QRectF(cx - w / 2, axes.plot.bottom() + 6, w, fm.height()),
                            Qt::AlignHCenter | Qt::AlignTop, slots.at(i));
                continue;
            }
            const QString text = fm.elidedText(slots.at(i), Qt::ElideRight, maxLabel);
            p->save();
            p->translate(cx, axes.plot.bottom() + 6);
            p->rotate(-45);
            p->drawText(QRectF(-fm.horizontalAdvance(text) - 2, -fm.height() / 2 + 2,
                               fm.horizontalAdvance(text) + 2, fm.height()),
                        Qt::AlignRight | Qt::AlignVCenter, text);
            p->restore();
        }
    }
    p->setPen(QPen(Qt::black, 1));
    p->drawLine(axes.plot.bottomLeft(), axes.plot.bottomRight());
    p->drawLine(axes.plot.bottomLeft(), axes.plot.topLeft());

    p->setFont(titleFont);
    p->drawText(
        QRectF(axes.plot.left(), area.bottom() - tfm.height(), axes.plot.width(), tfm.height()),
        Qt::AlignHCenter | Qt::AlignBottom,
        tfm.elidedText(xTitle, Qt::ElideRight, axes.plot.width()));
    p->save();
    p->translate(area.left(), axes.plot.center().y());
    p->rotate(-90);
    const double h = axes.plot.height();
    p->drawText(QRectF(-h / 2, 0, h, tfm.height()), Qt::AlignHCenter | Qt::AlignTop,
                tfm.elidedText(yTitle, Qt::ElideRight, h));
    p->restore();
    return axes;
}

} // namespace

QString OutputChart::kindName(Kind kind)
{
    switch (kind) {
    case Bar:
        return QStringLiteral("bar");
    case Pie:
        return QStringLiteral("pie");
    case Histogram:
        return QStringLiteral("histogram");
    case Scatter:
        return QStringLiteral("scatter");
    case Line:
        return QStringLiteral("line");
    }
    return QString();
}

QJsonObject OutputChart::toJson() const
{
    QJsonArray seriesArray;
    for (const Series &s : series)
        seriesArray.append(QJsonObject{{QStringLiteral("name"), s.name},
                                       {QStringLiteral("values"), numbers(s.values)}});
    QJsonObject o{{QStringLiteral("kind"), kindName(kind)},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("xTitle"), xTitle},
                  {QStringLiteral("yTitle"), yTitle},
                  {QStringLiteral("categories"), QJsonArray::fromStringList(categories)},
                  {QStringLiteral("series"), seriesArray},
                  {QStringLiteral("omitted"), double(omitted)}};
    if (kind == Histogram) {
        o.insert(QStringLiteral("binStart"), binStart);
        o.insert(QStringLiteral("binWidth"), binWidth);
        o.insert(QStringLiteral("normalCurve"), normalCurve);
        o.insert(QStringLiteral("mean"), mean);
        o.insert(QStringLiteral("stdDev"), stdDev);
        o.insert(QStringLiteral("total"), total);
    }
    if (kind == Scatter) {
        o.insert(QStringLiteral("xs"), numbers(xs));
        o.insert(QStringLiteral("ys"), numbers(ys));
    }
    return o;
}

bool OutputChart::fromJson(const QJsonObject &json, OutputChart *chart, QString *error)
{
    OutputChart c;
    const QString kind = json.value(QStringLiteral("kind")).toString();
    bool known = false;
    for (Kind k : {Bar, Pie, Histogram, Scatter, Line}) {
        if (kindName(k) == kind) {
            c.kind = k;
            known = true;
        }
    }
    if (!known) {
        *error = QStringLiteral("unknown chart kind \"%1\"").arg(kind);
        return false;
    }
    c.title = json.value(QStringLiteral("title")).toString();
    c.xTitle = json.value(QStringLiteral("xTitle")).toString();
    c.yTitle = json.value(QStringLiteral("yTitle")).toString();
    for (const QJsonValue &v : json.value(QStringLiteral("categories")).toArray())
        c.categories.append(v.toString());
    for (const QJsonValue &v : json.value(QStringLiteral("series")).toArray()) {
        const QJsonObject s = v.toObject();
        c.series.append({s.value(QStringLiteral("name")).toString(),
                         numberList(s.value(QStringLiteral("values")))});
    }
    c.omitted = qsizetype(std::max(0.0, json.value(QStringLiteral("omitted")).toDouble()));
    c.binStart = json.value(QStringLiteral("binStart")).toDouble(0);
    c.binWidth = json.value(QStringLiteral("binWidth")).toDouble(1);
    c.normalCurve = json.value(QStringLiteral("normalCurve")).toBool();
    c.mean = json.value(QStringLiteral("mean")).toDouble();
    c.stdDev = json.value(QStringLiteral("stdDev")).toDouble();
    c.total = json.value(QStringLiteral("total")).toDouble();
    c.xs = numberList(json.value(QStringLiteral("xs")));
    c.ys = numberList(json.value(QStringLiteral("ys")));
    if (c.xs.size() != c.ys.size()) {
        *error = QStringLiteral("a scatter chart needs as many x as y values");
        return false;
    }
    *chart = c;
    return true;
}

QString OutputChart::note() const
{
    QString what;
    switch (kind) {
    case Bar:
        what = series.size() > 1
                   ? QStringLiteral("Grouped bar chart of %1 categories in %2 series")
                         .arg(categories.size())
                         .arg(series.size())
                   : QStringLiteral("Bar chart of %1 categories").arg(categories.size());
        break;
    case Pie:
        what = QStringLiteral("Pie chart of %1 categories").arg(categories.size());
        break;
    case Histogram:
        what = QStringLiteral("Histogram of %1 bins")
                   .arg(series.isEmpty() ? 0 : series.first().values.size());
        if (normalCurve)
            what += QStringLiteral(" with a normal curve");
        break;
    case Scatter:
        what = QStringLiteral("Scatterplot of %1 points").arg(xs.size());
        break;
    case Line:
        what = QStringLiteral("Line chart of %1 categories").arg(categories.size());
        break;
    }
    if (omitted > 0)
        what += QStringLiteral(" (%1 more left out)").arg(omitted);
    return what + QLatin1Char('.');
}

void OutputChart::draw(QPainter *p, const QRectF &whole) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setClipRect(whole);
    p->fillRect(whole, Qt::white);
    QRectF area = whole.adjusted(Margin, Margin, -Margin, -Margin);

    const QFont titleFont = chartFont(15, true);
    const QFontMetricsF tfm(titleFont);
    p->setPen(Qt::black);
    p->setFont(titleFont);
    QString heading = title;
    heading.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p->drawText(QRectF(area.left(), area.top(), area.width(), tfm.height()), Qt::AlignHCenter,
                tfm.elidedText(heading, Qt::ElideRight, area.width()));
    area.setTop(area.top() + tfm.height() + 8);

    if (omitted > 0) {
        const QFont f = chartFont(10);
        const QFontMetricsF fm(f);
        p->setFont(f);
        p->drawText(QRectF(area.left(), area.bottom() - fm.height(), area.width(), fm.height()),
                    Qt::AlignRight | Qt::AlignBottom,
                    kind == Scatter ? QStringLiteral("%1 more points not shown").arg(omitted)
                                    : QStringLiteral("%1 more categories not shown").arg(omitted));
        area.setBottom(area.bottom() - fm.height() - 4);
    }

    const auto [lo, hi] = valueRange(series);
    const bool empty = kind == Scatter ? xs.isEmpty() : std::isnan(lo);
    if (empty || area.width() < 40 || area.height() < 40) {
        p->setFont(chartFont(12));
        p->drawText(area, Qt::AlignCenter, QStringLiteral("No valid values to draw"));
        p->restore();
        return;
    }

    switch (kind) {
    case Bar:
    case Line: {
        Legend legend;
        if (series.size() > 1) {
            for (qsizetype i = 0; i < series.size(); ++i) {
                legend.names.append(series.at(i).name);
                legend.colours.append(colour(i));
            }
        }
        const QRectF plotArea = drawLegend(p, area, legend);
        const Axes axes = drawAxes(p, plotArea, Scale::make(lo, hi, kind == Bar), nullptr,
                                   categories, xTitle, yTitle);
        const qsizetype n = std::max<qsizetype>(1, categories.size());
        const double slot = 1.0 / n;
        for (qsizetype s = 0; s < series.size(); ++s) {
            const QList<double> &values = series.at(s).values;
            QPolygonF line;
            for (qsizetype i = 0; i < values.size() && i < n; ++i) {
                const double v = values.at(i);
                if (!std::isfinite(v))
                    continue;
                if (kind == Bar) {
                    const double groupWidth = slot * 0.8;
                    const double w = groupWidth / series.size();
                    const double x0 = i * slot + slot * 0.1 + s * w;
                    const QRectF bar(axes.at(x0, v), axes.at(x0 + w, 0));
                    p->fillRect(bar.normalized(), colour(s));
                } else {
                    line.append(axes.at((i + 0.5) * slot, v));
                }
            }
            if (kind == Line) {
                p->setPen(QPen(colour(s), 2));
                p->drawPolyline(line);
                p->setBrush(colour(s));
                for (const QPointF &pt : line)
                    p->drawEllipse(pt, 3, 3);
                p->setBrush(Qt::NoBrush);
            }
        }
        break;
    }
    case Pie: {
        const QList<double> &values = series.first().values;
        QStringList names;
        QList<double> slices;
        double sum = 0;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const double v = std::isfinite(values.at(i)) && values.at(i) > 0 ? values.at(i) : 0;
            sum += v;
            if (i < MaxSlices - 1 || values.size() <= MaxSlices) {
                names.append(categories.value(i));
                slices.append(v);
            } else if (i == MaxSlices - 1) {
                names.append(QStringLiteral("Other (%1)").arg(values.size() - i));
                slices.append(v);
            } else {
                slices.last() += v;
            }
        }
        if (!(sum > 0) || !std::isfinite(sum)) {
            p->setFont(chartFont(12));
            p->drawText(area, Qt::AlignCenter, QStringLiteral("No positive values to draw"));
            break;
        }
        // "Other" is grey, apart from every colour of the palette.
        const bool hasOther = values.size() > MaxSlices;
        const auto sliceColour = [&](qsizetype i) {
            return hasOther && i == slices.size() - 1 ? QColor(0xBB, 0xBB, 0xBB) : colour(i);
        };
        Legend legend;
        for (qsizetype i = 0; i < slices.size(); ++i) {
            legend.names.append(QStringLiteral("%1 (%2%)")
                                    .arg(names.at(i))
                                    .arg(slices.at(i) / sum * 100, 0, 'f', 1));
            legend.colours.append(sliceColour(i));
        }
        const QRectF plotArea = drawLegend(p, area, legend);
        const double d = std::min(plotArea.width(), plotArea.height()) - 8;
        const QRectF circle(plotArea.center().x() - d / 2, plotArea.center().y() - d / 2, d, d);
        double start = 90 * 16;
        p->setPen(QPen(Qt::white, 1.5));
        for (qsizetype i = 0; i < slices.size(); ++i) {
            const double span = -slices.at(i) / sum * 360 * 16;
            p->setBrush(sliceColour(i));
            p->drawPie(circle, int(std::lround(start)), int(std::lround(span)));
            start += span;
        }
        p->setBrush(Qt::NoBrush);
        break;
    }
    case Histogram: {
        const QList<double> &counts = series.first().values;
        const double end = binStart + binWidth * counts.size();
        double top = hi;
        const bool curve = normalCurve && stdDev > 0 && std::isfinite(stdDev) && total > 0;
        constexpr double Pi = 3.14159265358979323846;
        const auto density = [&](double x) {
            const double z = (x - mean) / stdDev;
            return total * binWidth * std::exp(-z * z / 2) / (stdDev * std::sqrt(2 * Pi));
        };
        if (curve)
            top = std::max(top, density(mean));
        const Scale xScale = Scale::make(binStart, end, false);
        const Axes axes = drawAxes(p, area, Scale::make(0, top, true), &xScale, {}, xTitle, yTitle);
        const double span = xScale.hi - xScale.lo;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            if (!std::isfinite(counts.at(i)))
                continue;
            const double a = (binStart + i * binWidth - xScale.lo) / span;
            const double b = (binStart + (i + 1) * binWidth - xScale.lo) / span;
            const QRectF bar(axes.at(a, counts.at(i)), axes.at(b, 0));
            p->fillRect(bar.normalized(), Palette[0]);
            p->setPen(QPen(Qt::white, 1));
            p->drawRect(bar.normalized());
        }
        if (curve) {
            QPolygonF line;
            for (int k = 0; k <= 200; ++k) {
                const double x = xScale.lo + span * k / 200;
                line.append(axes.at(k / 200.0, density(x)));
            }
            p->setPen(QPen(Palette[5], 2));
            p->drawPolyline(line);
        }
        break;
    }
    case Scatter: {
        double xlo = NaN, xhi = NaN, ylo = NaN, yhi = NaN;
        for (qsizetype i = 0; i < xs.size(); ++i) {
            if (!std::isfinite(xs.at(i)) || !std::isfinite(ys.at(i)))
                continue;
            xlo = std::isnan(xlo) ? xs.at(i) : std::min(xlo, xs.at(i));
            xhi = std::isnan(xhi) ? xs.at(i) : std::max(xhi, xs.at(i));
            ylo = std::isnan(ylo) ? ys.at(i) : std::min(ylo, ys.at(i));
            yhi = std::isnan(yhi) ? ys.at(i) : std::max(yhi, ys.at(i));
        }
        const Scale xScale = Scale::make(xlo, xhi, false);
        const Axes axes =
            drawAxes(p, area, Scale::make(ylo, yhi, false), &xScale, {}, xTitle, yTitle);
        p->setPen(QPen(Palette[0], 1));
        p->setBrush(QColor(0x00, 0x72, 0xB2, 0x80));
        for (qsizetype i = 0; i < xs.size(); ++i) {
            if (std::isfinite(xs.at(i)) && std::isfinite(ys.at(i)))
                p->drawEllipse(axes.at(xScale.fraction(xs.at(i)), ys.at(i)), 3, 3);
        }
        p->setBrush(Qt::NoBrush);
        break;
    }
    }
    p->restore();
}

QImage OutputChart::toImage(int dpi) const
{
    const double scale = dpi / 96.0;
    QImage image(int(Width * scale), int(Height * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.scale(scale, scale);
    draw(&painter, QRectF(0, 0, Width, Height));
    return image;
}

QByteArray OutputChart::toSvg() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(Width, Height));
    svg.setViewBox(QRect(0, 0, Width, Height));
    svg.setResolution(96);
    // The generator writes the title as it is, so markup in it would break the file.
    svg.setTitle(title.left(200).toHtmlEscaped());
    QPainter painter(&svg);
    draw(&painter, QRectF(0, 0, Width, Height));
    painter.end();
    // The generator gives the size in millimetres, which readers turn into pixels at their own
    // resolution; in pixels the picture has the documented size everywhere.
    QByteArray data = buffer.data();
    const qsizetype svgStart = data.indexOf("<svg");
    const qsizetype svgEnd = data.indexOf('>', svgStart);
    if (svgStart >= 0 && svgEnd > svgStart) {
        QString head = QString::fromUtf8(data.mid(svgStart, svgEnd - svgStart));
        head.replace(QRegularExpression(QStringLiteral(" width=\"[^\"]*\"")),
                     QStringLiteral(" width=\"%1px\"").arg(Width));
        head.replace(QRegularExpression(QStringLiteral(" height=\"[^\"]*\"")),
                     QStringLiteral(" height=\"%1px\"").arg(Height));
        data.replace(svgStart, svgEnd - svgStart, head.toUtf8());
    }
    return data;
}
