/*
 * Implements the FREQUENCIES, DESCRIPTIVES, CROSSTABS, MEANS, CORRELATIONS, LIST and GRAPH
 * procedures. Each procedure walks the subcommands that follow token index `from`, checks them,
 * and computes its results from the Dataset using case weights. It then appends tables or charts
 * to the OutputDocument. On bad syntax it returns false with *error set. Procedures share helpers
 * from the anonymous namespace: distribution() tallies weighted categories, momentsOf() feeds
 * Moments::compute, CategoryIndex numbers the values seen, and histogram()/categoryChart() build
 * charts. Of all the procedures, only descriptives changes the Dataset, when /SAVE adds z-score
 * variables.
 */
#include "Procedures.h"

#include "CommandTokens.h"
#include "Dataset.h"
#include "Moments.h"
#include "OutputChart.h"
#include "OutputDocument.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// Returned wherever a statistic cannot be computed, such as an empty distribution, zero total
// weight or zero degrees of freedom.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The enumerator order is the output order, because readStatistics sorts the requested list by
// these values. StatCount sizes the parallel arrays below, so a new statistic must be added to
// both arrays at the same index.
enum Stat
{
    Mean,
    Median,
    Mode,
    StdDev,
    Variance,
    Minimum,
    Maximum,
    Sum,
    Range,
    SeMean,
    StatCount
};

// Parallel to Stat: StatKeywords[k] is the syntax keyword for Stat(k), and readStatistics matches
// tokens against it by index.
const char *const StatKeywords[StatCount] = {"MEAN",    "MEDIAN",  "MODE", "STDDEV", "VARIANCE",
                                             "MINIMUM", "MAXIMUM", "SUM",  "RANGE",  "SEMEAN"};
// Parallel to Stat: the row or column heading printed for each statistic.
const char *const StatLabels[StatCount] = {
    "Mean",    "Median",  "Mode", "Std. Deviation", "Variance",
    "Minimum", "Maximum", "Sum",  "Range",          "Std. Error of Mean"};

// Statistics in the variable's own units (mode, extremes, sum, range) keep the display format's
// decimals. Derived ones (mean, median, spread, standard error) get two more, capped at 16. For
// example, a format with 2 decimals shows the mean with 4 and the minimum with 2.
int statDecimals(Stat s, const Variable &v)
{
    const int d = v.format.decimals;
    switch (s) {
    case Mode:
    case Minimum:
    case Maximum:
    case Sum:
    case Range:
        return d;
    default:
        return std::min(d + 2, 16);
    }
}

// Reads a list of statistics keywords; ALL, DEFAULT and NONE as usual.
bool readStatistics(const CommandTokens &c, const CommandTokens::Subcommand &s, QList<Stat> *stats,
                    const QList<Stat> &defaults, bool withOrder, QString *error)
{
    // An empty /STATISTICS subcommand means the caller's defaults, not an empty list.
    if (s.begin == s.end) {
        *stats = defaults;
        return true;
    }
    // Any listed token replaces the defaults rather than adding to them.
    stats->clear();
    for (qsizetype i = s.begin; i < s.end; ++i) {
        const SyntaxToken &t = c.at(i);
        if (t.isPunct(","))
            continue;
        // ALL overwrites whatever was read before it, so "SUM ALL" ends with the full list. Median
        // and Mode join only when withOrder is set, because only FREQUENCIES keeps the sorted
        // distribution they need.
        if (t.isKeyword("ALL")) {
            *stats = {Mean, StdDev, Variance, Minimum, Maximum, Sum, Range, SeMean};
            if (withOrder)
                stats->append({Median, Mode});
            continue;
        }
        // DEFAULT merges the defaults into what has been read so far without duplicating any, so
        // "SUM DEFAULT" yields Sum plus Mean, StdDev, Minimum and Maximum.
        if (t.isKeyword("DEFAULT")) {
            for (Stat d : defaults) {
                if (!stats->contains(d))
                    stats->append(d);
            }
            continue;
        }
        // NONE drops everything read before it: "MEAN NONE SUM" leaves only Sum.
        if (t.isKeyword("NONE")) {
            stats->clear();
            continue;
        }
        bool found = false;
        // Linear match against the keyword table. STDEV is accepted as a second spelling of STDDEV
        // through a plain case-insensitive comparison.
        for (int k = 0; k < StatCount; ++k) {
            if (t.isKeyword(StatKeywords[k]) ||
                (k == StdDev && t.text.compare(QLatin1String("STDEV"), Qt::CaseInsensitive) == 0)) {
                // Without withOrder (the DESCRIPTIVES caller), Median and Mode are rejected with a
                // message naming the keyword. Callers can therefore pass an empty Distribution to
                // statValue.
                if (!withOrder && (k == Median || k == Mode)) {
                    *error = c.where(i) + QStringLiteral("DESCRIPTIVES does not compute %1; "
                                                         "FREQUENCIES does")
                                              .arg(QLatin1String(StatKeywords[k]));
                    return false;
                }
                // A statistic named twice appears once.
                if (!stats->contains(Stat(k)))
                    stats->append(Stat(k));
                found = true;
                break;
            }
        }
        // Known but unsupported statistics get their own message, so the user is not told the
        // keyword is unknown.
        if (!found && (t.isKeyword("SKEWNESS") || t.isKeyword("KURTOSIS") ||
                       t.isKeyword("SESKEW") || t.isKeyword("SEKURT"))) {
            *error = c.where(i) +
                     QStringLiteral("%1 is not computed by this application").arg(t.text.toUpper());
            return false;
        }
        if (!found) {
            *error = c.where(i) + QStringLiteral("unknown statistic %1").arg(t.text);
            return false;
        }
    }
    // Sorting by enum value fixes the output order whatever the typed order: "SUM MEAN" prints
    // Mean before Sum.
    std::sort(stats->begin(), stats->end());
    return true;
}

// Always returns false so callers can write "return unknownSubcommand(...)". The position is shown
// 1-based.
bool unknownSubcommand(const CommandTokens::Subcommand &s, QString *error)
{
    *error = QStringLiteral("at character %1: unknown subcommand /%2").arg(s.pos + 1).arg(s.name);
    return false;
}

// Chart subcommands are the business of the chart output; here they are accepted only.
bool isChartSubcommand(const QString &name)
{
    // Chart subcommands pass here only so FREQUENCIES and CROSSTABS do not reject them as unknown.
    return SyntaxLexer::keywordMatches(name, "BARCHART") ||
           SyntaxLexer::keywordMatches(name, "PIECHART") ||
           SyntaxLexer::keywordMatches(name, "HISTOGRAM");
}

// The values of one variable with their weights, valid and missing apart, in value order.
struct Category
{
    // The numeric value of the category, or NaN for the system-missing category. It is unused for
    // string variables.
    double value = 0;
    // The string value for string variables. categoryIndex compares it to find a case's category.
    QString text;
    // The display text: the value label where the variable has one, as valueText returns it.
    QString label;
    // Marks the single category that gathers system-missing numeric rows.
    bool sysmis = false;
    // The sum of positive case weights of the rows with this value. It is always greater than zero
    // for categories built by distribution().
    double weight = 0;
};

// Valid and missing categories are kept apart, each in ascending value order, with their weight
// totals. FREQUENCIES uses the totals for Valid Percent and Percent.
struct Distribution
{
    // Ascending by value (numeric) or by text (string). percentile, the Mode search and
    // categoryIndex's binary search all rely on this order.
    QList<Category> valid;
    // User-missing values in value order, followed by one "System" category when any
    // system-missing rows had weight.
    QList<Category> missing;
    // Compensated sums of the category weights, so these totals equal the table's Total rows.
    double validWeight = 0;
    double missingWeight = 0;
};

// Only rows with a weight greater than zero are tallied. A NaN weight fails the test too, so such
// rows never enter any category.
Distribution distribution(const Variable &v, const Dataset::CaseWeights &weights, qsizetype n)
{
    Distribution d;
    CompensatedSum validSum;
    CompensatedSum missingSum;
    if (v.isString()) {
        // A string column stores a code per row. Weights are accumulated per code, then codes are
        // turned into categories.
        std::vector<double> byCode(size_t(v.strings.distinctCount()), 0.0);
        for (qsizetype r = 0; r < n; ++r) {
            const double w = weights(r);
            if (w > 0)
                byCode[v.strings.code(r)] += w;
        }
        std::vector<quint32> codes;
        for (quint32 code = 0; code < byCode.size(); ++code) {
            // Codes whose rows all had zero weight are dropped, so no category has zero weight.
            if (byCode[code] > 0)
                codes.push_back(code);
        }
        // String categories are ordered by their text through QString's comparison, not by code.
        std::sort(codes.begin(), codes.end(),
                  [&](quint32 a, quint32 b) { return v.strings.text(a) < v.strings.text(b); });
        for (const quint32 code : codes) {
            Category c;
            c.text = v.strings.text(code);
            c.label = v.valueText(c.text);
            c.weight = byCode[code];
            // For strings, missing status is decided per distinct text, so each category is valid
            // or missing as a whole.
            if (v.missing.contains(c.text)) {
                d.missing.append(c);
                missingSum.add(c.weight);
            } else {
                d.valid.append(c);
                validSum.add(c.weight);
            }
        }
    } else {
        // A numeric tally keyed by value. Zero is folded to +0.0 so that 0 and -0 form one
        // category.
        std::unordered_map<double, double> counts;
        double sysmis = 0;
        for (qsizetype r = 0; r < n; ++r) {
            const double w = weights(r);
            if (!(w > 0))
                continue;
            const double x = v.numbers[size_t(r)];
            // System-missing rows are kept out of the map and reported as one "System" category
            // after the user-missing ones.
            if (isSysMis(x))
                sysmis += w;
            else
                counts[x == 0 ? 0.0 : x] += w;
        }
        // Copying to a vector and sorting puts categories in ascending value order. The keys are
        // unique, so the weights never decide the order.
        std::vector<std::pair<double, double>> sorted(counts.begin(), counts.end());
        std::sort(sorted.begin(), sorted.end());
        for (const auto &[x, w] : sorted) {
            Category c;
            c.value = x;
            c.label = v.valueText(x);
            c.weight = w;
            // User-missing values go to the missing list. System-missing rows were already kept
            // out of the map.
            if (v.missing.contains(x)) {
                d.missing.append(c);
                missingSum.add(w);
            } else {
                d.valid.append(c);
                validSum.add(w);
            }
        }
        // The system-missing category is appended last, so it is the final Missing row in the
        // frequency table.
        if (sysmis > 0) {
            Category c;
            c.sysmis = true;
            c.value = NaN;
            c.label = QStringLiteral("System");
            c.weight = sysmis;
            d.missing.append(c);
            missingSum.add(sysmis);
        }
    }
    d.validWeight = double(validSum.value());
    d.missingWeight = double(missingSum.value());
    return d;
}

