#pragma once

#include <QList>
#include <QString>

// One token of a command: a name, a number, a quoted text or a punctuation mark.
struct SyntaxToken
{
    enum Type
    {
        Name,
        Number,
        String,
        Punct,
        End
    };
    Type type = End;
    QString text; // name as written, unquoted text, or the mark ("**", "<=", "/")
    double number = 0;
    qsizetype pos = 0; // offset in the command text

    bool isName() const { return type == Name; }
    bool isPunct(const char *mark) const { return type == Punct && text == QLatin1String(mark); }
    // A keyword as written or abbreviated to three letters or more; case ignored.
    bool isKeyword(const char *keyword) const;
};

// Splits a command's text into tokens. The final period of the command is not a token.
class SyntaxLexer
{
public:
    // False with the reason and its offset for an unterminated quoted text or a stray mark.
    static bool tokenize(const QString &text, QList<SyntaxToken> *tokens, QString *error);
    static bool keywordMatches(const QString &word, const char *keyword);
};
