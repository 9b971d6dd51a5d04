/*
 * Splits the text of one command into name, number, quoted-text and punctuation tokens, each
 * recording its starting character. The tokens are appended to the list, followed by a closing
 * token positioned at the end of the text. The command's final period and trailing blanks are
 * dropped first. On malformed input it stops at the first problem and reports its one-based
 * character position, and keywordMatches lets keywords be abbreviated.
 */
#include "SyntaxLexer.h"

namespace {

// Characters that may start a name. isNameChar adds digits and the period, so MEAN.2 or a.b lex as
// one name.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'@' || c == u'#' || c == u'$' || c == u'_' || c == u'!';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == u'.';
}

} // namespace

// Accepts the full keyword in any case, or a prefix of at least three characters: FRE matches
// FREQUENCIES but FR does not. A word longer than the keyword never matches.
bool SyntaxLexer::keywordMatches(const QString &word, const char *keyword)
{
    const QLatin1String full(keyword);
    if (word.compare(full, Qt::CaseInsensitive) == 0)
        return true;
    return word.size() >= 3 && word.size() < full.size() &&
           full.startsWith(word, Qt::CaseInsensitive);
}

bool SyntaxToken::isKeyword(const char *keyword) const
{
    return type == Name && SyntaxLexer::keywordMatches(text, keyword);
}

bool SyntaxLexer::tokenize(const QString &input, QList<SyntaxToken> *tokens, QString *error)
{
    QString text = input;
    // The command's terminating period, possibly followed by blanks.
    qsizetype end = text.size();
    // Only one period is removed, and only after trailing blanks: "x. " ends at x.
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (end > 0 && text.at(end - 1) == u'.')
        --end;
    const qsizetype n = end;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        SyntaxToken t;
        t.pos = i;
        // Inside quotes a doubled quote mark stands for one literal mark, so 'it''s' gives it's.
        // Text still open at the end is an error.
        if (c == u'\'' || c == u'"') {
            // Quoted texts next to each other joined by "+" form one text.
            QString value;
            qsizetype j = i;
            for (;;) {
                const QChar q = text.at(j);
                ++j;
                for (;;) {
                    if (j >= n) {
                        *error =
                            QStringLiteral("unterminated quoted text at character %1").arg(i + 1);
                        return false;
                    }
                    if (text.at(j) == q) {
                        if (j + 1 < n && text.at(j + 1) == q) {
                            value += q;
                            j += 2;
                            continue;
                        }
                        ++j;
                        break;
                    }
                    value += text.at(j++);
                }
                qsizetype k = j;
                while (k < n && text.at(k).isSpace())
                    ++k;
                // A plus followed by another quoted text continues the same token, so 'ab' + "cd"
                // is one String abcd. A plus followed by anything else is left for the next token.
                if (k < n && text.at(k) == u'+') {
                    qsizetype m = k + 1;
                    while (m < n && text.at(m).isSpace())
                        ++m;
                    if (m < n && (text.at(m) == u'\'' || text.at(m) == u'"')) {
                        j = m;
                        continue;
                    }
                }
                break;
            }
            t.type = SyntaxToken::String;
            t.text = value;
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && text.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n && text.at(j).isDigit())
                ++j;
            // The decimal point is taken only when no name-start character follows, so 5.x lexes
            // as 5, then a period, then x.
            if (j < n && text.at(j) == u'.' && (j + 1 >= n || !isNameStart(text.at(j + 1)))) {
                ++j;
                while (j < n && text.at(j).isDigit())
                    ++j;
            }
            // An exponent is consumed only when digits follow, so in 2e the e starts a separate
            // name.
            if (j < n && (text.at(j) == u'e' || text.at(j) == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (text.at(k) == u'+' || text.at(k) == u'-'))
                    ++k;
                if (k < n && text.at(k).isDigit()) {
                    while (k < n && text.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            t.type = SyntaxToken::Number;
            t.text = text.mid(i, j - i);
            bool ok = false;
            t.number = t.text.toDouble(&ok);
            if (!ok) {
                *error = QStringLiteral("malformed number \"%1\" at character %2")
                             .arg(t.text)
                             .arg(i + 1);
                return false;
            }
            i = j;
        } else if (isNameStart(c)) {
            qsizetype j = i;
            while (j < n && isNameChar(text.at(j)))
                ++j;
            // A name never ends in a period.
            while (j > i + 1 && text.at(j - 1) == u'.')
                --j;
            // Trailing periods have been given back, so x.. yields the name x followed by two
            // period tokens.
            t.type = SyntaxToken::Name;
            t.text = text.mid(i, j - i);
            i = j;
        } else {
            // Two-character marks are tried first. == is stored as =, so both spellings look the
            // same to the parser.
            static const char *const twoChar[] = {"**", "<=", ">=", "<>", "~=", "=="};
            t.type = SyntaxToken::Punct;
            bool matched = false;
            if (i + 1 < n) {
                const QString two = text.mid(i, 2);
                for (const char *mark : twoChar) {
                    if (two == QLatin1String(mark)) {
                        t.text = two == u"==" ? QStringLiteral("=") : two;
                        i += 2;
                        matched = true;
                        break;
                    }
                }
            }
            if (!matched) {
                // Any single character outside this set is an error.
                if (!QStringLiteral("/=(),+-*<>&|~.:").contains(c)) {
                    *error = QStringLiteral("unexpected character \"%1\" at character %2")
                                 .arg(c)
                                 .arg(i + 1);
                    return false;
                }
                t.text = c;
                ++i;
            }
        }
        tokens->append(t);
    }
    // The closing token has pos at the end of the text and the type of a default SyntaxToken.
    // ExpressionParser::peek lands on it when reading past its range.
    SyntaxToken endToken;
    endToken.pos = n;
    tokens->append(endToken);
    return true;
}