// The p-th percentile of the valid values: the weighted average of the values at ranks
// floor((W + 1) p) and the next, as the documentation describes.
double percentile(const QList<Category> &valid, double total, double p)
{
    if (valid.isEmpty() || !(total > 0))
        return NaN;
    // For example, with total weight 10 and p = 50, tp is 5.5, so the result is the value at rank
    // 5 plus half the way to the value at rank 6.
    const double tp = (total + 1) * p / 100.0;
    const double k1 = std::floor(tp);
    const double frac = tp - k1;
    // Ranks below 1 clamp to the smallest value, and ranks at or past the total clamp to the
    // largest. This covers p = 0, p = 100 and tiny totals.
    if (k1 < 1)
        return valid.front().value;
    if (k1 >= total)
        return valid.back().value;
    // Walks the cumulative weights and returns the first category whose running weight reaches the
    // rank. For values 1 (weight 3), 2 (weight 3) and 3 (weight 4), ranks 5 and 6 both fall in
    // value 2, so the median is 2.
    auto atRank = [&](double rank) {
        double cumulative = 0;
        for (const Category &c : valid) {
            cumulative += c.weight;
            if (cumulative >= rank)
                return c.value;
        }
        return valid.back().value;
    };
    const double lower = atRank(k1);
    const double upper = atRank(k1 + 1);
    return lower + frac * (upper - lower);
}

// Hands Moments::compute a loop that calls f(value, weight) for each row with positive weight
// whose value is neither user- nor system-missing.
Moments momentsOf(const Variable &v, const Dataset::CaseWeights &weights, qsizetype n)
{
    return Moments::compute([&](auto f) {
        for (qsizetype r = 0; r < n; ++r) {
            const double w = weights(r);
            if (w > 0 && !v.isMissing(r))
                f(v.numbers[size_t(r)], w);
        }
    });
}

// Most statistics come straight from the moments. Median and Mode need the sorted valid categories
// in d, which only FREQUENCIES fills.
double statValue(Stat s, const Moments &m, const Distribution &d, bool *multipleModes)
{
    switch (s) {
    case Mean:
        return m.mean;
    case Median:
        return percentile(d.valid, d.validWeight, 50);
    case Mode: {
        // bestWeight starts below any real weight so the first category always wins. With no valid
        // categories, the result stays NaN.
        double best = NaN;
        double bestWeight = -1;
        int ties = 0;
        for (const Category &c : d.valid) {
            // The strict comparison keeps the earliest of equal weights. Since categories ascend
            // by value, ties report the smallest value, as the footnote says.
            if (c.weight > bestWeight) {
                best = c.value;
                bestWeight = c.weight;
                ties = 1;
            } else if (c.weight == bestWeight) {
                ++ties;
            }
        }
        // The flag is only ever set, never cleared, so one flag can collect ties across several
        // variables.
        if (ties > 1)
            *multipleModes = true;
        return best;
    }
    case StdDev:
        return m.stddev();
    case Variance:
        return m.variance;
    case Minimum:
        return m.minimum;
    case Maximum:
        return m.maximum;
    case Sum:
        // A variable with no valid weight shows an empty sum (NaN), not 0.
        return m.weight > 0 ? m.sum : NaN;
    case Range:
        return m.maximum - m.minimum;
    case SeMean:
        return m.semean();
    case StatCount:
        break;
    }
    return NaN;
}

// Maps the valid values of a variable to category numbers in value order.
class CategoryIndex
{
public:
    // CategoryIndex is used in phases: call see() for each row to count, then finish() once, then
    // size(), label() and index(). Indices run from 0 to size()-1 in ascending value or text
    // order. The Variable must outlive the index, since only a reference is kept.
    explicit CategoryIndex(const Variable &v) : m_v(v)
    {
        if (v.isString())
            m_byCode.assign(size_t(v.strings.distinctCount()), -1);
    }
    void see(qsizetype row)
    {
        // A string row marks its code with 0 as seen. A numeric row inserts its value, and
        // try_emplace leaves values already present untouched.
        if (m_v.isString())
            m_byCode[m_v.strings.code(row)] = 0;
        else
            m_byValue.try_emplace(normal(m_v.numbers[size_t(row)]), 0);
    }
    void finish()
    {
        // Seen codes are sorted by text and numbered in that order. Each seen code's slot then
        // holds its index, and unseen codes keep -1.
        if (m_v.isString()) {
            for (quint32 code = 0; code < m_byCode.size(); ++code) {
                if (m_byCode[code] == 0)
                    m_codes.push_back(code);
            }
            std::sort(m_codes.begin(), m_codes.end(), [&](quint32 a, quint32 b) {
                return m_v.strings.text(a) < m_v.strings.text(b);
            });
            for (int i = 0; i < int(m_codes.size()); ++i)
                m_byCode[m_codes[size_t(i)]] = i;
        } else {
            // Distinct values are sorted ascending, and each map entry is overwritten with its
            // rank.
            for (const auto &entry : m_byValue)
                m_values.push_back(entry.first);
            std::sort(m_values.begin(), m_values.end());
            for (int i = 0; i < int(m_values.size()); ++i)
                m_byValue[m_values[size_t(i)]] = i;
        }
    }
    // Only valid after finish() and only for rows that were passed to see(). For a numeric value
    // never seen, map::at throws std::out_of_range. For a string, the result is -1.
    int index(qsizetype row) const
    {
        if (m_v.isString())
            return m_byCode[m_v.strings.code(row)];
        return m_byValue.at(normal(m_v.numbers[size_t(row)]));
    }
    // The number of distinct values seen before finish().
    int size() const { return int(m_v.isString() ? m_codes.size() : m_values.size()); }
    QString label(int i) const
    {
        return m_v.isString() ? m_v.valueText(m_v.strings.text(m_codes[size_t(i)]))
                              : m_v.valueText(m_values[size_t(i)]);
    }

private:
    // Folds -0.0 into 0.0 so that both zeros share one category and one map key.
    static double normal(double x) { return x == 0 ? 0.0 : x; }
    const Variable &m_v;
    // Indexed by string code: -1 if unseen, otherwise the category index after finish().
    std::vector<int> m_byCode;
    // The seen string codes in text order, mapping category index to code.
    std::vector<quint32> m_codes;
    // Maps each numeric value to 0 before finish() and to its rank after.
    std::unordered_map<double, int> m_byValue;
    // The distinct numeric values in ascending order, mapping category index to value.
    std::vector<double> m_values;
};

bool readVariables(const CommandTokens &c, const CommandTokens::Subcommand &s, const Dataset &data,
                   QList<int> *vars, QString *error)
{
    // c.variables advances i past the variable list. Tokens left before the subcommand's end are
    // reported as unexpected.
    qsizetype i = s.begin;
    if (!c.variables(&i, s.end, data, vars, error))
        return false;
    if (i < s.end) {
        *error = c.where(i) + QStringLiteral("unexpected \"%1\"").arg(c.at(i).text);
        return false;
    }
    return true;
}

bool requireNumeric(const Dataset &data, const QList<int> &vars, const char *command,
                    QString *error)
{
    // Stops at the first string variable and names it in the message.
    for (const int v : vars) {
        if (data.variables.at(v).isString()) {
            *error = QStringLiteral("%1 needs numeric variables: %2 is a string variable")
                         .arg(QLatin1String(command), data.variables.at(v).name);
            return false;
        }
    }
    return true;
}

QString weightNote(const Dataset &data)
{
    // Empty when the data are unweighted, so addNotes adds nothing.
    return data.weightName.isEmpty() ? QString()
                                     : QStringLiteral("Cases weighted by %1.").arg(data.weightName);
}

// Each results table gets a footnote for the weight variable and for the filter variable, when
// either is set.
void addNotes(OutputTable *t, const Dataset &data)
{
    const QString w = weightNote(data);
    if (!w.isEmpty())
        t->footnotes.append(w);
    if (!data.filterName.isEmpty())
        t->footnotes.append(QStringLiteral("Cases filtered by %1.").arg(data.filterName));
}

double pearsonP(double chisq, double df)
{
    // The upper-tail chi-square probability. A zero df or a non-finite statistic gives NaN, which
    // happens when every cell sits in one row or one column. Both the Pearson and the
    // likelihood-ratio rows use it.
    return df > 0 && std::isfinite(chisq) ? gsl_cdf_chisq_Q(chisq, df) : NaN;
}

// Charts of FREQUENCIES: one of each kind asked for per variable, after the tables.
struct ChartRequest
{
    // Chart types are kept in the order first requested, with no repeats. percent and normal are
    // shared by all types, and the last setting given in any chart subcommand wins.
    enum Type
    {
        Bar,
        Pie,
        Histogram
    };
    QList<Type> types;
    bool percent = false;
    bool normal = false;
};

void readChartRequest(const CommandTokens &c, const CommandTokens::Subcommand &s,
                      ChartRequest *request)
{
    // The caller passes only names accepted by isChartSubcommand, so any name that is neither a
    // bar nor a pie chart is a histogram.
    const ChartRequest::Type type =
        SyntaxLexer::keywordMatches(s.name, "BARCHART")   ? ChartRequest::Bar
        : SyntaxLexer::keywordMatches(s.name, "PIECHART") ? ChartRequest::Pie
                                                          : ChartRequest::Histogram;
    if (!request->types.contains(type))
        request->types.append(type);
    // Only PERCENT/FREQ and NORMAL/NONORMAL are acted on. Other tokens in the subcommand are
    // passed over without error.
    for (qsizetype i = s.begin; i < s.end; ++i) {
        if (c.at(i).isKeyword("PERCENT"))
            request->percent = true;
        else if (c.at(i).isKeyword("FREQ"))
            request->percent = false;
        else if (c.at(i).isKeyword("NORMAL"))
            request->normal = true;
        else if (c.at(i).isKeyword("NONORMAL"))
            request->normal = false;
    }
}

