/*
 * Draws statistical charts of five kinds with QPainter and stores them as JSON. draw lays out the
 * title, a footnote for left-out items, the legend and the axes in turn, each taking its room from
 * the remaining area, and draws the plot in what is left. toImage and toSvg run the same draw into
 * a raster image or SVG sized from Width and Height. Scale picks round tick steps; drawAxes places
 * the labels and returns an Axes that maps plot fractions and values to points. toJson and
 * fromJson write and read the fields, and non-numbers read back as NaN, which drawing skips.
 */
#include "OutputChart.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks a missing value: it is read from non-numbers in JSON and is the start of each running
// minimum and maximum.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Eight colours that stay apart for the common colour-vision deficiencies; more series or
// slices than that repeat them, which the legend and the labels then tell apart.
const QColor Palette[] = {QColor(0x00, 0x72, 0xB2), QColor(0xE6, 0x9F, 0x00),
                          QColor(0x00, 0x9E, 0x73), QColor(0xCC, 0x79, 0xA7),
                          QColor(0x56, 0xB4, 0xE9), QColor(0xD5, 0x5E, 0x00),
                          QColor(0xF0, 0xE4, 0x42), QColor(0x33, 0x33, 0x33)};
// colour(i) wraps by this count, so the ninth series takes the first colour again.
constexpr int PaletteSize = int(sizeof(Palette) / sizeof(Palette[0]));
constexpr int MaxSlices = 12;
constexpr double Margin = 12;

QColor colour(qsizetype i)
{
    return Palette[i % PaletteSize];
}

QFont chartFont(double pixels, bool bold = false)
{
    // DejaVu Sans comes first, with a sans-serif hint for the fallback. The pixel size is rounded
    // and kept at least 1, so a request of 0.4 still gives a 1-pixel font.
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
    // Only JSON numbers count, so a string such as "12" also reads as NaN.
    return v.isDouble() ? v.toDouble() : NaN;
}

QList<double> numberList(const QJsonValue &v)
{
    QList<double> out;
    for (const QJsonValue &x : v.toArray())
        out.append(number(x));
    return out;
}

// A tick value with the decimals its step needs ("1250000", "0.25"); exponents only for numbers
// too large or too small to read in full.
QString tickText(double v, double step)
{
    // A tick that should be zero but came out of adding steps as a tiny remainder, such as 1e-17
    // with step 0.1, prints as 0 rather than as that remainder.
    if (std::abs(v) < std::abs(step) * 1e-9)
        v = 0;
    // Steps that are not positive, not finite or below 1e-6, and values of a trillion or more, get
    // 6 significant digits in the 'g' format.
    if (!(step > 0) || !std::isfinite(step) || std::abs(v) >= 1e12 || step < 1e-6)
        return QString::number(v, 'g', 6);
    // Decimals follow the step's power of ten. Step 0.05 gives log10 −1.30 and floor −2, so 2
    // decimals; steps of 5 or 1250 give 0. The 1e-9 keeps a step of 0.1, whose log10 may land a
    // hair under −1, at 1 decimal.
    const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    return QString::number(v, 'f', decimals);
}

// A text and its width in the font it is drawn with: measuring is the dearest part of drawing.
struct Label
{
    QString text;
    // Width in the font's pixels, which callers use to centre or right-align text drawn at its
    // baseline.
    double width = 0;
};

Label measured(const QFontMetricsF &fm, const QString &text)
{
    return {text, fm.horizontalAdvance(text)};
}

// The text shortened with an ellipsis to at most width; measured once when it already fits.
// Names of categories and series lose their middle: their ends tell "Store 1" from "Store 2".
Label elided(const QFontMetricsF &fm, const QString &text, double width,
             Qt::TextElideMode mode = Qt::ElideRight)
{
    Label label = measured(fm, text);
    if (label.width > width) {
        label.text = fm.elidedText(text, mode, width);
        // The shortened text is measured again because its width with the ellipsis is not returned
        // by elidedText.
        label.width = fm.horizontalAdvance(label.text);
    }
    return label;
}

