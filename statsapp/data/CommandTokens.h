#pragma once

#include "Dataset.h"
#include "SyntaxLexer.h"

#include <QList>
#include <QString>

// The tokens of one command with the helpers that commands share: subcommands and lists of
// variables.
class CommandTokens
{
public:
    struct Subcommand
    {
        QString name;    // upper case; empty for an unnamed first part
        qsizetype begin; // first token after the name and "="
        qsizetype end;   // one past the last token
        qsizetype pos;   // character of the command where it starts
    };

    QList<SyntaxToken> tokens;

    bool tokenize(const QString &text, QString *error)
    {
        return SyntaxLexer::tokenize(text, &tokens, error);
    }
    const SyntaxToken &at(qsizetype i) const { return tokens.at(qMin(i, tokens.size() - 1)); }
    qsizetype endIndex() const { return tokens.size() - 1; }

    // The parts of the command from token "from" on, split at "/" outside parentheses. The
    // first part is named only when it starts with "NAME =".
    QList<Subcommand> subcommands(qsizetype from) const;
    // The same without names: every part holds all its tokens (VALUE LABELS a ... / b ...).
    QList<Subcommand> sections(qsizetype from) const;

    // A list of existing variables: names, "a TO c" and ALL; reads from *i up to end or a
    // token that is not a name (or is BY, WITH, INTO). False when empty or a name is unknown.
    bool variables(qsizetype *i, qsizetype end, const Dataset &data, QList<int> *out,
                   QString *error) const;
    // A list of names that need not exist (targets of RECODE INTO, STRING, NUMERIC).
    bool names(qsizetype *i, qsizetype end, QStringList *out, QString *error) const;

    QString where(qsizetype i) const
    {
        return QStringLiteral("at character %1: ").arg(at(i).pos + 1);
    }
};
