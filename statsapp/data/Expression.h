#pragma once

#include "Dataset.h"
#include "SyntaxLexer.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// An expression of COMPUTE, IF and SELECT IF, parsed once and evaluated case by case.
// Numbers use the system-missing value: a missing operand gives a missing result, division by
// zero and a function outside its domain give system-missing, and logical operators follow
// three-valued logic (false AND missing is false, true OR missing is true). A variable's
// user-missing values count as missing, except in VALUE, MISSING and SYSMIS.
class Expression
{
public:
    // Parses tokens [from, to). On error, the reason names the character of the command.
    static std::unique_ptr<Expression> parse(const QList<SyntaxToken> &tokens, qsizetype from,
                                             qsizetype to, const Dataset &data, QString *error);

    bool isString() const;
    double number(const Dataset &data, qsizetype row) const;
    QString text(const Dataset &data, qsizetype row) const;

    struct Node
    {
        int op = 0;
        bool string = false;
        double number = 0;
        QString text;
        int variable = -1;
        DisplayFormat format;
        std::vector<int> args;
        int depth = 1; // of the tree below it, evaluation recurses that deep
    };

    // Deeper expressions are refused, so that neither parsing nor evaluation can exhaust
    // the stack.
    static constexpr int MaxDepth = 500;

private:
    double num(int node, const Dataset &data, qsizetype row) const;
    QString str(int node, const Dataset &data, qsizetype row) const;
    std::vector<Node> m_nodes;
    int m_root = -1;
    friend class ExpressionParser;
};