// A bar or pie chart of the valid categories, the first MaxCategories of them drawn. A
// category whose weight is not finite cannot be drawn and counts as left out.
OutputChart categoryChart(OutputChart::Kind kind, const QString &title, const QList<Category> &cats,
                          double validWeight, bool percent)
{
    // A single series named after the y-axis title, with one bar or slice per valid category in
    // value order.
    OutputChart chart;
    chart.kind = kind;
    chart.title = title;
    chart.yTitle = percent ? QStringLiteral("Percent") : QStringLiteral("Frequency");
    OutputChart::Series series{chart.yTitle, {}};
    for (const Category &cat : cats) {
        // In percent mode each value is a share of the valid weight: weights 3 and 7 give 30 and
        // 70. A zero valid weight gives a non-finite value, and that category is counted as
        // omitted.
        const double v = percent ? cat.weight / validWeight * 100 : cat.weight;
        if (!std::isfinite(v) || chart.categories.size() >= OutputChart::MaxCategories) {
            ++chart.omitted;
            continue;
        }
        chart.categories.append(cat.label);
        series.values.append(v);
    }
    chart.series.append(series);
    return chart;
}

// A histogram of weighted values: about 1 + log2(N) bins of a round width, at most 100.
OutputChart histogram(const QString &title, const QList<std::pair<double, double>> &values,
                      bool normal)
{
    // Two passes over the (value, weight) pairs: first the range and total weight, then the bin
    // counts. Pairs with a non-finite value or weight are counted once in omitted and skipped in
    // both passes.
    OutputChart chart;
    chart.kind = OutputChart::Histogram;
    chart.title = title;
    chart.yTitle = QStringLiteral("Frequency");
    double lo = NaN;
    double hi = NaN;
    CompensatedSum weight;
    CompensatedSum weighted;
    for (const auto &[x, w] : values) {
        if (!std::isfinite(x) || !std::isfinite(w)) {
            ++chart.omitted;
            continue;
        }
        lo = std::isnan(lo) ? x : std::min(lo, x);
        hi = std::isnan(hi) ? x : std::max(hi, x);
        weight.add(w);
        weighted.add(w * x);
    }
    chart.series.append({chart.yTitle, {}});
    // With no finite values, the chart keeps one empty series and no bin layout.
    if (std::isnan(lo))
        return chart;
    const double n = double(weight.value());
    // Sturges' rule on the total weight: for n = 50, log2 50 ≈ 5.64, which rounds up to 6, plus 1
    // gives 7 bins. The result is clamped to 1 to 100.
    const double bins = std::clamp(std::ceil(std::log2(std::max(n, 1.0)) + 1), 1.0, 100.0);
    // Halving before subtracting keeps hi - lo from overflowing when the extremes are huge with
    // opposite signs.
    double width = (hi / 2 - lo / 2) * 2 / bins;
    if (width > 0 && std::isfinite(width)) {
        // The raw width is rounded up to 1, 2, 5 or 10 times a power of ten. A range of 0 to 24
        // over 7 bins gives 3.43, which becomes 5.
        const double power = std::pow(10.0, std::floor(std::log10(width)));
        for (const double m : {1.0, 2.0, 5.0, 10.0}) {
            if (width <= m * power) {
                width = m * power;
                break;
            }
        }
    }
    // When all values are equal (width 0) or the width is not finite, a width of 1 or a tenth of
    // |lo| is used, whichever is larger.
    if (!(width > 0) || !std::isfinite(width)) {
        width = std::max(1.0, std::abs(lo) / 10);
        if (!std::isfinite(width))
            width = 1;
    }
    chart.binWidth = width;
    // The first bin starts at a multiple of the width at or below the minimum: with lo 3 and width
    // 5, it starts at 0.
    chart.binStart = std::floor(lo / width) * width;
    const double span = (hi - chart.binStart) / width;
    // The number of bins covers binStart to hi and is capped at 1000. With binStart 0, width 5 and
    // hi 24, span is 4.8, giving 5 bins: [0,5) through [20,25).
    const qsizetype count =
        std::isfinite(span) ? std::clamp<qsizetype>(qsizetype(span) + 1, 1, 1000) : 1;
    QList<double> counts(count, 0.0);
    for (const auto &[x, w] : values) {
        if (!std::isfinite(x) || !std::isfinite(w))
            continue;
        // Bin indices are clamped to the valid range, so rounding at either edge cannot index past
        // the counts.
        const double k = std::floor((x - chart.binStart) / width);
        counts[std::isfinite(k) ? std::clamp<qsizetype>(qsizetype(std::max(k, 0.0)), 0, count - 1)
                                : 0] += w;
    }
    chart.series.first().values = counts;
    // The normal curve needs a total weight above 1 and a finite, positive standard deviation. The
    // deviation uses n - 1, where n is the total weight, not a count of rows.
    if (normal && n > 1) {
        const double mean = double(weighted.value()) / n;
        CompensatedSum squares;
        for (const auto &[x, w] : values) {
            if (std::isfinite(x) && std::isfinite(w))
                squares.add(w * (x - mean) * (x - mean));
        }
        const double sd = std::sqrt(double(squares.value()) / (n - 1));
        if (std::isfinite(mean) && std::isfinite(sd) && sd > 0) {
            chart.normalCurve = true;
            chart.mean = mean;
            chart.stdDev = sd;
            chart.total = n;
        }
    }
    return chart;
}

QString chartTitle(const QString &title, const QString &fallback)
{
    // Uses the fallback when no title was given.
    return title.isEmpty() ? fallback : title;
}

} // namespace

bool Procedures::frequencies(const CommandTokens &c, qsizetype from, const Dataset &data,
                             OutputDocument *out, QString *error)
{
    // Later VARIABLES subcommands are handed the same list that earlier ones filled.
    QList<int> vars;
    // Stays empty unless /STATISTICS is given, so by default the summary shows only the N rows. An
    // empty /STATISTICS gives the four defaults.
    QList<Stat> stats;
    QList<double> percentiles;
    bool tables = true;
    ChartRequest chart;
    for (const CommandTokens::Subcommand &s : c.subcommands(from)) {
        if (s.name.isEmpty() || SyntaxLexer::keywordMatches(s.name, "VARIABLES")) {
            if (!readVariables(c, s, data, &vars, error))
                return false;
        } else if (SyntaxLexer::keywordMatches(s.name, "STATISTICS")) {
            if (!readStatistics(c, s, &stats, {Mean, StdDev, Minimum, Maximum}, true, error))
                return false;
        } else if (SyntaxLexer::keywordMatches(s.name, "PERCENTILES")) {
            // Percentiles collect across PERCENTILES subcommands in the order typed, duplicates
            // included. Each must be a number from 0 to 100.
            for (qsizetype i = s.begin; i < s.end; ++i) {
                if (c.at(i).isPunct(","))
                    continue;
                if (c.at(i).type != SyntaxToken::Number || c.at(i).number < 0 ||
                    c.at(i).number > 100) {
                    *error = c.where(i) + QStringLiteral("a percentile from 0 to 100 expected");
                    return false;
                }
                percentiles.append(c.at(i).number);
            }
        } else if (SyntaxLexer::keywordMatches(s.name, "FORMAT")) {
            // TABLE and NOTABLE switch the frequency tables on or off. The ordering keywords are
            // accepted but do not change the output.
            for (qsizetype i = s.begin; i < s.end; ++i) {
                if (c.at(i).isKeyword("NOTABLE"))
                    tables = false;
                else if (c.at(i).isKeyword("TABLE"))
                    tables = true;
                else if (!c.at(i).isPunct(",") && !c.at(i).isKeyword("AVALUE") &&
                         !c.at(i).isKeyword("DVALUE") && !c.at(i).isKeyword("AFREQ") &&
                         !c.at(i).isKeyword("DFREQ")) {
                    *error = c.where(i) + QStringLiteral("unknown format %1").arg(c.at(i).text);
                    return false;
                }
            }
        } else if (isChartSubcommand(s.name)) {
            readChartRequest(c, s, &chart);
        } else if (!SyntaxLexer::keywordMatches(s.name, "MISSING") &&
                   !SyntaxLexer::keywordMatches(s.name, "ORDER")) {
            return unknownSubcommand(s, error);
        }
    }
    if (vars.isEmpty()) {
        *error = QStringLiteral("FREQUENCIES needs /VARIABLES");
        return false;
    }
    // Computed once and used for every variable. A row whose weight is not positive is left out of
    // every count.
    const Dataset::CaseWeights weights = data.caseWeights();
    QList<Distribution> dists;
    QList<Moments> moments;
    for (const int v : vars) {
        const Variable &var = data.variables.at(v);
        dists.append(distribution(var, weights, data.cases));
        // String variables get default moments, because their statistic cells are left blank
        // below.
        moments.append(var.isString() ? Moments() : momentsOf(var, weights, data.cases));
    }

    OutputTable summary;
    summary.title = QStringLiteral("Statistics");
    summary.rowHeaderColumns = 2;
    for (const int v : vars)
        summary.columns.append(data.variables.at(v).title());
    QList<TableCell> valid;
    QList<TableCell> missing;
    for (const Distribution &d : dists) {
        // Weighted counts shown without decimals.
        valid.append(TableCell::number(d.validWeight, 0));
        missing.append(TableCell::number(d.missingWeight, 0));
    }
    summary.addRow({QStringLiteral("N"), QStringLiteral("Valid")}, valid);
    summary.addRow({QStringLiteral("N"), QStringLiteral("Missing")}, missing);
    // One flag for the whole table. If any variable has tied modes, the single footnote appears.
    bool multipleModes = false;
    for (const Stat s : stats) {
        QList<TableCell> cells;
        for (int k = 0; k < vars.size(); ++k) {
            const Variable &var = data.variables.at(vars.at(k));
            if (var.isString()) {
                cells.append(TableCell());
                continue;
            }
            cells.append(TableCell::number(statValue(s, moments.at(k), dists.at(k), &multipleModes),
                                           statDecimals(s, var)));
        }
        summary.addRow({QLatin1String(StatLabels[s]), QString()}, cells);
    }
    for (const double p : percentiles) {
        QList<TableCell> cells;
        for (int k = 0; k < vars.size(); ++k) {
            const Variable &var = data.variables.at(vars.at(k));
            // Percentiles use the median's precision. String variables get blank cells.
            cells.append(var.isString() ? TableCell()
                                        : TableCell::number(percentile(dists.at(k).valid,
                                                                       dists.at(k).validWeight, p),
                                                            statDecimals(Median, var)));
        }
        summary.addRow({QStringLiteral("Percentiles"), QString::number(p)}, cells);
    }
    if (multipleModes)
        summary.footnotes.append(
            QStringLiteral("Multiple modes exist. The smallest value is shown."));
    addNotes(&summary, data);
    out->addTable(summary);

    // The loop test includes tables, so FORMAT=NOTABLE skips every frequency table while the
    // charts below are still drawn.
    for (int k = 0; k < vars.size() && tables; ++k) {
        const Variable &var = data.variables.at(vars.at(k));
        const Distribution &d = dists.at(k);
        // Percent is taken over all weighted cases and Valid Percent over valid ones only. With
        // valid weight 8 and missing weight 2, a category of weight 4 shows 40.0 and 50.0.
        const double total = d.validWeight + d.missingWeight;
        OutputTable t;
        t.title = var.title();
        t.rowHeaderColumns = 2;
        t.columns = {QStringLiteral("Frequency"), QStringLiteral("Percent"),
                     QStringLiteral("Valid Percent"), QStringLiteral("Cumulative Percent")};
        auto pct = [&](double part, double whole) {
            // A zero base gives NaN instead of dividing by zero.
            return TableCell::number(whole > 0 ? part / whole * 100 : NaN, 1);
        };
        // The running sum feeds Cumulative Percent. With compensated summation the last valid row
        // comes out at 100.
        CompensatedSum cumulative;
        for (const Category &cat : d.valid) {
            cumulative.add(cat.weight);
            t.addRow({QStringLiteral("Valid"), cat.label},
                     {TableCell::number(cat.weight, 0), pct(cat.weight, total),
                      pct(cat.weight, d.validWeight),
                      pct(double(cumulative.value()), d.validWeight)});
        }
        // The Valid Total row is added only when there are valid categories. Its Valid Percent is
        // fixed at 100.
        if (!d.valid.isEmpty())
            t.addRow({QStringLiteral("Valid"), QStringLiteral("Total")},
                     {TableCell::number(d.validWeight, 0), pct(d.validWeight, total),
                      TableCell::number(100, 1), TableCell()});
        // The missing rows, their subtotal and the grand Total row appear only when some weight is
        // missing.
        if (!d.missing.isEmpty()) {
            for (const Category &cat : d.missing)
                t.addRow({QStringLiteral("Missing"), cat.label},
                         {TableCell::number(cat.weight, 0), pct(cat.weight, total), TableCell(),
                          TableCell()});
            t.addRow({QStringLiteral("Missing"), QStringLiteral("Total")},
                     {TableCell::number(d.missingWeight, 0), pct(d.missingWeight, total),
                      TableCell(), TableCell()});
            t.addRow(
                {QStringLiteral("Total"), QString()},
                {TableCell::number(total, 0), TableCell::number(100, 1), TableCell(), TableCell()});
        }
        addNotes(&t, data);
        out->addTable(t);
    }
    // Charts come after all tables: for each variable, one chart per requested type in request
    // order.
    for (int k = 0; k < vars.size(); ++k) {
        const Variable &var = data.variables.at(vars.at(k));
        const Distribution &d = dists.at(k);
        for (const ChartRequest::Type type : chart.types) {
            if (type != ChartRequest::Histogram) {
                OutputChart ch =
                    categoryChart(type == ChartRequest::Pie ? OutputChart::Pie : OutputChart::Bar,
                                  var.title(), d.valid, d.validWeight, chart.percent);
                ch.xTitle = var.title();
                out->addChart(ch);
            } else if (var.isString()) {
                out->add(
                    OutputItem::Text,
                    QStringLiteral("No histogram of %1: it is a string variable.").arg(var.name));
            } else {
                // The histogram is built from the valid categories' values and weights, which
                // gives the same bin counts as the raw rows.
                QList<std::pair<double, double>> values;
                for (const Category &cat : d.valid)
                    values.append({cat.value, cat.weight});
                OutputChart h = histogram(var.title(), values, chart.normal);
                h.xTitle = var.title();
                out->addChart(h);
            }
        }
    }
    return true;
}

