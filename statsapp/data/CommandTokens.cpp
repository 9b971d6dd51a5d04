/*
 * Splits one command's tokens into slash-separated parts and reads lists of variables or names
 * from them. Every access goes through at(), which clamps to the last token, and the scans stop
 * before endIndex(), so the last token acts as an end marker that belongs to no part. variables()
 * and names() leave the caller's index just past the list, where the next clause starts.
 */
#include "CommandTokens.h"

namespace {

// Punctuation such as "/" or "=" ends a list, as do BY, WITH and INTO in any case.
bool isListEnd(const SyntaxToken &t)
{
    return t.type != SyntaxToken::Name ||
           t.text.compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0 ||
           t.text.compare(QLatin1String("WITH"), Qt::CaseInsensitive) == 0 ||
           t.text.compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<CommandTokens::Subcommand> CommandTokens::subcommands(qsizetype from) const
{
    QList<Subcommand> out;
    const qsizetype end = endIndex();
    qsizetype i = from;
    bool first = true;
    while (i <= end) {
        Subcommand s;
        s.pos = at(i).pos;
        if (!first)
            ++i; // the "/"
        // Example: for VARIABLES = a b / STATISTICS MEAN this gives VARIABLES over a b and
        // STATISTICS over MEAN. A later part is named by its first name even without "=", and its
        // pos is that of its "/".
        if (i < end && at(i).isName() && (!first || at(i + 1).isPunct("="))) {
            s.name = at(i).text.toUpper();
            ++i;
            if (at(i).isPunct("="))
                ++i;
        }
        s.begin = i;
        int depth = 0;
        while (i < end && !(depth == 0 && at(i).isPunct("/"))) {
            if (at(i).isPunct("("))
                ++depth;
            else if (at(i).isPunct(")"))
                --depth;
            ++i;
        }
        s.end = i;
        if (!first || s.end > s.begin || !s.name.isEmpty())
            out.append(s);
        first = false;
        if (i >= end)
            break;
    }
    return out;
}

QList<CommandTokens::Subcommand> CommandTokens::sections(qsizetype from) const
{
    QList<Subcommand> out;
    qsizetype begin = from;
    for (qsizetype i = from; i <= endIndex(); ++i) {
        // Unlike subcommands, this splits at every "/" token, inside parentheses too, and drops
        // empty parts such as the one between two slashes.
        if (i == endIndex() || at(i).isPunct("/")) {
            if (i > begin)
                out.append({QString(), begin, i, at(begin).pos});
            begin = i + 1;
        }
    }
    return out;
}

bool CommandTokens::variables(qsizetype *i, qsizetype end, const Dataset &data, QList<int> *out,
                              QString *error) const
{
    const qsizetype start = *i;
    while (*i < end && !isListEnd(at(*i))) {
        const SyntaxToken &t = at(*i);
        // ALL is matched before the lookup, so it always means every variable. Indices are not
        // deduplicated, so ALL a gives a twice.
        if (t.text.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0) {
            for (int v = 0; v < data.variables.size(); ++v)
                out->append(v);
            ++*i;
            continue;
        }
        const int first = data.indexOf(t.text);
        if (first < 0) {
            *error = where(*i) + QStringLiteral("unknown variable %1").arg(t.text);
            return false;
        }
        ++*i;
        // TO is taken as a range only when a token follows it before end. Example with variables a
        // b c d: b TO d appends 1, 2, 3, while d TO b fails because the range must follow dataset
        // order.
        if (*i + 1 < end && at(*i).isName() &&
            at(*i).text.compare(QLatin1String("TO"), Qt::CaseInsensitive) == 0) {
            const int last = data.indexOf(at(*i + 1).text);
            if (last < 0 || last < first) {
                *error = where(*i + 1) + QStringLiteral("%1 TO %2 is not a range of variables")
                                             .arg(t.text, at(*i + 1).text);
                return false;
            }
            for (int v = first; v <= last; ++v)
                out->append(v);
            *i += 2;
            continue;
        }
        out->append(first);
    }
    if (*i == start) {
        *error = where(*i) + QStringLiteral("a list of variables is missing");
        return false;
    }
    return true;
}

bool CommandTokens::names(qsizetype *i, qsizetype end, QStringList *out, QString *error) const
{
    const qsizetype start = *i;
    while (*i < end && !isListEnd(at(*i))) {
        const QString name = at(*i).text;
        if (!Dataset::isValidName(name)) {
            *error = where(*i) + QStringLiteral("\"%1\" is not a valid variable name").arg(name);
            return false;
        }
        out->append(name);
        ++*i;
    }
    if (*i == start) {
        *error = where(*i) + QStringLiteral("a list of names is missing");
        return false;
    }
    return true;
}
