/*
 * Implements display formats, the code pool of string columns, value labels, name checks and the
 * data set's name index. The index maps each name in upper case to its position; addVariable keeps
 * it in step, and rebuildIndex restores it after the variables list is changed directly. keepRows
 * selects and reorders cases in every column, numeric and string alike.
 */
#include "Dataset.h"

#include <QLocale>
#include <QRegularExpression>

QString DisplayFormat::name() const
{
    // For example, A10 for text, or F8.2 for fixed with width 8 and 2 decimals.
    if (isString())
        return QStringLiteral("A%1").arg(width);
    return QStringLiteral("%1%2.%3").arg(type).arg(width).arg(decimals);
}

bool DisplayFormat::parse(const QString &text, DisplayFormat *format)
{
    // Leading and trailing blanks are dropped and letter case is ignored, so " comma10.1" gives
    // COMMA, 10, 1. Width must be 1 to 32767 and decimals at most 16, and A10.2 is rejected. On
    // failure *format is unchanged.
    static const QRegularExpression re(
        QStringLiteral("^(F|COMMA|DOLLAR|PCT|E|N|A)(\\d{1,5})(?:\\.(\\d{1,2}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    DisplayFormat f;
    f.type = m.captured(1).toUpper();
    f.width = m.captured(2).toInt();
    f.decimals = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (f.width < 1 || f.width > 32767 || f.decimals > 16 || (f.isString() && f.decimals != 0))
        return false;
    *format = f;
    return true;
}

QString DisplayFormat::render(double value) const
{
    if (isSysMis(value))
        return QStringLiteral(".");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Infinity") : QStringLiteral("-Infinity");
    // E shows at least one decimal even with zero decimals.
    if (type == u"E")
        return QString::number(value, 'E', qMax(decimals, 1));
    // The sign goes before the zero padding, so N5.0 of -42 gives -00042. A number longer than the
    // width is not cut.
    if (type == u"N") {
        const QString digits = QString::number(std::fabs(value), 'f', decimals);
        return (value < 0 ? QStringLiteral("-") : QString()) +
               digits.rightJustified(qMax(0, width), QLatin1Char('0'));
    }
    // United States grouping is used whatever the system locale. The sign is added separately so
    // that it comes before the dollar sign: with 2 decimals, -1234.5 gives -$1,234.50.
    if (type == u"COMMA" || type == u"DOLLAR") {
        QLocale locale(QLocale::English, QLocale::UnitedStates);
        const QString text = locale.toString(std::fabs(value), 'f', decimals);
        return (value < 0 ? QStringLiteral("-") : QString()) +
               (type == u"DOLLAR" ? QStringLiteral("$") : QString()) + text;
    }
    // Rounding can leave "-0.00": a zero carries no sign.
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) &&
        text.indexOf(QRegularExpression(QStringLiteral("[1-9]"))) < 0)
        text.remove(0, 1);
    // The value is not scaled: 12.5 in PCT8.1 gives 12.5%.
    if (type == u"PCT")
        text += QLatin1Char('%');
    return text;
}

quint32 StringColumn::intern(const QString &s)
{
    const auto it = m_index.constFind(s);
    if (it != m_index.constEnd())
        return it.value();
    // Codes are dense, equal to the pool position. The first code that no longer fits in 16 bits,
    // 65536, widens all stored codes before it is stored; swapping with an empty vector frees the
    // narrow buffer.
    const quint32 code = quint32(m_pool.size());
    if (!m_wide && code > 0xFFFF) {
        m_codes.assign(m_small.begin(), m_small.end());
        m_codes.reserve(m_small.capacity());
        std::vector<quint16>().swap(m_small);
        m_wide = true;
    }
    m_pool.append(s);
    m_index.insert(s, code);
    return code;
}