// The data are non-const only because /SAVE appends z-score variables.
bool Procedures::descriptives(const CommandTokens &c, qsizetype from, Dataset &data,
                              OutputDocument *out, QString *error)
{
    QList<int> vars;
    // The defaults apply when no /STATISTICS subcommand is given. An empty /STATISTICS also gives
    // these.
    QList<Stat> stats = {Mean, StdDev, Minimum, Maximum};
    bool save = false;
    for (const CommandTokens::Subcommand &s : c.subcommands(from)) {
        if (s.name.isEmpty() || SyntaxLexer::keywordMatches(s.name, "VARIABLES")) {
            if (!readVariables(c, s, data, &vars, error))
                return false;
        } else if (SyntaxLexer::keywordMatches(s.name, "STATISTICS")) {
            if (!readStatistics(c, s, &stats, {Mean, StdDev, Minimum, Maximum}, false, error))
                return false;
        } else if (SyntaxLexer::keywordMatches(s.name, "SAVE")) {
            save = true;
        } else if (!SyntaxLexer::keywordMatches(s.name, "MISSING") &&
                   !SyntaxLexer::keywordMatches(s.name, "SORT")) {
            return unknownSubcommand(s, error);
        }
    }
    if (vars.isEmpty()) {
        *error = QStringLiteral("DESCRIPTIVES needs /VARIABLES");
        return false;
    }
    if (!requireNumeric(data, vars, "DESCRIPTIVES", error))
        return false;
    const Dataset::CaseWeights weights = data.caseWeights();
    OutputTable t;
    t.title = QStringLiteral("Descriptive Statistics");
    t.columns.append(QStringLiteral("N"));
    for (const Stat s : stats)
        t.columns.append(QLatin1String(StatLabels[s]));
    QList<Moments> all;
    for (const int v : vars) {
        const Variable &var = data.variables.at(v);
        // Moments are kept per variable so that /SAVE can reuse the mean and standard deviation.
        const Moments m = momentsOf(var, weights, data.cases);
        all.append(m);
        // The N column is the weighted count of valid values for this variable alone.
        QList<TableCell> cells = {TableCell::number(m.weight, 0)};
        // Empty because Median and Mode are rejected for DESCRIPTIVES, so statValue never reads
        // the distribution here.
        const Distribution none;
        for (const Stat s : stats) {
            bool unused = false;
            cells.append(TableCell::number(statValue(s, m, none, &unused), statDecimals(s, var)));
        }
        t.addRow({var.title()}, cells);
    }
    // The weight of rows that have a positive weight and are valid on every listed variable. This
    // is the "Valid N (listwise)" row.
    CompensatedSum listwise;
    for (qsizetype r = 0; r < data.cases; ++r) {
        const double w = weights(r);
        if (!(w > 0))
            continue;
        bool ok = true;
        for (const int v : vars)
            ok = ok && !data.variables.at(v).isMissing(r);
        if (ok)
            listwise.add(w);
    }
    QList<TableCell> last = {TableCell::number(double(listwise.value()), 0)};
    // The listwise row has an N only. Every statistic column is left blank.
    for (int i = 0; i < stats.size(); ++i)
        last.append(TableCell());
    t.addRow({QStringLiteral("Valid N (listwise)")}, last);
    addNotes(&t, data);
    out->addTable(t);

    if (save) {
        for (int k = 0; k < vars.size(); ++k) {
            const QString source = data.variables.at(vars.at(k)).name;
            // The new variable is named Z plus the source name. If that is taken or not a valid
            // name, ZSC001, ZSC002 and so on are tried in turn until one is free and valid.
            QString name = QStringLiteral("Z") + source;
            for (int n = 1; data.indexOf(name) >= 0 || !Dataset::isValidName(name); ++n)
                name = QStringLiteral("ZSC%1").arg(n, 3, 10, QLatin1Char('0'));
            QString reason;
            if (!data.addVariable(name, DisplayFormat{QStringLiteral("F"), 11, 5}, &reason)) {
                *error = reason;
                return false;
            }
            // The new variable is the last one in the list. The source is looked up by name only
            // after the append, so its reference comes from the list as it now stands.
            Variable &z = data.variables.last();
            const Variable &x = *data.find(source);
            z.label = QStringLiteral("Zscore(%1)").arg(source);
            const Moments &m = all.at(k);
            const double sd = m.stddev();
            // Z-scores are written for every row with a valid source value, including zero-weight
            // rows, using the weighted mean and SD. With mean 10 and SD 2, a value of 13 becomes
            // 1.5. When the SD is 0, no row is written.
            for (qsizetype r = 0; r < data.cases; ++r) {
                if (!x.isMissing(r) && sd > 0)
                    z.numbers[size_t(r)] = (x.numbers[size_t(r)] - m.mean) / sd;
            }
            out->add(OutputItem::Text,
                     QStringLiteral("Saved the z-scores of %1 as %2.").arg(source, name));
        }
    }
    return true;
}