// Ticks from about lo to hi at a step of 1, 2 or 5 times a power of ten; at most 12.
struct Scale
{
    double lo = 0;
    double hi = 1;
    double step = 0;
    QList<double> ticks;

    // Example with fromZero: values 3 to 47 become 0 to 47, with a rough step of 9.4 and power 1.
    // The first of 1, 2, 5 and 10 times the power that reaches 9.4 is 10, so the bounds round out
    // to 0 and 50 with ticks 0, 10, …, 50.
    static Scale make(double lo, double hi, bool fromZero)
    {
        Scale s;
        // Bounds that are not finite or are reversed fall back to 0 to 1.
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
            lo = 0;
            hi = 1;
        }
        if (fromZero) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
        }
        // A range of zero width is padded by half its magnitude, or by 1 at zero, so 4 to 4
        // becomes 2 to 6 with step 1. With fromZero, a non-negative value keeps 0 as its low end.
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
        // The bounds round outwards to whole steps, so the data lies within the outer ticks.
        s.lo = std::floor(lo / step) * step;
        s.hi = std::ceil(hi / step) * step;
        s.step = step;
        // Rounding can overflow for huge values; the unrounded bounds are then kept, with a step
        // set but no ticks.
        if (!(s.hi > s.lo) || !std::isfinite(s.hi - s.lo)) {
            s.lo = lo;
            s.hi = hi;
            return s;
        }
        for (int i = 0; i <= 12; ++i) {
            const double t = s.lo + i * step;
            // Half a step of slack keeps the last tick at hi when the sums of steps overshoot it
            // slightly.
            if (t > s.hi + step / 2)
                break;
            s.ticks.append(t);
        }
        return s;
    }
    // Gives 0 at lo and 1 at hi; Axes turns this into a position from bottom to top or from left
    // to right.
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
            // Only finite values count. NaN means "none yet", so the first finite value sets both
            // ends.
            lo = std::isnan(lo) ? v : std::min(lo, v);
            hi = std::isnan(hi) ? v : std::max(hi, v);
        }
    }
    return {lo, hi};
}

// names, notes and colours run in parallel by index; notes may be shorter, and missing notes read
// as empty.
struct Legend
{
    QStringList names;
    QStringList notes; // shown after the name, never shortened: a slice's percentage
    QList<QColor> colours;
};

