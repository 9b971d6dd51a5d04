#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>
#include <vector>

// The system-missing value of a numeric variable: a quiet NaN, so that it never compares equal.
inline constexpr double SysMis = std::numeric_limits<double>::quiet_NaN();
inline bool isSysMis(double v)
{
    return std::isnan(v);
}

// A display format: F (fixed), COMMA, DOLLAR, PCT, E (scientific), N (zero-padded) or A (text).
struct DisplayFormat
{
    QString type = QStringLiteral("F");
    int width = 8;
    int decimals = 2;

    bool isString() const { return type.size() == 1 && type.front() == u'A'; }
    QString name() const; // "F8.2", "A10"
    static bool parse(const QString &text, DisplayFormat *format);
    QString render(double value) const; // "." for system-missing
    bool operator==(const DisplayFormat &) const = default;
};

// User-missing values of a variable: up to three values, or a range and one value.
struct MissingValues
{
    QList<double> values;
    bool hasRange = false;
    double low = 0;
    double high = 0;
    QStringList strings;

    bool isEmpty() const { return values.isEmpty() && !hasRange && strings.isEmpty(); }
    bool contains(double v) const
    {
        if (values.contains(v))
            return true;
        return hasRange && v >= low && v <= high;
    }
    bool contains(const QString &s) const { return strings.contains(s); }
    bool operator==(const MissingValues &) const = default;
};

// A string column keeps each distinct text once and a code per case: two bytes a case while
// a column has fewer than 65,536 distinct texts, four bytes after, so that the categorical
// columns of large files cost little.
class StringColumn
{
public:
    qsizetype size() const { return qsizetype(m_wide ? m_codes.size() : m_small.size()); }
    const QString &at(qsizetype row) const { return m_pool.at(code(row)); }
    quint32 code(qsizetype row) const
    {
        return m_wide ? m_codes[size_t(row)] : m_small[size_t(row)];
    }
    const QString &text(quint32 code) const { return m_pool.at(code); }
    qsizetype distinctCount() const { return m_pool.size(); }
    void append(const QString &s) { appendCode(intern(s)); }
    void appendCode(quint32 code)
    {
        if (m_wide)
            m_codes.push_back(code);
        else
            m_small.push_back(quint16(code));
    }
    void set(qsizetype row, const QString &s)
    {
        const quint32 c = intern(s);
        if (m_wide)
            m_codes[size_t(row)] = c;
        else
            m_small[size_t(row)] = quint16(c);
    }
    void resize(qsizetype n)
    {
        const quint32 empty = intern(QString());
        if (m_wide)
            m_codes.resize(size_t(n), empty);
        else
            m_small.resize(size_t(n), quint16(empty));
    }
    void reserve(qsizetype n)
    {
        if (m_wide)
            m_codes.reserve(size_t(n));
        else
            m_small.reserve(size_t(n));
    }
    void keepRows(const std::vector<qsizetype> &rows);
    // The code of a text, added to the pool when new.
    quint32 intern(const QString &s);

private:
    std::vector<quint16> m_small;
    std::vector<quint32> m_codes;
    bool m_wide = false;
    QStringList m_pool;
    QHash<QString, quint32> m_index;
};

// One variable of the working data set with its dictionary entry and its values.
struct Variable
{
    QString name;
    DisplayFormat format;
    QString label;
    QMap<double, QString> numberLabels;
    QMap<QString, QString> textLabels;
    MissingValues missing;
    std::vector<double> numbers; // numeric variables
    StringColumn strings;        // string variables

    bool isString() const { return format.isString(); }
    bool isMissing(qsizetype row) const
    {
        if (isString())
            return missing.contains(strings.at(row));
        const double v = numbers[size_t(row)];
        return isSysMis(v) || missing.contains(v);
    }
    // The variable label, or the name when there is none.
    QString title() const { return label.isEmpty() ? name : label; }
    QString valueText(double v) const;         // value label or formatted value
    QString valueText(const QString &s) const; // value label or the text
};

// The working data set: variables column by column, the cases' count, and the weight and
// filter variables that every procedure honours.
class Dataset
{
public:
    QList<Variable> variables;
    qsizetype cases = 0;
    QString weightName;
    QString filterName;

    int indexOf(const QString &name) const; // case ignored; -1 when absent
    Variable *find(const QString &name);
    const Variable *find(const QString &name) const;
    // Adds an empty variable with every case missing; false when the name is taken or invalid.
    bool addVariable(const QString &name, const DisplayFormat &format, QString *error);
    void rebuildIndex();

    // The weight of every case for a procedure: the frequency weight (1 without WEIGHT; 0 for
    // a missing or negative weight), and 0 for a case the filter leaves out.
    struct CaseWeights
    {
        const Variable *weight = nullptr;
        const Variable *filter = nullptr;
        double operator()(qsizetype row) const
        {
            if (filter) {
                const double f = filter->numbers[size_t(row)];
                if (f == 0 || filter->isMissing(row))
                    return 0;
            }
            if (!weight)
                return 1;
            const double w = weight->numbers[size_t(row)];
            return weight->isMissing(row) || !(w > 0) ? 0 : w;
        }
    };
    CaseWeights caseWeights() const;
    // Keeps the listed cases in this order (SELECT IF, SORT CASES).
    void keepRows(const std::vector<qsizetype> &rows);

    static bool isValidName(const QString &name);

private:
    QHash<QString, int> m_index;
};