bool Procedures::crosstabs(const CommandTokens &c, qsizetype from, const Dataset &data,
                           OutputDocument *out, QString *error)
{
    // The enumerator order sets the order of statistic rows within each category, because the
    // requested list is sorted before use.
    enum CellKind
    {
        Count,
        Row,
        Column,
        Total,
        Expected
    };
    // One entry per /TABLES subcommand. Each holds two or three variable lists separated by BY:
    // rows, columns, and optionally layers.
    QList<QList<QList<int>>> tableSpecs; // per /TABLES: lists of variables between BY
    QList<int> cells;
    bool chisq = false;
    for (const CommandTokens::Subcommand &s : c.subcommands(from)) {
        if (SyntaxLexer::keywordMatches(s.name, "TABLES") || s.name.isEmpty()) {
            QList<QList<int>> dims;
            qsizetype i = s.begin;
            // Reads variable lists as long as a BY follows, so "a b BY c BY d" gives three
            // dimensions.
            for (;;) {
                QList<int> vars;
                if (!c.variables(&i, s.end, data, &vars, error))
                    return false;
                dims.append(vars);
                if (i < s.end && c.at(i).isKeyword("BY")) {
                    ++i;
                    continue;
                }
                break;
            }
            if (i < s.end) {
                *error = c.where(i) + QStringLiteral("unexpected \"%1\"").arg(c.at(i).text);
                return false;
            }
            if (dims.size() < 2 || dims.size() > 3) {
                *error = QStringLiteral("at character %1: /TABLES needs a BY b or a BY b BY c")
                             .arg(s.pos + 1);
                return false;
            }
            tableSpecs.append(dims);
        } else if (SyntaxLexer::keywordMatches(s.name, "CELLS")) {
            // CELLS replaces the earlier list. ALL sets all five kinds, and NONE empties the list.
            cells.clear();
            for (qsizetype i = s.begin; i < s.end; ++i) {
                const SyntaxToken &t = c.at(i);
                if (t.isPunct(","))
                    continue;
                if (t.isKeyword("COUNT"))
                    cells.append(Count);
                else if (t.isKeyword("ROW"))
                    cells.append(Row);
                else if (t.isKeyword("COLUMN"))
                    cells.append(Column);
                else if (t.isKeyword("TOTAL"))
                    cells.append(Total);
                else if (t.isKeyword("EXPECTED"))
                    cells.append(Expected);
                else if (t.isKeyword("ALL"))
                    cells = {Count, Expected, Row, Column, Total};
                else if (t.isKeyword("NONE"))
                    cells.clear();
                else {
                    *error = c.where(i) + QStringLiteral("unknown cell statistic %1").arg(t.text);
                    return false;
                }
            }
        } else if (SyntaxLexer::keywordMatches(s.name, "STATISTICS")) {
            for (qsizetype i = s.begin; i < s.end; ++i) {
                // Only the chi-square tests are computed. ALL turns them on, and NONE is accepted
                // without turning them off.
                if (c.at(i).isKeyword("CHISQ") || c.at(i).isKeyword("ALL"))
                    chisq = true;
                else if (!c.at(i).isPunct(",") && !c.at(i).isKeyword("NONE")) {
                    *error = c.where(i) + QStringLiteral("unknown statistic %1 (CHISQ is computed)")
                                              .arg(c.at(i).text);
                    return false;
                }
            }
        } else if (!isChartSubcommand(s.name) && !SyntaxLexer::keywordMatches(s.name, "MISSING") &&
                   !SyntaxLexer::keywordMatches(s.name, "FORMAT")) {
            return unknownSubcommand(s, error);
        }
    }
    if (tableSpecs.isEmpty()) {
        *error = QStringLiteral("CROSSTABS needs /TABLES");
        return false;
    }
    // With no cell statistics requested, counts are shown.
    if (cells.isEmpty())
        cells = {Count};
    // Sorting and removing duplicates gives enum order: CELLS=ROW COUNT ROW becomes Count, Row.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    const Dataset::CaseWeights weights = data.caseWeights();

    struct Triple
    {
        int row;
        int col;
        int layer;
    };
    // Every combination of row, column and layer variable becomes its own table: "a b BY c" gives
    // a*c and b*c. A layer of -1 means two dimensions.
    QList<Triple> triples;
    for (const QList<QList<int>> &dims : tableSpecs) {
        const QList<int> layers = dims.size() == 3 ? dims.at(2) : QList<int>{-1};
        for (const int r : dims.at(0))
            for (const int col : dims.at(1))
                for (const int l : layers)
                    triples.append({r, col, l});
    }
    for (const Triple &tr : triples) {
        const Variable &rv = data.variables.at(tr.row);
        const Variable &cv = data.variables.at(tr.col);
        const Variable *lv = tr.layer >= 0 ? &data.variables.at(tr.layer) : nullptr;
        // Listwise per table: a row counts only if it has positive weight and is valid on each
        // variable of this table.
        auto usable = [&](qsizetype r) {
            return weights(r) > 0 && !rv.isMissing(r) && !cv.isMissing(r) &&
                   (!lv || !lv->isMissing(r));
        };
        // Categories are gathered only from usable rows, so values that occur only in excluded
        // rows get no row or column.
        CategoryIndex ri(rv);
        CategoryIndex ci(cv);
        std::optional<CategoryIndex> li;
        if (lv)
            li.emplace(*lv);
        for (qsizetype r = 0; r < data.cases; ++r) {
            if (!usable(r))
                continue;
            ri.see(r);
            ci.see(r);
            if (li)
                li->see(r);
        }
        ri.finish();
        ci.finish();
        if (li)
            li->finish();
        const int nr = ri.size();
        const int nc = ci.size();
        const int nl = li ? li->size() : 1;
        // Counts are stored flat as [layer][row][column] at index (l*nr + i)*nc + j. With nr 2 and
        // nc 3, layer 1, row 0, column 2 is slot 8.
        std::vector<double> counts(size_t(nl) * size_t(nr) * size_t(nc), 0.0);
        for (qsizetype r = 0; r < data.cases; ++r) {
            if (!usable(r))
                continue;
            const int l = li ? li->index(r) : 0;
            counts[(size_t(l) * size_t(nr) + size_t(ri.index(r))) * size_t(nc) +
                   size_t(ci.index(r))] += weights(r);
        }

        OutputTable t;
        t.title = rv.title() + QStringLiteral(" * ") + cv.title() +
                  (lv ? QStringLiteral(" * ") + lv->title() : QString()) +
                  QStringLiteral(" Crosstabulation");
        t.corner = rv.title();
        // A column naming the statistic is added only when more than one cell statistic is shown.
        const int statColumns = cells.size() > 1 ? 1 : 0;
        t.rowHeaderColumns = (lv ? 1 : 0) + 1 + statColumns;
        // The column variable's title spans its categories, and an untitled group covers the Total
        // column. When there are no categories, the first group is removed.
        t.columnGroups = {{cv.title(), nc}, {QString(), 1}};
        for (int j = 0; j < nc; ++j)
            t.columns.append(ci.label(j));
        t.columns.append(QStringLiteral("Total"));
        if (nc == 0)
            t.columnGroups.removeFirst();

        // One chi-square table per crosstab. Its rows collect across all layers, prefixed by the
        // layer label when there is one.
        OutputTable chi;
        chi.title = QStringLiteral("Chi-Square Tests");
        chi.rowHeaderColumns = lv ? 2 : 1;
        chi.columns = {QStringLiteral("Value"), QStringLiteral("df"),
                       QStringLiteral("Asymp. Sig. (2-sided)")};
        // The expected-count tallies collect across all layers for the single footnote.
        int smallCells = 0;
        int consideredCells = 0;
        double minExpected = NaN;

        for (int l = 0; l < nl; ++l) {
            // Points at this layer's nr by nc block.
            const double *o = counts.data() + size_t(l) * size_t(nr) * size_t(nc);
            std::vector<double> rowTotal(size_t(nr), 0.0);
            std::vector<double> colTotal(size_t(nc), 0.0);
            CompensatedSum grand;
            for (int i = 0; i < nr; ++i) {
                for (int j = 0; j < nc; ++j) {
                    rowTotal[size_t(i)] += o[i * nc + j];
                    colTotal[size_t(j)] += o[i * nc + j];
                    grand.add(o[i * nc + j]);
                }
            }
            const double n = double(grand.value());
            const QString layerLabel = li ? li->label(l) : QString();
            auto cellValue = [&](int kind, double count, double row, double col) {
                switch (kind) {
                case Count:
                    return TableCell::number(count, 0);
                case Row:
                    return TableCell::number(row > 0 ? count / row * 100 : NaN, 1,
                                             QStringLiteral("%"));
                case Column:
                    return TableCell::number(col > 0 ? count / col * 100 : NaN, 1,
                                             QStringLiteral("%"));
                case Total:
                    return TableCell::number(n > 0 ? count / n * 100 : NaN, 1, QStringLiteral("%"));
                default:
                    return TableCell::number(n > 0 ? row * col / n : NaN, 1);
                }
            };
            auto statName = [&](int kind) -> QString {
                switch (kind) {
                case Count:
                    return QStringLiteral("Count");
                case Row:
                    return QStringLiteral("% within ") + rv.title();
                case Column:
                    return QStringLiteral("% within ") + cv.title();
                case Total:
                    return QStringLiteral("% of Total");
                default:
                    return QStringLiteral("Expected Count");
                }
            };
            // The extra pass with i == nr is the Total row. Likewise j == nc below is the Total
            // column, and the corner cell is the layer total n.
            for (int i = 0; i <= nr; ++i) {
                const bool totalRow = i == nr;
                const QString label = totalRow ? QStringLiteral("Total") : ri.label(i);
                const double rowSum = totalRow ? n : rowTotal[size_t(i)];
                for (const int kind : cells) {
                    QStringList headers;
                    if (lv)
                        headers.append(layerLabel);
                    headers.append(label);
                    if (statColumns)
                        headers.append(statName(kind));
                    QList<TableCell> row;
                    for (int j = 0; j <= nc; ++j) {
                        const bool totalCol = j == nc;
                        const double colSum = totalCol ? n : colTotal[size_t(j)];
                        const double count =
                            totalRow ? colSum : (totalCol ? rowSum : o[i * nc + j]);
                        // Expected count is rowSum * colSum / n: row 20, column 30, n 100 gives
                        // 6.0. For the margins this reproduces the margin itself.
                        if (kind == Expected) {
                            row.append(TableCell::number(n > 0 ? rowSum * colSum / n : NaN, 1));
                            continue;
                        }
                        row.append(cellValue(kind, count, rowSum, colSum));
                    }
                    t.addRow(headers, row);
                }
            }

            // Without /STATISTICS=CHISQ, the loop moves to the next layer after the table rows.
            if (!chisq)
                continue;
            CompensatedSum pearson;
            CompensatedSum ratio;
            int rows = 0;
            int cols = 0;
            // The degrees of freedom count only the rows and columns with weight: a 3 by 4 table
            // with one empty column gives (3-1)*(3-1) = 4.
            for (int i = 0; i < nr; ++i)
                rows += rowTotal[size_t(i)] > 0;
            for (int j = 0; j < nc; ++j)
                cols += colTotal[size_t(j)] > 0;
            for (int i = 0; i < nr; ++i) {
                for (int j = 0; j < nc; ++j) {
                    // Cells in an empty row or column are skipped, so the expected count below is
                    // never zero.
                    if (!(rowTotal[size_t(i)] > 0) || !(colTotal[size_t(j)] > 0))
                        continue;
                    const long double e =
                        static_cast<long double>(rowTotal[size_t(i)]) * colTotal[size_t(j)] / n;
                    const long double obs = o[i * nc + j];
                    // The Pearson sum (O-E)^2/E. The likelihood-ratio sum takes O*ln(O/E) only
                    // where O > 0, so empty cells add nothing to it.
                    pearson.add((obs - e) * (obs - e) / e);
                    if (obs > 0)
                        ratio.add(obs * std::log(obs / e));
                    ++consideredCells;
                    if (e < 5)
                        ++smallCells;
                    if (std::isnan(minExpected) || double(e) < minExpected)
                        minExpected = double(e);
                }
            }
            // A zero df sets both statistics to NaN, so their values and p-values come out empty.
            const double df = double(std::max(0, (rows - 1) * (cols - 1)));
            const double x2 = df > 0 ? double(pearson.value()) : NaN;
            const double g2 = df > 0 ? double(2 * ratio.value()) : NaN;
            auto chiRow = [&](const QString &name, const QList<TableCell> &cellsOfRow) {
                QStringList h;
                if (lv)
                    h.append(layerLabel);
                h.append(name);
                chi.addRow(h, cellsOfRow);
            };
            chiRow(QStringLiteral("Pearson Chi-Square"),
                   {TableCell::number(x2, 3), TableCell::number(df, 0),
                    TableCell::number(pearsonP(x2, df), 3)});
            chiRow(QStringLiteral("Likelihood Ratio"),
                   {TableCell::number(g2, 3), TableCell::number(df, 0),
                    TableCell::number(pearsonP(g2, df), 3)});
            chiRow(QStringLiteral("N of Valid Cases"),
                   {TableCell::number(n, 0), TableCell(), TableCell()});
        }
        addNotes(&t, data);
        out->addTable(t);
        if (chisq) {
            // The footnote reports the share of considered cells with an expected count below 5
            // across all layers, for example 2 of 8 gives 25.0%, along with the smallest expected
            // count.
            if (consideredCells > 0)
                chi.footnotes.append(
                    QStringLiteral("%1 cells (%2%) have expected count less than 5. The minimum "
                                   "expected count is %3.")
                        .arg(smallCells)
                        .arg(QString::number(100.0 * smallCells / consideredCells, 'f', 1))
                        .arg(QString::number(minExpected, 'f', 2)));
            addNotes(&chi, data);
            out->addTable(chi);
        }
    }
    return true;
}