// Draws the legend at the right of area and gives back the part left for the plot.
QRectF drawLegend(QPainter *p, const QRectF &area, const Legend &legend)
{
    if (legend.names.isEmpty())
        return area;
    const QFont font = chartFont(11);
    const QFontMetricsF fm(font);
    QList<Label> names;
    QList<Label> notes;
    double textWidth = 0;
    for (qsizetype i = 0; i < legend.names.size(); ++i) {
        names.append(measured(fm, legend.names.at(i)));
        notes.append(measured(fm, legend.notes.value(i)));
        textWidth = std::max(textWidth, names.last().width + notes.last().width);
    }
    // The text column is capped at 30% of the area. The 22 covers the 10-pixel swatch, its 6-pixel
    // gap and 6 pixels to spare.
    const double width = std::min(textWidth, area.width() * 0.3) + 22;
    const double line = fm.height() + 4;
    // fit is the number of lines the height holds, at least one even in a very low area; the shown
    // lines are then centred vertically.
    const qsizetype fit = std::max<qsizetype>(1, qsizetype(area.height() / line));
    const qsizetype shown = std::min(fit, legend.names.size());
    const double top = area.top() + std::max(0.0, (area.height() - line * shown) / 2);
    const double x = area.right() - width;
    // The swatches first and the texts after: each change of brush is a new group in SVG.
    p->setPen(Qt::NoPen);
    for (qsizetype i = 0; i < shown; ++i) {
        p->setBrush(legend.colours.at(i));
        p->drawRect(QRectF(x, top + i * line + (line - 10) / 2, 10, 10));
    }
    p->setBrush(Qt::NoBrush);
    p->setPen(Qt::black);
    p->setFont(font);
    const double baseline = (line - fm.height()) / 2 + fm.ascent();
    for (qsizetype i = 0; i < shown; ++i) {
        const double y = top + i * line + baseline;
        // When the names do not all fit, the last line that fits says how many are not named,
        // counting itself: 10 names in 4 lines show 3 names and "… 7 more".
        if (i + 1 == fit && fit < legend.names.size()) {
            p->drawText(QPointF(x + 16, y),
                        QStringLiteral("… %1 more").arg(legend.names.size() - i));
            continue;
        }
        const Label note = notes.at(i);
        // A name that does not fit beside its note loses its middle, and the note stays whole.
        const Label name =
            names.at(i).width + note.width <= width - 16
                ? names.at(i)
                : elided(fm, names.at(i).text, width - 16 - note.width, Qt::ElideMiddle);
        p->drawText(QPointF(x + 16, y), name.text + note.text);
    }
    // The plot gets the rest of the area, with 8 pixels between the plot and the legend.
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

    // fx is a fraction of the plot width from the left, and vy is a value on the y scale. For
    // example, at(0.5, y.hi) is the top centre of the plot.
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
    const double lineHeight = fm.height();
    const double ascent = fm.ascent();
    constexpr double Slant = 0.70710678118654752; // sin 45° and cos 45°

    QList<Label> yLabels;
    double yLabelWidth = 0;
    for (const double t : y.ticks) {
        yLabels.append(measured(fm, tickText(t, y.step)));
        yLabelWidth = std::max(yLabelWidth, yLabels.last().width);
    }
    // From the left edge: room for the turned y title, a gap, the widest y tick label and another
    // gap.
    double left = area.left() + tfm.height() + 6 + yLabelWidth + 6;
    double right = area.right() - 4;

    // A numeric x axis centres its labels under the ticks: the outer ones need room at the sides.
    QList<Label> xLabels;
    double xLabelWidth = 0;
    if (x) {
        for (const double t : x->ticks) {
            xLabels.append(measured(fm, tickText(t, x->step)));
            xLabelWidth = std::max(xLabelWidth, xLabels.last().width);
        }
        if (!xLabels.isEmpty()) {
            // Half of the first and last label widths, since those labels are centred on the outer
            // ticks; this only widens the margins set above.
            left = std::max(left, area.left() + xLabels.first().width / 2);
            right = std::min(right, area.right() - xLabels.last().width / 2);
        }
    }

    // Category labels go slanted when they do not fit side by side; they are shortened to a
    // length that keeps the plot at least half the height.
    QList<Label> categoryLabels;
    double widest = 0;
    for (const QString &s : slots) {
        categoryLabels.append(measured(fm, s));
        widest = std::max(widest, categoryLabels.last().width);
    }
    const qsizetype n = slots.size();
    // Labels slant when the widest one is more than a slot's width less 4 pixels of gap.
    axes.rotated = n > 0 && widest > (right - left) / n - 4;
    // Slanted labels are capped at 28% of the area height, which leaves most of the height for the
    // plot.
    const double maxLabel = std::min(widest, area.height() * 0.28);
    // Slanted labels need a line's height over sin 45° each; when that does not fit, every k-th.
    const auto everyKth = [&] {
        return std::max<qsizetype>(1, qsizetype(std::ceil(lineHeight * 1.42 * n / (right - left))));
    };
    if (axes.rotated) {
        for (qsizetype i = 0; i < n; ++i) {
            if (categoryLabels.at(i).width > maxLabel)
                categoryLabels[i] = elided(fm, slots.at(i), maxLabel, Qt::ElideMiddle);
        }
        // A slanted label reaches down and to the left of its slot: the first ones must not
        // leave the picture, so the plot moves right until they fit.
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass repeats with the slots narrowed by the first move, which changes
            // both the label spacing and how far each label reaches.
            const double slot = (right - left) / n;
            const qsizetype every = everyKth();
            double need = left;
            // Only labels in the left half of the area are checked, since only they can cross the
            // left edge.
            for (qsizetype i = 0; i < n && i * slot < area.width() / 2; i += every) {
                // The label's length plus a line height, turned by 45°, is how far down and left
                // of its slot centre it reaches.
                const double reach = Slant * (categoryLabels.at(i).width + 2 + lineHeight);
                need = std::max(need, area.left() + reach - (i + 0.5) * slot);
            }
            left = need;
        }
    }
    // Below the axis, a slanted label takes its capped length times sin 45° plus one line.
    const double labelHeight = axes.rotated ? maxLabel * Slant + lineHeight : lineHeight;
    const double bottom = area.bottom() - tfm.height() - 6 - labelHeight - 6;
    // The plot's top leaves half a line, so the top y tick label is not clipped.
    axes.plot = QRectF(QPointF(left, area.top() + lineHeight / 2), QPointF(right, bottom));

    p->setFont(tickFont);
    // Grid lines first and labels after: each change of pen is a new group in SVG.
    QList<QLineF> lines;
    for (const double t : y.ticks) {
        const double py = axes.at(0, t).y();
        lines.append(QLineF(axes.plot.left(), py, axes.plot.right(), py));
    }
    p->setPen(QColor(0xDD, 0xDD, 0xDD));
    p->drawLines(lines);
    p->setPen(Qt::black);
    // Texts are drawn at their baselines: a text drawn into a rectangle is laid out anew.
    const double labelRight = left - 6;
    // This is added to a tick's y so the label text is centred on the tick rather than standing on
    // it.
    const double centred = ascent - lineHeight / 2;
    for (qsizetype i = 0; i < y.ticks.size(); ++i) {
        const QPointF pt = axes.at(0, y.ticks.at(i));
        p->drawText(QPointF(labelRight - yLabels.at(i).width, pt.y() + centred),
                    yLabels.at(i).text);
    }
    const double labelTop = axes.plot.bottom() + 6 + ascent;
    if (x && !x->ticks.isEmpty()) {
        lines.clear();
        // Labels keep a gap between them: every k-th when they are wider than a tick's step.
        const double spacing =
            x->ticks.size() > 1 ? axes.plot.width() * x->step / (x->hi - x->lo) : axes.plot.width();
        const qsizetype every =
            std::max<qsizetype>(1, qsizetype(std::ceil((xLabelWidth + 8) / spacing)));
        for (qsizetype i = 0; i < x->ticks.size(); ++i) {
            const double px = axes.plot.left() + x->fraction(x->ticks.at(i)) * axes.plot.width();
            lines.append(QLineF(px, axes.plot.bottom(), px, axes.plot.bottom() + 4));
            if (i % every == 0)
                p->drawText(QPointF(px - xLabels.at(i).width / 2, labelTop), xLabels.at(i).text);
        }
        p->drawLines(lines);
    } else if (n > 0 && !axes.rotated) {
        const double w = axes.plot.width() / n;
        for (qsizetype i = 0; i < n; ++i) {
            const double cx = axes.plot.left() + (i + 0.5) * w;
            p->drawText(QPointF(cx - categoryLabels.at(i).width / 2, labelTop),
                        categoryLabels.at(i).text);
        }
    } else if (n > 0) {
        // All slanted labels in one turned frame: a label ends at its slot's centre, below the
        // axis, and the frame's origin stays the picture's so that SVG writes one group.
        const double w = axes.plot.width() / n;
        // The inverse of the painter's −45° turn, which maps picture points into the turned frame
        // where the labels lie level.
        const QTransform back = QTransform().rotate(45);
        p->save();
        p->rotate(-45);
        const qsizetype every = everyKth();
        for (qsizetype i = 0; i < n; i += every) {
            const QPointF end =
                back.map(QPointF(axes.plot.left() + (i + 0.5) * w, axes.plot.bottom() + 6));
            // Each label is drawn so that it ends at the mapped point, its slot centre.
            p->drawText(QPointF(end.x() - categoryLabels.at(i).width, end.y() + centred + 2),
                        categoryLabels.at(i).text);
        }
        p->restore();
    }
    p->drawLine(axes.plot.bottomLeft(), axes.plot.bottomRight());
    p->drawLine(axes.plot.bottomLeft(), axes.plot.topLeft());

    p->setFont(titleFont);
    // The titles are cut with an ellipsis to the plot's width and height.
    const Label xLabel = elided(tfm, xTitle, axes.plot.width());
    p->drawText(QPointF(axes.plot.center().x() - xLabel.width / 2,
                        area.bottom() - tfm.height() + tfm.ascent()),
                xLabel.text);
    const double h = axes.plot.height();
    const Label yLabel = elided(tfm, yTitle, h);
    // The y title stays next to the tick labels when the plot moved in for the x labels.
    p->save();
    // Placed left of the widest tick label, centred on the plot and turned to read from bottom to
    // top.
    p->translate(labelRight - yLabelWidth - 6 - tfm.height(), axes.plot.center().y());
    p->rotate(-90);
    p->drawText(QPointF(-yLabel.width / 2, tfm.ascent()), yLabel.text);
    p->restore();
    return axes;
}

} // namespace

