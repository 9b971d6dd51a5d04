/*
 * Carries out the data-changing commands COMPUTE, IF, SELECT IF, SORT CASES and RECODE on a
 * Dataset, reading each command's tokens from the index from. COMPUTE and IF both go through
 * assign; IF first cuts off its parenthesised condition with conditionEnd. SELECT IF and SORT
 * CASES build a list of row indices and hand it to keepRows. RECODE reads all its slash-separated
 * parts, checks every type before changing anything, then applies the rules row by row. A failure
 * returns false, with a message that starts at the token's position from where.
 */
#include "Transformations.h"

#include "CommandTokens.h"
#include "Dataset.h"
#include "Expression.h"

#include <algorithm>
#include <numeric>

namespace {

// Assigns an expression's value to a variable where the condition holds (all cases without
// one). A new numeric target starts system-missing; a new string target must be declared.
bool assign(const CommandTokens &c, qsizetype targetAt, qsizetype exprFrom, Dataset &data,
            const Expression *condition, QString *error)
{
    // The tokens must read target, "=", expression; the caller gives exprFrom rather than this
    // function deriving it from targetAt.
    const SyntaxToken &target = c.at(targetAt);
    if (!target.isName()) {
        *error = c.where(targetAt) + QStringLiteral("a target variable expected");
        return false;
    }
    if (!c.at(targetAt + 1).isPunct("=")) {
        *error = c.where(targetAt + 1) + QStringLiteral("\"=\" expected after the target");
        return false;
    }
    const std::unique_ptr<Expression> e =
        Expression::parse(c.tokens, exprFrom, c.endIndex(), data, error);
    if (!e)
        return false;
    // An existing target must be of the expression's kind; a mismatch is refused before anything
    // is written.
    int index = data.indexOf(target.text);
    if (index >= 0 && data.variables.at(index).isString() != e->isString()) {
        *error = c.where(exprFrom) + (e->isString()
                                          ? QStringLiteral("a string where a number is needed")
                                          : QStringLiteral("a number where a string is needed"));
        return false;
    }
    if (index < 0) {
        if (e->isString()) {
            *error =
                c.where(targetAt) +
                QStringLiteral("declare the string variable %1 with STRING first").arg(target.text);
            return false;
        }
        // A new numeric target gets the F8.2 format and is the last variable, so its index comes
        // from the list size.
        if (!data.addVariable(target.text, DisplayFormat{QStringLiteral("F"), 8, 2}, error)) {
            *error = c.where(targetAt) + *error;
            return false;
        }
        index = int(data.variables.size()) - 1;
    }
    // Values are computed first, so that a target used in its own expression reads old values.
    Variable &v = data.variables[index];
    if (e->isString()) {
        // String results are cut to the target's display width and written row by row as they are
        // computed.
        const int width = v.format.width;
        for (qsizetype r = 0; r < data.cases; ++r) {
            // A row changes only where the condition is exactly 1; 0, missing or any other value
            // leave it as it is.
            if (condition && condition->number(data, r) != 1)
                continue;
            v.strings.set(r, e->text(data, r).left(width));
        }
    } else {
        std::vector<double> values(size_t(data.cases));
        std::vector<char> apply(size_t(data.cases), 1);
        for (qsizetype r = 0; r < data.cases; ++r) {
            if (condition && condition->number(data, r) != 1)
                apply[size_t(r)] = 0;
            else
                values[size_t(r)] = e->number(data, r);
        }
        for (qsizetype r = 0; r < data.cases; ++r) {
            if (apply[size_t(r)]) {
                const double x = values[size_t(r)];
                // Infinite or NaN results are stored as system-missing.
                v.numbers[size_t(r)] = std::isfinite(x) ? x : SysMis;
            }
        }
    }
    return true;
}

// The condition in "IF (cond) x = e" ends at the parenthesis that closes its first one.
qsizetype conditionEnd(const CommandTokens &c, qsizetype from)
{
    // Counts parentheses from the first token. The index after the ")" that brings the count back
    // to 0 ends the condition, and -1 means it never closed. Example: for "( a > ( b ) ) x = 1"
    // from 0 it returns 7, where x stands.
    int depth = 0;
    for (qsizetype i = from; i < c.endIndex(); ++i) {
        if (c.at(i).isPunct("("))
            ++depth;
        else if (c.at(i).isPunct(")") && --depth == 0)
            return i + 1;
    }
    return -1;
}

struct RecodeRule
{
    // Value compares with low, or with text for a string. Range takes low to high, both ends
    // included. Missing uses the variable's own missing test. SysMissing matches only
    // system-missing numbers. Else matches anything.
    enum Kind
    {
        Value,
        Range,
        Missing,
        SysMissing,
        Else
    };
    Kind kind = Value;
    // For Value, low and high hold the same number; LO and HI become minus and plus infinity.
    double low = 0;
    double high = 0;
    QString text;
    bool textual = false;
    // output
    bool copy = false;
    bool toSysmis = false;
    double out = 0;
    QString outText;
    bool outTextual = false;
};

bool readNumber(const CommandTokens &c, qsizetype *i, double *v)
{
    // A minus sign is a token of its own, so -3 is read as "-" then 3. On failure, *i may already
    // be past the sign.
    double sign = 1;
    if (c.at(*i).isPunct("-")) {
        sign = -1;
        ++*i;
    }
    if (c.at(*i).type != SyntaxToken::Number)
        return false;
    *v = sign * c.at(*i).number;
    ++*i;
    return true;
}

bool readRules(const CommandTokens &c, qsizetype *i, qsizetype end, QList<RecodeRule> *rules,
               QString *error)
{
    // Each group holds inputs, separated by optional commas, then "=" and one output. Example: "(1
    // THRU 5, 9 = 1) (ELSE = SYSMIS)" gives three rules in order: Range 1 to 5 to 1, Value 9 to 1,
    // and Else to system-missing.
    while (*i < end && c.at(*i).isPunct("(")) {
        ++*i;
        QList<RecodeRule> inputs;
        while (*i < end && !c.at(*i).isPunct("=")) {
            RecodeRule r;
            const SyntaxToken &t = c.at(*i);
            if (t.isPunct(",")) {
                ++*i;
                continue;
            }
            if (t.type == SyntaxToken::String) {
                r.textual = true;
                r.text = t.text;
                ++*i;
            } else if (t.isKeyword("ELSE")) {
                r.kind = RecodeRule::Else;
                ++*i;
            } else if (t.isKeyword("MISSING")) {
                r.kind = RecodeRule::Missing;
                ++*i;
            } else if (t.isKeyword("SYSMIS")) {
                r.kind = RecodeRule::SysMissing;
                ++*i;
            } else {
                // A number without THRU is a single value, so LO alone, which would be an infinite
                // single value, is refused.
                double low = -std::numeric_limits<double>::infinity();
                if (t.isKeyword("LOWEST") || t.isKeyword("LO")) {
                    ++*i;
                } else if (!readNumber(c, i, &low)) {
                    *error = c.where(*i) + QStringLiteral("a value, range, MISSING, SYSMIS or "
                                                          "ELSE expected");
                    return false;
                }
                r.low = r.high = low;
                if (c.at(*i).isKeyword("THRU")) {
                    ++*i;
                    r.kind = RecodeRule::Range;
                    if (c.at(*i).isKeyword("HIGHEST") || c.at(*i).isKeyword("HI")) {
                        r.high = std::numeric_limits<double>::infinity();
                        ++*i;
                    } else if (!readNumber(c, i, &r.high)) {
                        *error = c.where(*i) + QStringLiteral("the end of the range expected");
                        return false;
                    }
                } else if (std::isinf(low)) {
                    *error = c.where(*i) + QStringLiteral("LO must start a range with THRU");
                    return false;
                }
            }
            inputs.append(r);
        }
        // An empty group such as "(= 1)" fails here, as does a missing "=".
        if (!c.at(*i).isPunct("=") || inputs.isEmpty()) {
            *error = c.where(*i) + QStringLiteral("\"=\" expected in the recode rule");
            return false;
        }
        ++*i;
        RecodeRule output;
        const SyntaxToken &o = c.at(*i);
        if (o.type == SyntaxToken::String) {
            output.outTextual = true;
            output.outText = o.text;
            ++*i;
        } else if (o.isKeyword("COPY")) {
            output.copy = true;
            ++*i;
        } else if (o.isKeyword("SYSMIS")) {
            output.toSysmis = true;
            ++*i;
        } else if (!readNumber(c, i, &output.out)) {
            *error = c.where(*i) + QStringLiteral("a value, COPY or SYSMIS expected after \"=\"");
            return false;
        }
        if (!c.at(*i).isPunct(")")) {
            *error = c.where(*i) + QStringLiteral("\")\" expected");
            return false;
        }
        ++*i;
        // Each input keeps its own kind and values and takes the group's output fields.
        for (RecodeRule r : inputs) {
            r.copy = output.copy;
            r.toSysmis = output.toSysmis;
            r.out = output.out;
            r.outText = output.outText;
            r.outTextual = output.outTextual;
            rules->append(r);
        }
    }
    if (rules->isEmpty()) {
        *error = c.where(*i) + QStringLiteral("a recode rule in parentheses expected");
        return false;
    }
    return true;
}

} // namespace