bool Procedures::means(const CommandTokens &c, qsizetype from, const Dataset &data,
                       OutputDocument *out, QString *error)
{
    // The enumerator order must match the labels array below, which is indexed by these values.
    enum Cell
    {
        CMean,
        CCount,
        CStdDev,
        CSum,
        CMin,
        CMax,
        CVariance,
        CSeMean
    };
    QList<int> deps;
    QList<int> indeps;
    // Columns appear in the order given, and duplicates are kept, so a statistic listed twice
    // gives two columns.
    QList<int> cellKinds = {CMean, CCount, CStdDev};
    for (const CommandTokens::Subcommand &s : c.subcommands(from)) {
        // Each TABLES subcommand replaces the variable lists, so only the last one is used.
        if (s.name.isEmpty() || SyntaxLexer::keywordMatches(s.name, "TABLES")) {
            qsizetype i = s.begin;
            deps.clear();
            indeps.clear();
            if (!c.variables(&i, s.end, data, &deps, error))
                return false;
            if (i < s.end && c.at(i).isKeyword("BY")) {
                ++i;
                if (!c.variables(&i, s.end, data, &indeps, error))
                    return false;
            }
            if (i < s.end) {
                *error = c.where(i) + QStringLiteral("MEANS takes one BY: dep BY indep");
                return false;
            }
        } else if (SyntaxLexer::keywordMatches(s.name, "CELLS")) {
            cellKinds.clear();
            for (qsizetype i = s.begin; i < s.end; ++i) {
                const SyntaxToken &t = c.at(i);
                static const std::pair<const char *, int> names[] = {
                    {"MEAN", CMean},         {"COUNT", CCount},  {"STDDEV", CStdDev},
                    {"SUM", CSum},           {"MINIMUM", CMin},  {"MAXIMUM", CMax},
                    {"VARIANCE", CVariance}, {"SEMEAN", CSeMean}};
                // A comma counts as recognised. DEFAULT appends Mean, N and Std. Deviation after
                // what has been read.
                bool found = t.isPunct(",");
                for (const auto &[name, kind] : names) {
                    if (t.isKeyword(name)) {
                        cellKinds.append(kind);
                        found = true;
                    }
                }
                if (t.isKeyword("DEFAULT")) {
                    cellKinds.append({CMean, CCount, CStdDev});
                    found = true;
                }
                if (!found) {
                    *error = c.where(i) + QStringLiteral("unknown cell statistic %1").arg(t.text);
                    return false;
                }
            }
        } else if (!SyntaxLexer::keywordMatches(s.name, "MISSING")) {
            return unknownSubcommand(s, error);
        }
    }
    if (deps.isEmpty()) {
        *error = QStringLiteral("MEANS needs /TABLES=dep BY indep");
        return false;
    }
    // Only the dependent variables must be numeric. The grouping variable may be a string.
    if (!requireNumeric(data, deps, "MEANS", error))
        return false;
    const Dataset::CaseWeights weights = data.caseWeights();
    // Without BY, a single -1 entry makes one table whose only row is Total.
    if (indeps.isEmpty())
        indeps.append(-1);
    for (const int dep : deps) {
        for (const int indep : indeps) {
            const Variable &y = data.variables.at(dep);
            const Variable *g = indep >= 0 ? &data.variables.at(indep) : nullptr;
            // Listwise per table: the row must be valid on both the dependent and the grouping
            // variable.
            auto usable = [&](qsizetype r) {
                return weights(r) > 0 && !y.isMissing(r) && (!g || !g->isMissing(r));
            };
            std::optional<CategoryIndex> gi;
            if (g) {
                gi.emplace(*g);
                for (qsizetype r = 0; r < data.cases; ++r) {
                    if (usable(r))
                        gi->see(r);
                }
                gi->finish();
            }
            const int groups = gi ? gi->size() : 0;
            OutputTable t;
            t.title = QStringLiteral("Report");
            t.corner = g ? g->title() : QString();
            QStringList names;
            for (const int k : cellKinds) {
                static const char *const labels[] = {
                    "Mean",    "N",       "Std. Deviation", "Sum",
                    "Minimum", "Maximum", "Variance",       "Std. Error of Mean"};
                names.append(QLatin1String(labels[k]));
            }
            t.columns = names;
            t.columnGroups = {{y.title(), int(names.size())}};
            // The extra pass with group == groups is the Total row over all usable rows. Each pass
            // scans every case again.
            for (int group = 0; group <= groups; ++group) {
                const bool total = group == groups;
                const Moments m = Moments::compute([&](auto f) {
                    for (qsizetype r = 0; r < data.cases; ++r) {
                        // When there is no grouping variable, groups is 0, so total is always true
                        // and the empty optional is never dereferenced.
                        if (usable(r) && (total || gi->index(r) == group))
                            f(y.numbers[size_t(r)], weights(r));
                    }
                });
                QList<TableCell> row;
                // Precision follows statDecimals: the format's decimals for sum and extremes, two
                // more (capped at 16) for mean, spread and standard error.
                const int d = y.format.decimals;
                for (const int k : cellKinds) {
                    switch (k) {
                    case CMean:
                        row.append(TableCell::number(m.mean, std::min(d + 2, 16)));
                        break;
                    case CCount:
                        row.append(TableCell::number(m.weight, 0));
                        break;
                    case CStdDev:
                        row.append(TableCell::number(m.stddev(), std::min(d + 2, 16)));
                        break;
                    case CSum:
                        row.append(TableCell::number(m.weight > 0 ? m.sum : NaN, d));
                        break;
                    case CMin:
                        row.append(TableCell::number(m.minimum, d));
                        break;
                    case CMax:
                        row.append(TableCell::number(m.maximum, d));
                        break;
                    case CVariance:
                        row.append(TableCell::number(m.variance, std::min(d + 2, 16)));
                        break;
                    default:
                        row.append(TableCell::number(m.semean(), std::min(d + 2, 16)));
                    }
                }
                t.addRow({total ? QStringLiteral("Total") : gi->label(group)}, row);
            }
            addNotes(&t, data);
            out->addTable(t);
        }
    }
    return true;
}