// Rows may repeat or come in any order, and each must be below size(). The pool is not pruned, so
// texts no longer used keep their codes.
void StringColumn::keepRows(const std::vector<qsizetype> &rows)
{
    if (m_wide) {
        std::vector<quint32> kept;
        kept.reserve(rows.size());
        for (const qsizetype r : rows)
            kept.push_back(m_codes[size_t(r)]);
        m_codes.swap(kept);
    } else {
        std::vector<quint16> kept;
        kept.reserve(rows.size());
        for (const qsizetype r : rows)
            kept.push_back(m_small[size_t(r)]);
        m_small.swap(kept);
    }
}

// A value label takes precedence over the formatted value.
QString Variable::valueText(double v) const
{
    const auto it = numberLabels.constFind(v);
    if (it != numberLabels.constEnd())
        return it.value();
    return format.render(v);
}

QString Variable::valueText(const QString &s) const
{
    const auto it = textLabels.constFind(s);
    return it != textLabels.constEnd() ? it.value() : s;
}

int Dataset::indexOf(const QString &name) const
{
    // Keys are upper-cased, so age and AGE find the same variable.
    return m_index.value(name.toUpper(), -1);
}

Variable *Dataset::find(const QString &name)
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &variables[i];
}

const Variable *Dataset::find(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &variables[i];
}

bool Dataset::isValidName(const QString &name)
{
    // A name starts with a letter, @, #, $, _ or a non-ASCII character, has at most 64 characters,
    // and does not end in a period. For example, x.1 passes but x., 1x and and do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z@#$_\\x{80}-\\x{FFFF}]"
                                                      "[A-Za-z0-9@#$_.\\x{80}-\\x{FFFF}]{0,63}$"));
    static const QStringList reserved = {
        QStringLiteral("ALL"), QStringLiteral("AND"), QStringLiteral("BY"), QStringLiteral("EQ"),
        QStringLiteral("GE"),  QStringLiteral("GT"),  QStringLiteral("LE"), QStringLiteral("LT"),
        QStringLiteral("NE"),  QStringLiteral("NOT"), QStringLiteral("OR"), QStringLiteral("TO"),
        QStringLiteral("WITH")};
    return re.match(name).hasMatch() && !name.endsWith(QLatin1Char('.')) &&
           !reserved.contains(name.toUpper());
}

bool Dataset::addVariable(const QString &name, const DisplayFormat &format, QString *error)
{
    if (!isValidName(name)) {
        *error = QStringLiteral("\"%1\" is not a valid variable name").arg(name);
        return false;
    }
    if (indexOf(name) >= 0) {
        *error = QStringLiteral("variable %1 is defined twice").arg(name);
        return false;
    }
    Variable v;
    v.name = name;
    v.format = format;
    // The new column is filled to the current case count with empty text or system-missing.
    if (format.isString())
        v.strings.resize(cases);
    else
        v.numbers.assign(size_t(cases), SysMis);
    m_index.insert(name.toUpper(), int(variables.size()));
    variables.append(std::move(v));
    return true;
}

// Needed after variables are reordered, removed or renamed directly, since m_index holds
// positions.
void Dataset::rebuildIndex()
{
    m_index.clear();
    for (int i = 0; i < variables.size(); ++i)
        m_index.insert(variables.at(i).name.toUpper(), i);
}

// A name that does not resolve leaves its pointer null, meaning no weight or no filter. The
// pointers point into variables, so they must not outlive a change to that list.
Dataset::CaseWeights Dataset::caseWeights() const
{
    CaseWeights w;
    if (!weightName.isEmpty())
        w.weight = find(weightName);
    if (!filterName.isEmpty())
        w.filter = find(filterName);
    return w;
}

void Dataset::keepRows(const std::vector<qsizetype> &rows)
{
    for (Variable &v : variables) {
        if (v.isString()) {
            v.strings.keepRows(rows);
        } else {
            std::vector<double> kept;
            kept.reserve(rows.size());
            for (const qsizetype r : rows)
                kept.push_back(v.numbers[size_t(r)]);
            v.numbers.swap(kept);
        }
    }
    // The case count follows the number of kept rows, which every column now has.
    cases = qsizetype(rows.size());
}