bool Transformations::compute(const CommandTokens &c, qsizetype from, Dataset &data, QString *error)
{
    // COMPUTE puts the target at from, "=" at from + 1 and the expression from from + 2 onward.
    return assign(c, from, from + 2, data, nullptr, error);
}

bool Transformations::ifCommand(const CommandTokens &c, qsizetype from, Dataset &data,
                                QString *error)
{
    // conditionEnd runs before the first-token check; a missing opening parenthesis and an
    // unclosed one give the same message.
    const qsizetype end = conditionEnd(c, from);
    if (!c.at(from).isPunct("(") || end < 0) {
        *error = c.where(from) + QStringLiteral("a condition in parentheses expected");
        return false;
    }
    const std::unique_ptr<Expression> condition =
        Expression::parse(c.tokens, from, end, data, error);
    if (!condition)
        return false;
    if (condition->isString()) {
        *error = c.where(from) + QStringLiteral("a string where a condition is needed");
        return false;
    }
    // The assignment follows straight after the condition: target at end, "=" after it, expression
    // from end + 2.
    return assign(c, end, end + 2, data, condition.get(), error);
}

bool Transformations::selectIf(const CommandTokens &c, qsizetype from, Dataset &data,
                               QString *error)
{
    const std::unique_ptr<Expression> condition =
        Expression::parse(c.tokens, from, c.endIndex(), data, error);
    if (!condition)
        return false;
    if (condition->isString()) {
        *error = c.where(from) + QStringLiteral("a string where a condition is needed");
        return false;
    }
    std::vector<qsizetype> kept;
    for (qsizetype r = 0; r < data.cases; ++r) {
        // Rows where the condition is 0, missing or anything but 1 are dropped; the kept rows stay
        // in their old order.
        if (condition->number(data, r) == 1)
            kept.push_back(r);
    }
    data.keepRows(kept);
    return true;
}