bool Procedures::correlations(const CommandTokens &c, qsizetype from, const Dataset &data,
                              OutputDocument *out, QString *error)
{
    QList<int> rowsVars;
    QList<int> colVars;
    for (const CommandTokens::Subcommand &s : c.subcommands(from)) {
        // Each VARIABLES subcommand replaces both lists. An optional WITH splits row variables
        // from column variables.
        if (s.name.isEmpty() || SyntaxLexer::keywordMatches(s.name, "VARIABLES")) {
            qsizetype i = s.begin;
            rowsVars.clear();
            colVars.clear();
            if (!c.variables(&i, s.end, data, &rowsVars, error))
                return false;
            if (i < s.end && c.at(i).isKeyword("WITH")) {
                ++i;
                if (!c.variables(&i, s.end, data, &colVars, error))
                    return false;
            }
            if (i < s.end) {
                *error = c.where(i) + QStringLiteral("unexpected \"%1\"").arg(c.at(i).text);
                return false;
            }
        } else if (!SyntaxLexer::keywordMatches(s.name, "MISSING") &&
                   !SyntaxLexer::keywordMatches(s.name, "PRINT")) {
            return unknownSubcommand(s, error);
        }
    }
    if (rowsVars.isEmpty()) {
        *error = QStringLiteral("CORRELATIONS needs /VARIABLES");
        return false;
    }
    // Without WITH, the table is the square matrix of the listed variables against themselves.
    if (colVars.isEmpty())
        colVars = rowsVars;
    if (!requireNumeric(data, rowsVars, "CORRELATIONS", error) ||
        !requireNumeric(data, colVars, "CORRELATIONS", error))
        return false;
    const Dataset::CaseWeights weights = data.caseWeights();
    OutputTable t;
    t.title = QStringLiteral("Correlations");
    t.rowHeaderColumns = 2;
    for (const int v : colVars)
        t.columns.append(data.variables.at(v).title());
    for (const int a : rowsVars) {
        QList<TableCell> rCells;
        QList<TableCell> pCells;
        QList<TableCell> nCells;
        for (const int b : colVars) {
            const Variable &x = data.variables.at(a);
            const Variable &y = data.variables.at(b);
            // Pairwise: the cases valid on both, two passes about the means.
            CompensatedSum w;
            CompensatedSum sx;
            CompensatedSum sy;
            for (qsizetype r = 0; r < data.cases; ++r) {
                const double cw = weights(r);
                if (cw > 0 && !x.isMissing(r) && !y.isMissing(r)) {
                    w.add(cw);
                    sx.add(static_cast<long double>(cw) * x.numbers[size_t(r)]);
                    sy.add(static_cast<long double>(cw) * y.numbers[size_t(r)]);
                }
            }
            const long double n = w.value();
            const long double mx = n > 0 ? sx.value() / n : 0;
            const long double my = n > 0 ? sy.value() / n : 0;
            CompensatedSum sxx;
            CompensatedSum syy;
            CompensatedSum sxy;
            CompensatedSum dx;
            CompensatedSum dy;
            for (qsizetype r = 0; r < data.cases; ++r) {
                const double cw = weights(r);
                if (cw > 0 && !x.isMissing(r) && !y.isMissing(r)) {
                    const long double ex = x.numbers[size_t(r)] - mx;
                    const long double ey = y.numbers[size_t(r)] - my;
                    dx.add(cw * ex);
                    dy.add(cw * ey);
                    sxx.add(cw * ex * ex);
                    syy.add(cw * ey * ey);
                    sxy.add(cw * ex * ey);
                }
            }
            double rValue = NaN;
            double p = NaN;
            if (n > 0) {
                // Subtracting dx*dx/n corrects for rounding error in the means, since dx would be
                // exactly 0 with exact means. These are sums of squares. The 1/n factors cancel in
                // r.
                const long double cxx = sxx.value() - dx.value() * dx.value() / n;
                const long double cyy = syy.value() - dy.value() * dy.value() / n;
                const long double cxy = sxy.value() - dx.value() * dy.value() / n;
                // If either variable has no spread among the paired cases, r stays NaN.
                if (cxx > 0 && cyy > 0)
                    rValue = double(cxy / std::sqrt(cxx * cyy));
                // Clamping keeps rounding from pushing |r| past 1, which would make 1 - r*r
                // negative below.
                if (rValue > 1)
                    rValue = 1;
                if (rValue < -1)
                    rValue = -1;
            }
            // The diagonal is reported as exactly 1 whenever r is defined. Its significance cell
            // is blank.
            if (a == b && n > 0 && !std::isnan(rValue))
                rValue = 1;
            // The degrees of freedom come from the total weight of the pairs, not a count of rows.
            const double df = double(n) - 2;
            if (a != b && df > 0 && !std::isnan(rValue)) {
                if (std::fabs(rValue) == 1) {
                    p = 0;
                } else {
                    // t = r*sqrt(df/(1 - r*r)) with a two-sided p: r 0.5 with df 12 gives t =
                    // 0.5*4 = 2.0. |r| = 1 is set to p = 0 before this to avoid dividing by zero.
                    const double tStat = rValue * std::sqrt(df / (1 - rValue * rValue));
                    p = 2 * gsl_cdf_tdist_Q(std::fabs(tStat), df);
                }
            }
            rCells.append(TableCell::number(rValue, 3));
            pCells.append(a == b ? TableCell() : TableCell::number(p, 3));
            nCells.append(TableCell::number(double(n), 0));
        }
        const QString title = data.variables.at(a).title();
        t.addRow({title, QStringLiteral("Pearson Correlation")}, rCells);
        t.addRow({title, QStringLiteral("Sig. (2-tailed)")}, pCells);
        t.addRow({title, QStringLiteral("N")}, nCells);
    }
    addNotes(&t, data);
    out->addTable(t);
    return true;
}

bool Procedures::list(const CommandTokens &c, qsizetype from, const Dataset &data,
                      OutputDocument *out, QString *error)
{
    QList<int> vars;
    // Case numbers here are 1-based. LAST defaults to the largest qsizetype, so the listing runs
    // to the end of the data.
    qsizetype first = 1;
    qsizetype last = std::numeric_limits<qsizetype>::max();
    qsizetype step = 1;
    for (const CommandTokens::Subcommand &s : c.subcommands(from)) {
        if (s.name.isEmpty() || SyntaxLexer::keywordMatches(s.name, "VARIABLES")) {
            if (!readVariables(c, s, data, &vars, error))
                return false;
        } else if (SyntaxLexer::keywordMatches(s.name, "CASES")) {
            for (qsizetype i = s.begin; i < s.end; ++i) {
                const SyntaxToken &t = c.at(i);
                const SyntaxToken &v = c.at(i + 1);
                // Each of FROM, TO and BY needs a following whole number from 1 up to below 1e15,
                // and the extra increment consumes that number.
                const bool number = i + 1 < s.end && v.type == SyntaxToken::Number &&
                                    v.number >= 1 && v.number == std::floor(v.number) &&
                                    v.number < 1e15;
                if (t.isKeyword("FROM") && number)
                    first = qsizetype(v.number);
                else if (t.isKeyword("TO") && number)
                    last = qsizetype(v.number);
                else if (t.isKeyword("BY") && number)
                    step = qsizetype(v.number);
                else {
                    *error = c.where(i) + QStringLiteral("/CASES=FROM n TO m BY k expected");
                    return false;
                }
                ++i;
            }
        } else if (!SyntaxLexer::keywordMatches(s.name, "FORMAT")) {
            return unknownSubcommand(s, error);
        }
    }
    // With no VARIABLES, every variable in the dataset is listed.
    if (vars.isEmpty()) {
        for (int v = 0; v < data.variables.size(); ++v)
            vars.append(v);
    }
    OutputTable t;
    t.title = QStringLiteral("Listing");
    t.corner = QStringLiteral("Case");
    for (const int v : vars)
        t.columns.append(data.variables.at(v).name);
    const Dataset::CaseWeights weights = data.caseWeights();
    const Variable *filter = weights.filter;
    // r is 0-based, so r < last includes case number last. FROM 2 TO 7 BY 2 lists cases 2, 4 and
    // 6.
    for (qsizetype r = first - 1; r < data.cases && r < last; r += step) {
        // Only the filter variable excludes rows: a filter value of zero or missing. Case weights
        // are not otherwise applied, so zero-weight cases are still listed.
        if (filter && (filter->numbers[size_t(r)] == 0 || filter->isMissing(r)))
            continue;
        QList<TableCell> row;
        for (const int v : vars) {
            const Variable &var = data.variables.at(v);
            row.append(var.isString()
                           ? TableCell::textCell(var.strings.at(r))
                           : TableCell::number(var.numbers[size_t(r)], var.format.decimals));
        }
        // The row header is the 1-based case number.
        t.addRow({QString::number(r + 1)}, row);
    }
    out->addTable(t);
    return true;
}

namespace {

// One variable named in a GRAPH subcommand, read from *i.
bool readOneVariable(const CommandTokens &c, qsizetype *i, qsizetype end, const Dataset &data,
                     int *var, QString *error)
{
    // Exactly one variable is required. The error points at the token where the list began.
    QList<int> vars;
    const qsizetype at = *i;
    if (!c.variables(i, end, data, &vars, error))
        return false;
    if (vars.size() != 1) {
        *error = c.where(at) + QStringLiteral("one variable expected");
        return false;
    }
    *var = vars.first();
    return true;
}

// Advances *i past the keyword only when it matches. Otherwise *i is unchanged and *error is set.
bool expectKeyword(const CommandTokens &c, qsizetype *i, const char *keyword, QString *error)
{
    if (!c.at(*i).isKeyword(keyword)) {
        *error = c.where(*i) + QStringLiteral("%1 expected").arg(QLatin1String(keyword));
        return false;
    }
    ++*i;
    return true;
}

// The category of a case for a variable: its index among the drawn categories, or -1 when
// the value is missing or beyond them.
int categoryIndex(const Variable &v, qsizetype row, const QList<Category> &cats)
{
    // String values are matched by text against the first MaxCategories categories. A missing
    // string value is not among the valid ones, so it gets -1.
    if (v.isString()) {
        const QString text = v.strings.at(row);
        for (int k = 0; k < cats.size() && k < OutputChart::MaxCategories; ++k) {
            if (cats.at(k).text == text)
                return k;
        }
        return -1;
    }
    if (v.isMissing(row))
        return -1;
    const double x = v.numbers[size_t(row)];
    // Numeric categories are sorted ascending, so a binary search finds the value. Only an exact
    // match within the first MaxCategories counts.
    const auto it =
        std::lower_bound(cats.begin(), cats.end(), x,
                         [](const Category &c, double value) { return c.value < value; });
    if (it == cats.end() || it->value != x || it - cats.begin() >= OutputChart::MaxCategories)
        return -1;
    return int(it - cats.begin());
}

QStringList labels(const QList<Category> &cats)
{
    // The same first MaxCategories that categoryIndex can return, so series and category positions
    // line up.
    QStringList out;
    for (qsizetype k = 0; k < cats.size() && k < OutputChart::MaxCategories; ++k)
        out.append(cats.at(k).label);
    return out;
}

} // namespace