// These names are also the JSON "kind" values; a kind outside the enum gives an empty name.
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
    // omitted is written as a double, since JSON numbers are doubles. Histogram and scatter fields
    // are written only for those kinds.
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
    // The kind is matched by name against every kind; an unknown or missing "kind" fails before
    // anything else is read.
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
    // A negative or missing count reads as 0.
    c.omitted = qsizetype(std::max(0.0, json.value(QStringLiteral("omitted")).toDouble()));
    // A missing bin start reads as 0, and a missing bin width reads as 1.
    c.binStart = json.value(QStringLiteral("binStart")).toDouble(0);
    c.binWidth = json.value(QStringLiteral("binWidth")).toDouble(1);
    c.normalCurve = json.value(QStringLiteral("normalCurve")).toBool();
    c.mean = json.value(QStringLiteral("mean")).toDouble();
    c.stdDev = json.value(QStringLiteral("stdDev")).toDouble();
    c.total = json.value(QStringLiteral("total")).toDouble();
    c.xs = numberList(json.value(QStringLiteral("xs")));
    c.ys = numberList(json.value(QStringLiteral("ys")));
    // Checked for every kind; a chart that has neither xs nor ys passes with both lists empty.
    if (c.xs.size() != c.ys.size()) {
        *error = QStringLiteral("a scatter chart needs as many x as y values");
        return false;
    }
    *chart = c;
    // *chart is assigned only on success; on failure it keeps its old value.
    return true;
}