bool Transformations::sortCases(const CommandTokens &c, qsizetype from, Dataset &data,
                                QString *error)
{
    qsizetype i = from;
    if (c.at(i).isKeyword("BY"))
        ++i;
    struct Key
    {
        int var;
        bool descending;
    };
    QList<Key> keys;
    while (i < c.endIndex()) {
        QList<int> vars;
        if (!c.variables(&i, c.endIndex(), data, &vars, error))
            return false;
        bool descending = false;
        // An (A) or (D) after a variable list applies to every variable in that list; a list
        // without one sorts ascending. Example: "BY a b (D) c" sorts a and b descending and c
        // ascending.
        if (c.at(i).isPunct("(")) {
            if (c.at(i + 1).isKeyword("D"))
                descending = true;
            else if (!c.at(i + 1).isKeyword("A")) {
                *error = c.where(i + 1) + QStringLiteral("(A) or (D) expected");
                return false;
            }
            if (!c.at(i + 2).isPunct(")")) {
                *error = c.where(i + 2) + QStringLiteral("\")\" expected");
                return false;
            }
            i += 3;
        }
        for (const int v : vars)
            keys.append({v, descending});
    }
    // order starts as 0, 1, 2 and so on. stable_sort keeps rows that are equal on every key in
    // their original order, and keepRows then rearranges the rows to match.
    std::vector<qsizetype> order(size_t(data.cases));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        for (const Key &k : keys) {
            const Variable &v = data.variables.at(k.var);
            int cmp = 0;
            if (v.isString()) {
                // QString::compare is case-sensitive and compares UTF-16 code units.
                cmp = v.strings.at(a).compare(v.strings.at(b));
            } else {
                // System-missing sorts first, as the lowest value.
                const double x = v.numbers[size_t(a)];
                const double y = v.numbers[size_t(b)];
                const bool mx = isSysMis(x);
                const bool my = isSysMis(y);
                // Example: ascending 3, system-missing, 1 sorts to system-missing, 1, 3. With (D)
                // the comparison is reversed, so system-missing comes last.
                cmp = mx || my ? int(my) - int(mx) : (x < y ? -1 : (x > y ? 1 : 0));
            }
            if (cmp != 0)
                return k.descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
    data.keepRows(order);
    return true;
}

bool Transformations::recode(const CommandTokens &c, qsizetype from, Dataset &data, QString *error)
{
    struct Part
    {
        QList<int> sources;
        QList<RecodeRule> rules;
        QStringList into;
    };
    QList<Part> parts;
    qsizetype i = from;
    while (i < c.endIndex()) {
        Part p;
        if (!c.variables(&i, c.endIndex(), data, &p.sources, error))
            return false;
        if (!readRules(c, &i, c.endIndex(), &p.rules, error))
            return false;
        if (c.at(i).isKeyword("INTO")) {
            ++i;
            if (!c.names(&i, c.endIndex(), &p.into, error))
                return false;
            // Example: "RECODE a b (1=2) INTO x." fails because one name is given for two
            // variables.
            if (p.into.size() != p.sources.size()) {
                *error = c.where(i) + QStringLiteral("INTO names %1 variables for %2")
                                          .arg(p.into.size())
                                          .arg(p.sources.size());
                return false;
            }
        }
        parts.append(p);
        if (c.at(i).isPunct("/"))
            ++i;
        else if (i < c.endIndex()) {
            *error = c.where(i) + QStringLiteral("unexpected \"%1\"").arg(c.at(i).text);
            return false;
        }
    }
    // Checks first, so that an error leaves the data set as it was.
    for (const Part &p : parts) {
        for (int k = 0; k < p.sources.size(); ++k) {
            const Variable &src = data.variables.at(p.sources.at(k));
            bool targetString = src.isString();
            // With INTO, the target type is that of an existing variable, or numeric for one still
            // to be created.
            if (!p.into.isEmpty()) {
                const Variable *t = data.find(p.into.at(k));
                targetString = t ? t->isString() : false;
            }
            for (const RecodeRule &r : p.rules) {
                // Input values must match the source: quoted values only for string variables,
                // numbers only for numeric ones, and ranges never for strings.
                if ((r.kind == RecodeRule::Value && r.textual != src.isString()) ||
                    (r.kind == RecodeRule::Range && src.isString())) {
                    *error = QStringLiteral("RECODE of %1: a rule's value does not match the "
                                            "variable's type")
                                 .arg(src.name);
                    return false;
                }
                // Outputs must match the target: a literal of the target's kind, SYSMIS only into
                // numbers, and COPY only between variables of the same kind.
                if ((!r.copy && !r.toSysmis && r.outTextual != targetString) ||
                    (r.toSysmis && targetString) || (r.copy && src.isString() != targetString)) {
                    *error = QStringLiteral("RECODE of %1: %2")
                                 .arg(src.name,
                                      targetString
                                          ? QStringLiteral("a number where a string is needed")
                                          : QStringLiteral("a string where a number is needed"));
                    return false;
                }
            }
        }
    }
    for (const Part &p : parts) {
        for (int k = 0; k < p.sources.size(); ++k) {
            // The source is found again by name after any addVariable, instead of a reference
            // being held across the call that adds to the variable list.
            const QString sourceName = data.variables.at(p.sources.at(k)).name;
            int target = p.sources.at(k);
            if (!p.into.isEmpty()) {
                target = data.indexOf(p.into.at(k));
                if (target < 0) {
                    if (!data.addVariable(p.into.at(k), DisplayFormat{QStringLiteral("F"), 8, 2},
                                          error))
                        return false;
                    target = int(data.variables.size()) - 1;
                }
            }
            const Variable &src = *data.find(sourceName);
            Variable &dst = data.variables[target];
            for (qsizetype r = 0; r < data.cases; ++r) {
                // Rules are tried in the order written, and the first match decides the row. A row
                // that no rule matches keeps the target's current value.
                for (const RecodeRule &rule : p.rules) {
                    bool match = false;
                    if (src.isString()) {
                        const QString &s = src.strings.at(r);
                        // For strings only a listed text, MISSING and ELSE can match.
                        match = (rule.kind == RecodeRule::Value && s == rule.text) ||
                                (rule.kind == RecodeRule::Missing && src.isMissing(r)) ||
                                rule.kind == RecodeRule::Else;
                    } else {
                        const double x = src.numbers[size_t(r)];
                        switch (rule.kind) {
                        case RecodeRule::Value:
                            // Numbers match a value only by exact equality.
                            match = x == rule.low;
                            break;
                        case RecodeRule::Range:
                            match = x >= rule.low && x <= rule.high;
                            break;
                        case RecodeRule::Missing:
                            match = src.isMissing(r);
                            break;
                        case RecodeRule::SysMissing:
                            match = isSysMis(x);
                            break;
                        case RecodeRule::Else:
                            match = true;
                            break;
                        }
                    }
                    if (!match)
                        continue;
                    if (dst.isString())
                        dst.strings.set(r, rule.copy ? src.strings.at(r) : rule.outText);
                    else
                        dst.numbers[size_t(r)] = rule.copy ? src.numbers[size_t(r)]
                                                           : (rule.toSysmis ? SysMis : rule.out);
                    break;
                }
            }
        }
    }
    return true;
}