bool Procedures::graph(const CommandTokens &c, qsizetype from, const Dataset &data,
                       OutputDocument *out, QString *error)
{
    // TITLE may come before or after the chart subcommand. Its tokens are joined with single
    // spaces.
    QString title;
    std::optional<OutputChart> chart;
    const Dataset::CaseWeights weights = data.caseWeights();
    for (const CommandTokens::Subcommand &s : c.subcommands(from)) {
        if (SyntaxLexer::keywordMatches(s.name, "TITLE")) {
            QStringList parts;
            for (qsizetype i = s.begin; i < s.end; ++i)
                parts.append(c.at(i).text);
            title = parts.join(QLatin1Char(' '));
            continue;
        }
        const bool bar = SyntaxLexer::keywordMatches(s.name, "BAR");
        const bool pie = SyntaxLexer::keywordMatches(s.name, "PIE");
        const bool hist = SyntaxLexer::keywordMatches(s.name, "HISTOGRAM");
        const bool scatter = SyntaxLexer::keywordMatches(s.name, "SCATTERPLOT");
        const bool line = SyntaxLexer::keywordMatches(s.name, "LINE");
        // MISSING, SUBTITLE and FOOTNOTE are accepted with no effect. Any other subcommand is an
        // error.
        if (!bar && !pie && !hist && !scatter && !line) {
            if (SyntaxLexer::keywordMatches(s.name, "MISSING") ||
                SyntaxLexer::keywordMatches(s.name, "SUBTITLE") ||
                SyntaxLexer::keywordMatches(s.name, "FOOTNOTE"))
                continue;
            return unknownSubcommand(s, error);
        }
        // Only one chart subcommand is allowed per GRAPH. A second one is an error.
        if (chart) {
            *error = QStringLiteral("at character %1: GRAPH draws one chart").arg(s.pos + 1);
            return false;
        }
        qsizetype i = s.begin;
        QString option;
        // An optional "(OPTION)" follows the subcommand name, then an optional "=".
        if (c.at(i).isPunct("(")) {
            option = c.at(i + 1).text.toUpper();
            i += 2;
            if (!c.at(i).isPunct(")")) {
                *error = c.where(i) + QStringLiteral("\")\" expected");
                return false;
            }
            ++i;
        }
        if (c.at(i).isPunct("="))
            ++i;
        const bool grouped = bar && SyntaxLexer::keywordMatches(option, "GROUPED");
        // Allowed options are BAR with SIMPLE or GROUPED, LINE with SIMPLE, SCATTERPLOT with BIVAR
        // and HISTOGRAM with NORMAL. PIE takes none. Only GROUPED is matched through
        // keywordMatches; the others must match the upper-cased text exactly.
        if (!option.isEmpty() && !(bar && (grouped || option == u"SIMPLE")) &&
            !(line && option == u"SIMPLE") && !(scatter && option == u"BIVAR") &&
            !(hist && option == u"NORMAL")) {
            *error = QStringLiteral("at character %1: /%2(%3) is not drawn")
                         .arg(s.pos + 1)
                         .arg(s.name, option);
            return false;
        }
        if (bar || pie) {
            int a = -1;
            int b = -1;
            // Expected syntax: COUNT BY a, or COUNT BY a BY b when the option is GROUPED.
            if (!expectKeyword(c, &i, "COUNT", error) || !expectKeyword(c, &i, "BY", error) ||
                !readOneVariable(c, &i, s.end, data, &a, error))
                return false;
            if (grouped && (!expectKeyword(c, &i, "BY", error) ||
                            !readOneVariable(c, &i, s.end, data, &b, error)))
                return false;
            const Variable &va = data.variables.at(a);
            const Distribution da = distribution(va, weights, data.cases);
            if (!grouped) {
                // A simple bar or pie chart shows the weighted count of each valid category of a.
                OutputChart ch = categoryChart(pie ? OutputChart::Pie : OutputChart::Bar, QString(),
                                               da.valid, da.validWeight, false);
                ch.xTitle = va.title();
                ch.yTitle = QStringLiteral("Count");
                chart = ch;
            } else {
                const Variable &vb = data.variables.at(b);
                const Distribution db = distribution(vb, weights, data.cases);
                OutputChart ch;
                ch.kind = OutputChart::Bar;
                ch.xTitle = va.title();
                ch.yTitle = QStringLiteral("Count");
                // Categories of a run along the axis, with one series per category of b, each
                // starting at zero for every category of a.
                ch.categories = labels(da.valid);
                for (const QString &name : labels(db.valid))
                    ch.series.append({name, QList<double>(ch.categories.size(), 0.0)});
                // Categories of a beyond the drawing limit are counted as omitted.
                ch.omitted = std::max<qsizetype>(0, da.valid.size() - ch.categories.size());
                for (qsizetype r = 0; r < data.cases; ++r) {
                    const double w = weights(r);
                    // Each row adds its weight to the (a, b) slot. Rows with a non-positive or
                    // non-finite weight, or with either value missing or outside the drawn
                    // categories, are skipped.
                    if (!(w > 0) || !std::isfinite(w))
                        continue;
                    const int ka = categoryIndex(va, r, da.valid);
                    const int kb = categoryIndex(vb, r, db.valid);
                    if (ka >= 0 && kb >= 0)
                        ch.series[kb].values[ka] += w;
                }
                chart = ch;
            }
        } else if (hist) {
            int v = -1;
            if (!readOneVariable(c, &i, s.end, data, &v, error) ||
                !requireNumeric(data, {v}, "GRAPH /HISTOGRAM", error))
                return false;
            const Variable &var = data.variables.at(v);
            QList<std::pair<double, double>> values;
            // The histogram takes raw rows with positive weight and a valid value. Non-finite
            // pairs are counted as omitted inside histogram().
            for (qsizetype r = 0; r < data.cases; ++r) {
                const double w = weights(r);
                if (w > 0 && !var.isMissing(r))
                    values.append({var.numbers[size_t(r)], w});
            }
            OutputChart h = histogram(QString(), values, option == u"NORMAL");
            h.xTitle = var.title();
            chart = h;
        } else if (scatter) {
            int x = -1;
            int y = -1;
            if (!readOneVariable(c, &i, s.end, data, &x, error) ||
                !expectKeyword(c, &i, "WITH", error) ||
                !readOneVariable(c, &i, s.end, data, &y, error) ||
                !requireNumeric(data, {x, y}, "GRAPH /SCATTERPLOT", error))
                return false;
            const Variable &vx = data.variables.at(x);
            const Variable &vy = data.variables.at(y);
            OutputChart ch;
            ch.kind = OutputChart::Scatter;
            ch.xTitle = vx.title();
            ch.yTitle = vy.title();
            // Weights only decide which rows are plotted: each plotted row gives one unweighted
            // point. Points beyond MaxPoints and non-finite ones are counted as omitted.
            for (qsizetype r = 0; r < data.cases; ++r) {
                if (!(weights(r) > 0) || vx.isMissing(r) || vy.isMissing(r))
                    continue;
                const double px = vx.numbers[size_t(r)];
                const double py = vy.numbers[size_t(r)];
                if (!std::isfinite(px) || !std::isfinite(py) ||
                    ch.xs.size() >= OutputChart::MaxPoints) {
                    ++ch.omitted;
                    continue;
                }
                ch.xs.append(px);
                ch.ys.append(py);
            }
            chart = ch;
        } else {
            int y = -1;
            int x = -1;
            // Expected syntax: COUNT BY x, or MEAN(y) BY x with a numeric y.
            const bool count = c.at(i).isKeyword("COUNT");
            if (count) {
                ++i;
            } else {
                if (!expectKeyword(c, &i, "MEAN", error))
                    return false;
                if (!c.at(i).isPunct("(")) {
                    *error = c.where(i) + QStringLiteral("\"(\" expected");
                    return false;
                }
                ++i;
                if (!readOneVariable(c, &i, s.end, data, &y, error) ||
                    !requireNumeric(data, {y}, "GRAPH /LINE", error))
                    return false;
                if (!c.at(i).isPunct(")")) {
                    *error = c.where(i) + QStringLiteral("\")\" expected");
                    return false;
                }
                ++i;
            }
            if (!expectKeyword(c, &i, "BY", error) ||
                !readOneVariable(c, &i, s.end, data, &x, error))
                return false;
            const Variable &vx = data.variables.at(x);
            const Distribution dx = distribution(vx, weights, data.cases);
            const qsizetype n = std::min<qsizetype>(dx.valid.size(), OutputChart::MaxCategories);
            QList<CompensatedSum> sums(n);
            QList<CompensatedSum> counts(n);
            // For each row in one of the first MaxCategories valid categories of x, the weight and
            // the weighted y are summed per category. Rows with y missing are skipped in MEAN
            // mode.
            for (qsizetype r = 0; r < data.cases; ++r) {
                const double w = weights(r);
                const int k = categoryIndex(vx, r, dx.valid);
                if (!(w > 0) || k < 0 || (y >= 0 && data.variables.at(y).isMissing(r)))
                    continue;
                counts[k].add(w);
                if (y >= 0)
                    sums[k].add(w * data.variables.at(y).numbers[size_t(r)]);
            }
            OutputChart ch;
            ch.kind = OutputChart::Line;
            ch.xTitle = vx.title();
            ch.yTitle = count ? QStringLiteral("Count")
                              : QStringLiteral("Mean of %1").arg(data.variables.at(y).title());
            OutputChart::Series series{ch.yTitle, {}};
            // Categories beyond the drawing limit are omitted first.
            ch.omitted = dx.valid.size() - n;
            for (qsizetype k = 0; k < n; ++k) {
                // The mean is sums/counts. A category whose rows all have y missing gives 0/0,
                // which is not finite, so that category is omitted.
                const double v = count ? double(counts[k].value())
                                       : double(sums[k].value()) / double(counts[k].value());
                if (!std::isfinite(v)) {
                    ++ch.omitted;
                    continue;
                }
                ch.categories.append(dx.valid.at(k).label);
                series.values.append(v);
            }
            ch.series.append(series);
            chart = ch;
        }
        // The chart subcommand must end after its variables. Leftover tokens are an error.
        if (i < s.end) {
            *error = c.where(i) + QStringLiteral("unexpected \"%1\"").arg(c.at(i).text);
            return false;
        }
    }
    if (!chart) {
        *error =
            QStringLiteral("GRAPH needs a chart: /BAR, /PIE, /HISTOGRAM, /SCATTERPLOT or /LINE");
        return false;
    }
    // Without a TITLE, the title is built from the axis titles: "Count of X" for bar and pie
    // charts, "Mean of Y by X" for line charts, "Y by X" for scatterplots, and the variable's own
    // title for histograms.
    QString fallback = chart->yTitle + QStringLiteral(" of ") + chart->xTitle;
    if (chart->kind == OutputChart::Scatter || chart->kind == OutputChart::Line)
        fallback = chart->yTitle + QStringLiteral(" by ") + chart->xTitle;
    else if (chart->kind == OutputChart::Histogram)
        fallback = chart->xTitle;
    chart->title = chartTitle(title, fallback);
    out->addChart(*chart);
    return true;
}