QString OutputChart::note() const
{
    QString what;
    switch (kind) {
    case Bar:
        // For example, 2 series over 5 categories give "Grouped bar chart of 5 categories in 2
        // series."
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
    // For example, 3 left out adds " (3 more left out)" before the closing full stop.
    if (omitted > 0)
        what += QStringLiteral(" (%1 more left out)").arg(omitted);
    return what + QLatin1Char('.');
}

void OutputChart::draw(QPainter *p, const QRectF &whole) const
{
    // This state is restored on both return paths, the "No valid values" one included.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The clip keeps labels and slices inside the chart's rectangle on any device.
    p->setClipRect(whole);
    p->fillRect(whole, Qt::white);
    QRectF area = whole.adjusted(Margin, Margin, -Margin, -Margin);

    const QFont titleFont = chartFont(15, true);
    const QFontMetricsF tfm(titleFont);
    p->setPen(Qt::black);
    p->setFont(titleFont);
    QString heading = title;
    // The title is drawn at a baseline as a single line, so line feeds become blanks.
    heading.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const Label shown = elided(tfm, heading, area.width());
    p->drawText(QPointF(area.center().x() - shown.width / 2, area.top() + tfm.ascent()),
                shown.text);
    area.setTop(area.top() + tfm.height() + 8);

    // The footnote takes its line from the bottom of the area before the legend and axes are laid
    // out.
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
    // A scatter chart is empty without points; other kinds are empty when no series holds a finite
    // value. This check also guarantees that series.first() exists for the pie and the histogram
    // below.
    const bool empty = kind == Scatter ? xs.isEmpty() : std::isnan(lo);
    // An area under 40 pixels wide or high gets this message instead of a plot.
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
        // A legend appears only with two or more series.
        if (series.size() > 1) {
            for (qsizetype i = 0; i < series.size(); ++i) {
                legend.names.append(series.at(i).name);
                legend.colours.append(colour(i));
            }
        }
        const QRectF plotArea = drawLegend(p, area, legend);
        // Bar scales include zero so bars grow from the axis; line scales fit the data.
        const Axes axes = drawAxes(p, plotArea, Scale::make(lo, hi, kind == Bar), nullptr,
                                   categories, xTitle, yTitle);
        const qsizetype n = std::max<qsizetype>(1, categories.size());
        const double slot = 1.0 / n;
        for (qsizetype s = 0; s < series.size(); ++s) {
            const QList<double> &values = series.at(s).values;
            QPolygonF line;
            QList<QRectF> bars;
            // Values past the last category are not drawn. A value that is not finite leaves out
            // its bar, while a line joins the points on either side of it.
            for (qsizetype i = 0; i < values.size() && i < n; ++i) {
                const double v = values.at(i);
                if (!std::isfinite(v))
                    continue;
                if (kind == Bar) {
                    const double groupWidth = slot * 0.8;
                    const double w = groupWidth / series.size();
                    // Each slot keeps 10% empty at each side and splits the middle 80% among the
                    // series. With 4 categories and 2 series, the slot is 0.25 and a bar is 0.1,
                    // so series 1 in category 2 starts at 0.5 + 0.025 + 0.1 = 0.625.
                    const double x0 = i * slot + slot * 0.1 + s * w;
                    // Spanning from the value to 0 and normalising lets negative values hang below
                    // the zero line.
                    bars.append(QRectF(axes.at(x0, v), axes.at(x0 + w, 0)).normalized());
                } else {
                    line.append(axes.at((i + 0.5) * slot, v));
                }
            }
            if (kind == Bar) {
                // A series in one call: a brush set per bar is a group per bar in SVG.
                p->setPen(Qt::NoPen);
                p->setBrush(colour(s));
                p->drawRects(bars);
                p->setBrush(Qt::NoBrush);
            } else {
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
            // Missing, non-finite and negative values count as empty slices.
            const double v = std::isfinite(values.at(i)) && values.at(i) > 0 ? values.at(i) : 0;
            sum += v;
            // Up to 12 values each get a slice. With more, the first 11 do, and the 12th slice,
            // "Other", sums the rest: 15 values give 11 slices plus "Other (4)".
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
            legend.names.append(names.at(i));
            // The percentage with one decimal follows the name in the legend, for example "
            // (12.5%)".
            legend.notes.append(QStringLiteral(" (%1%)").arg(slices.at(i) / sum * 100, 0, 'f', 1));
            legend.colours.append(sliceColour(i));
        }
        const QRectF plotArea = drawLegend(p, area, legend);
        // The pie's diameter is the smaller side of the area beside the legend, less 8.
        const double d = std::min(plotArea.width(), plotArea.height()) - 8;
        const QRectF circle(plotArea.center().x() - d / 2, plotArea.center().y() - d / 2, d, d);
        // QPainter angles are in sixteenths of a degree, counter-clockwise from 3 o'clock.
        // Starting at 90° with negative spans lays the slices clockwise from 12 o'clock.
        double start = 90 * 16;
        p->setPen(QPen(Qt::white, 1.5));
        for (qsizetype i = 0; i < slices.size(); ++i) {
            const double span = -slices.at(i) / sum * 360 * 16;
            p->setBrush(sliceColour(i));
            p->drawPie(circle, int(std::lround(start)), int(std::lround(span)));
            // start adds up unrounded spans, so rounding each slice does not shift the later ones.
            start += span;
        }
        p->setBrush(Qt::NoBrush);
        break;
    }
    case Histogram: {
        const QList<double> &counts = series.first().values;
        // The right edge of the last bin: 10 bins of width 2 starting at 0 end at 20.
        const double end = binStart + binWidth * counts.size();
        double top = hi;
        // The curve needs a positive, finite standard deviation and a positive total.
        const bool curve = normalCurve && stdDev > 0 && std::isfinite(stdDev) && total > 0;
        constexpr double Pi = 3.14159265358979323846;
        const auto density = [&](double x) {
            const double z = (x - mean) / stdDev;
            // The normal density is scaled to expected counts per bin, as total times bin width
            // times density. For example, a total of 100, width 2 and deviation 4 give a peak at
            // the mean of about 19.9.
            return total * binWidth * std::exp(-z * z / 2) / (stdDev * std::sqrt(2 * Pi));
        };
        if (curve)
            top = std::max(top, density(mean));
        const Scale xScale = Scale::make(binStart, end, false);
        const Axes axes = drawAxes(p, area, Scale::make(0, top, true), &xScale, {}, xTitle, yTitle);
        const double span = xScale.hi - xScale.lo;
        QList<QRectF> bars;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            if (!std::isfinite(counts.at(i)))
                continue;
            // Bin edges are fractions of the rounded-out x scale, which can start before binStart.
            const double a = (binStart + i * binWidth - xScale.lo) / span;
            const double b = (binStart + (i + 1) * binWidth - xScale.lo) / span;
            bars.append(QRectF(axes.at(a, counts.at(i)), axes.at(b, 0)).normalized());
        }
        p->setPen(QPen(Qt::white, 1));
        p->setBrush(Palette[0]);
        p->drawRects(bars);
        p->setBrush(Qt::NoBrush);
        if (curve) {
            QPolygonF line;
            // 201 points evenly spaced across the whole x scale, beyond the bins too.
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
            // Only pairs with both coordinates finite set the ranges and get a point. If none
            // does, the ranges stay NaN and Scale::make falls back to 0 to 1.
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
        // The half-transparent fill makes overlapping points show darker.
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
    // Chart units are 96-dpi pixels: at 192 dpi the image is twice Width by twice Height, and the
    // painter doubles every drawing.
    const double scale = dpi / 96.0;
    QImage image(int(Width * scale), int(Height * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Stores the resolution in the image; 96 dpi is 3780 dots per metre.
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
    // The viewBox matches the chart units, so draw needs no scaling.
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
        // Replaces an attribute's value only inside the opening svg tag. The leading space keeps
        // names such as stroke-width from matching.
        const auto setAttribute = [&](QByteArrayView name, int pixels) {
            const qsizetype at = data.indexOf(name, svgStart);
            const qsizetype valueEnd = at < 0 ? -1 : data.indexOf('"', at + name.size());
            // The value becomes the pixel count followed by "px"; an attribute that is missing or
            // found outside the tag leaves the data as it is.
            if (at >= 0 && valueEnd > 0 && valueEnd < svgEnd)
                data.replace(at + name.size(), valueEnd - at - name.size(),
                             QByteArray(QByteArray::number(pixels) + "px"));
        };
        setAttribute(" width=\"", Width);
        setAttribute(" height=\"", Height);
    }
    return data;
}
