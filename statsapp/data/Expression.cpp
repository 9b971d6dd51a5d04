/*
 * Parses a token range into a flat tree of nodes and evaluates it one case at a time.
 * ExpressionParser walks the tokens by recursive descent, with one method per precedence level
 * from OR down to primaries. Each node is appended to the Expression's vector after its children,
 * and children are referred to by index; the last node built becomes the root. Types are checked
 * while parsing, so every node knows whether it yields text or a number. Evaluation recurses from
 * the root through num and str, which call each other whenever a node of one type has an operand
 * of the other.
 */
#include "Expression.h"

#include <algorithm>
#include <cmath>

namespace {

// Node operation codes. TextEq to TextGe run in the same order as Eq to Ge, because parseRelation
// converts one to the other by offset. FSum to FNvalid must stay contiguous, because parseFunction
// checks that range to allow a minimum-count suffix.
enum Op
{
    Const,
    ConstText,
    Var,
    VarRaw, // a variable's value with user-missing values kept
    TextVar,
    Neg,
    Not,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    And,
    Or,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    TextEq,
    TextNe,
    TextLt,
    TextLe,
    TextGt,
    TextGe,
    FAbs,
    FSqrt,
    FExp,
    FLn,
    FLg10,
    FRnd,
    FTrunc,
    FMod,
    FSum,
    FMean,
    FMin,
    FMax,
    FSd,
    FNvalid,
    FMissing,
    FSysmis,
    FValue,
    FConcat,
    FUpcase,
    FLower,
    FSubstr,
    FLength,
    FLtrim,
    FRtrim,
    FNumber,
    FString
};

// One row of the function table: the name in upper case, the node op it becomes, the allowed
// argument counts, and the types of the result and of the first argument.
struct FunctionInfo
{
    const char *name;
    int op;
    int minArgs;
    int maxArgs; // -1: any number
    bool returnsText;
    bool textArgs; // first argument is text
};

// Looked up by exact upper-case name in parseFunction, and the counts are checked only after every
// argument is parsed. CONCAT takes text in every argument, while the other text-taking functions
// take it only in the first. NUMBER and STRING take a display format as their second argument.
const FunctionInfo Functions[] = {
    {"ABS", FAbs, 1, 1, false, false},         {"SQRT", FSqrt, 1, 1, false, false},
    {"EXP", FExp, 1, 1, false, false},         {"LN", FLn, 1, 1, false, false},
    {"LG10", FLg10, 1, 1, false, false},       {"RND", FRnd, 1, 2, false, false},
    {"TRUNC", FTrunc, 1, 1, false, false},     {"MOD", FMod, 2, 2, false, false},
    {"SUM", FSum, 1, -1, false, false},        {"MEAN", FMean, 1, -1, false, false},
    {"MIN", FMin, 1, -1, false, false},        {"MAX", FMax, 1, -1, false, false},
    {"SD", FSd, 2, -1, false, false},          {"NVALID", FNvalid, 1, -1, false, false},
    {"MISSING", FMissing, 1, 1, false, false}, {"SYSMIS", FSysmis, 1, 1, false, false},
    {"VALUE", FValue, 1, 1, false, false},     {"CONCAT", FConcat, 1, -1, true, true},
    {"UPCASE", FUpcase, 1, 1, true, true},     {"LOWER", FLower, 1, 1, true, true},
    {"SUBSTR", FSubstr, 2, 3, true, true},     {"LENGTH", FLength, 1, 1, false, true},
    {"LTRIM", FLtrim, 1, 2, true, true},       {"RTRIM", FRtrim, 1, 2, true, true},
    {"NUMBER", FNumber, 2, 2, false, true},    {"STRING", FString, 2, 2, true, false}};

// Reduces a value to logical 1 or 0 while keeping system-missing: truthOf(-2.5) is 1 and
// truthOf(0) is 0.
double truthOf(double v)
{
    return isSysMis(v) ? SysMis : (v != 0 ? 1.0 : 0.0);
}

// Drops trailing spaces only, not other blanks, so the text comparisons treat "ab  " and "ab" as
// equal.
QString rightTrimmed(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

} // namespace

// Builds nodes into the Expression it is given, consuming tokens from m_i up to m_end. Every parse
// method returns the new node's index, or -1 after an error. Only the first error is kept; later
// ones are ignored.
class ExpressionParser
{
public:
    ExpressionParser(const QList<SyntaxToken> &tokens, qsizetype from, qsizetype to,
                     const Dataset &data, Expression *e)
        : m_t(tokens), m_i(from), m_end(to), m_data(data), m_e(e)
    {
    }

    // Succeeds only if one complete expression used up the whole range. Otherwise the first
    // recorded error goes to error and the root stays unset.
    bool run(QString *error)
    {
        const int root = parseOr();
        // Leftover tokens mean the grammar stopped early. This happens in "a b", or in "1 < 2 <
        // 3", where parseRelation leaves the second comparison unconsumed.
        if (root >= 0 && m_i < m_end)
            fail(m_t.at(m_i), QStringLiteral("unexpected \"%1\"").arg(m_t.at(m_i).text));
        if (!m_error.isEmpty()) {
            *error = m_error;
            return false;
        }
        m_e->m_root = root;
        return true;
    }

private:
    // Past the range it returns the token at m_end, so the token list must hold an element at
    // index to. The lexer's closing token provides one when the range runs to the end of the
    // command.
    const SyntaxToken &peek() const { return m_i < m_end ? m_t.at(m_i) : m_t.at(m_end); }
    // Returns -1 so callers can write return fail(...). The position is reported one-based from
    // the token's pos.
    int fail(const SyntaxToken &at, const QString &reason)
    {
        if (m_error.isEmpty())
            m_error =
                QStringLiteral("in the expression at character %1: %2").arg(at.pos + 1).arg(reason);
        return -1;
    }
    bool atEnd() const { return m_i >= m_end; }
    bool acceptPunct(const char *mark)
    {
        if (!atEnd() && peek().isPunct(mark)) {
            ++m_i;
            return true;
        }
        return false;
    }
    // Matches a whole name case-insensitively; keywords such as AND are not abbreviated here.
    bool acceptWord(const char *word)
    {
        if (!atEnd() && peek().type == SyntaxToken::Name &&
            peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++m_i;
            return true;
        }
        return false;
    }
    // A node's depth is one more than its deepest child: a+b*c gives depth 2 at the product and 3
    // at the sum. Entries of -1, the placeholder for a format argument, are skipped. Returns the
    // new node's index, which is larger than any of its children's.
    int add(Expression::Node n)
    {
        for (const int a : n.args) {
            if (a >= 0)
                n.depth = std::max(n.depth, m_e->m_nodes[size_t(a)].depth + 1);
        }
        if (n.depth > Expression::MaxDepth)
            return fail(peek(), QStringLiteral("the expression is nested too deeply"));
        m_e->m_nodes.push_back(std::move(n));
        return int(m_e->m_nodes.size()) - 1;
    }
    // Counts the parser's own nesting (parentheses, NOT and signs before the tree exists).
    struct Nesting
    {
        // Entering parseOr, parseNot or parseUnary raises m_nesting and leaving lowers it. This
        // limits parentheses and chains of NOT or signs, which add no node depth: "((((1))))"
        // nests parseOr five times but builds a single node.
        explicit Nesting(ExpressionParser *p) : parser(p) { ++parser->m_nesting; }
        ~Nesting() { --parser->m_nesting; }
        bool tooDeep() const { return parser->m_nesting > Expression::MaxDepth; }
        ExpressionParser *parser;
    };
    // Builds a node from an op and child indices; string marks it as yielding text.
    int node(int op, std::vector<int> args, bool string = false)
    {
        Expression::Node n;
        n.op = op;
        n.args = std::move(args);
        n.string = string;
        return add(std::move(n));
    }
    bool isText(int n) const { return m_e->m_nodes[size_t(n)].string; }
    // Both checks pass -1 through unchanged, so an earlier error is not reported twice. at is the
    // token where the offending operand starts.
    int needNumber(int n, const SyntaxToken &at)
    {
        if (n >= 0 && isText(n))
            return fail(at, QStringLiteral("a string where a number is needed"));
        return n;
    }
    int needText(int n, const SyntaxToken &at)
    {
        if (n >= 0 && !isText(n))
            return fail(at, QStringLiteral("a number where a string is needed"));
        return n;
    }

    // Lowest precedence: operands joined by OR or | from left to right, each of which must be
    // numeric. first is where the left operand began, so a text left operand is reported there.
    int parseOr()
    {
        const Nesting nesting(this);
        if (nesting.tooDeep())
            return fail(peek(), QStringLiteral("the expression is nested too deeply"));
        const SyntaxToken &first = peek();
        int left = parseAnd();
        while (left >= 0 && (acceptWord("OR") || acceptPunct("|"))) {
            const SyntaxToken &at = peek();
            const int right = needNumber(parseAnd(), at);
            if (right < 0 || needNumber(left, first) < 0)
                return -1;
            left = node(Or, {left, right});
        }
        return left;
    }
    // Same shape as parseOr one level tighter, so a OR b AND c groups as a OR (b AND c).
    int parseAnd()
    {
        const SyntaxToken &first = peek();
        int left = parseNot();
        while (left >= 0 && (acceptWord("AND") || acceptPunct("&"))) {
            const SyntaxToken &at = peek();
            const int right = needNumber(parseNot(), at);
            if (right < 0 || needNumber(left, first) < 0)
                return -1;
            left = node(And, {left, right});
        }
        return left;
    }
    // NOT binds looser than comparisons, so NOT a = b negates the comparison. Repeated NOT
    // recurses here and counts toward the nesting limit.
    int parseNot()
    {
        const Nesting nesting(this);
        if (nesting.tooDeep())
            return fail(peek(), QStringLiteral("the expression is nested too deeply"));
        if (acceptWord("NOT") || acceptPunct("~")) {
            const SyntaxToken &at = peek();
            const int operand = needNumber(parseNot(), at);
            return operand < 0 ? -1 : node(Not, {operand});
        }
        return parseRelation();
    }
    // Consumes one comparison operator, written as a symbol or a word, and returns its op. Returns
    // -1 and leaves the position unchanged when none follows.
    int relationOp()
    {
        static const std::pair<const char *, int> marks[] = {
            {"=", Eq}, {"<>", Ne}, {"~=", Ne}, {"<", Lt}, {"<=", Le}, {">", Gt}, {">=", Ge}};
        static const std::pair<const char *, int> words[] = {{"EQ", Eq}, {"NE", Ne}, {"LT", Lt},
                                                             {"LE", Le}, {"GT", Gt}, {"GE", Ge}};
        for (const auto &[mark, op] : marks) {
            if (acceptPunct(mark))
                return op;
        }
        for (const auto &[word, op] : words) {
            if (acceptWord(word))
                return op;
        }
        return -1;
    }
    // Allows at most one comparison at this level, and both sides must have the same type. For
    // text the numeric op is shifted to its text twin: Lt becomes TextLt, because both lists run
    // in the same order.
    int parseRelation()
    {
        const SyntaxToken &first = peek();
        const int left = parseAdditive();
        if (left < 0)
            return -1;
        const int op = relationOp();
        if (op < 0)
            return left;
        const SyntaxToken &at = peek();
        const int right = parseAdditive();
        if (right < 0)
            return -1;
        // The error points at whichever side is numeric.
        if (isText(left) != isText(right))
            return fail(isText(left) ? at : first,
                        QStringLiteral("a comparison of a string with a number"));
        return node(isText(left) ? op - Eq + TextEq : op, {left, right});
    }
    // Plus and minus, left-associative: 8-3-2 builds Sub(Sub(8,3),2) and gives 3.
    int parseAdditive()
    {
        const SyntaxToken &first = peek();
        int left = parseMultiplicative();
        for (;;) {
            if (left < 0)
                return -1;
            int op = -1;
            if (acceptPunct("+"))
                op = Add;
            else if (acceptPunct("-"))
                op = Sub;
            else
                return left;
            const SyntaxToken &at = peek();
            const int right = needNumber(parseMultiplicative(), at);
            if (right < 0 || needNumber(left, first) < 0)
                return -1;
            left = node(op, {left, right});
        }
    }
    // Times and divide, left-associative and tighter than plus and minus.
    int parseMultiplicative()
    {
        const SyntaxToken &first = peek();
        int left = parseUnary();
        for (;;) {
            if (left < 0)
                return -1;
            int op = -1;
            if (acceptPunct("*"))
                op = Mul;
            else if (acceptPunct("/"))
                op = Div;
            else
                return left;
            const SyntaxToken &at = peek();
            const int right = needNumber(parseUnary(), at);
            if (right < 0 || needNumber(left, first) < 0)
                return -1;
            left = node(op, {left, right});
        }
    }
    // Signs bind looser than **, so -2**2 is Neg(Pow(2,2)) and gives -4. A leading plus builds no
    // node but still requires a number.
    int parseUnary()
    {
        const Nesting nesting(this);
        if (nesting.tooDeep())
            return fail(peek(), QStringLiteral("the expression is nested too deeply"));
        if (acceptPunct("-")) {
            const SyntaxToken &at = peek();
            const int operand = needNumber(parseUnary(), at);
            return operand < 0 ? -1 : node(Neg, {operand});
        }
        if (acceptPunct("+")) {
            const SyntaxToken &at = peek();
            return needNumber(parseUnary(), at);
        }
        return parsePower();
    }
    // The exponent is parsed through parseUnary, which makes ** right-associative and allows a
    // sign after it. So 2**3**2 is 2**(3**2), which is 512, and 2**-1 is 0.5.
    int parsePower()
    {
        const SyntaxToken &first = peek();
        const int base = parsePrimary();
        if (base < 0 || !acceptPunct("**"))
            return base;
        const SyntaxToken &at = peek();
        const int exponent = needNumber(parseUnary(), at);
        if (exponent < 0 || needNumber(base, first) < 0)
            return -1;
        return node(Pow, {base, exponent});
    }
    // Consumes one token and turns it into a leaf: a number or text constant, a parenthesized
    // expression, a function call when a name is followed by "(", or otherwise a dataset variable.
    int parsePrimary()
    {
        if (atEnd())
            return fail(peek(), QStringLiteral("the expression ends too early"));
        const SyntaxToken t = peek();
        ++m_i;
        if (t.type == SyntaxToken::Number) {
            Expression::Node n;
            n.op = Const;
            n.number = t.number;
            return add(n);
        }
        if (t.type == SyntaxToken::String) {
            Expression::Node n;
            n.op = ConstText;
            n.string = true;
            n.text = t.text;
            return add(n);
        }
        // Parentheses only regroup: the inner node is returned as it is, with no node of its own.
        if (t.isPunct("(")) {
            const int inner = parseOr();
            if (inner < 0)
                return -1;
            if (!acceptPunct(")"))
                return fail(peek(), QStringLiteral("\")\" expected"));
            return inner;
        }
        if (t.type != SyntaxToken::Name)
            return fail(t, QStringLiteral("unexpected \"%1\"").arg(t.text));
        if (!atEnd() && peek().isPunct("("))
            return parseFunction(t);
        const int index = m_data.indexOf(t.text);
        if (index < 0)
            return fail(t, QStringLiteral("unknown variable %1").arg(t.text));
        // A variable's node takes its type from the dataset, so text and numeric variables get
        // different ops and later type checks follow the data.
        Expression::Node n;
        n.variable = index;
        n.string = m_data.variables.at(index).isString();
        n.op = n.string ? TextVar : Var;
        return add(n);
    }
    // Reads the arguments of a call whose name token is at hand and whose "(" comes next.
    int parseFunction(const SyntaxToken &name)
    {
        // Statistical functions may carry a minimum count: MEAN.2(a, b, c).
        QString upper = name.text.toUpper();
        int minimum = 0;
        // The suffix splits off at the first period: MEAN.2 gives MEAN with minimum 2, while
        // MEAN.0 or MEAN.X are refused as unknown functions.
        const qsizetype dot = upper.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            bool ok = false;
            minimum = upper.mid(dot + 1).toInt(&ok);
            if (!ok || minimum < 1)
                return fail(name, QStringLiteral("unknown function %1").arg(name.text));
            upper = upper.left(dot);
        }
        const FunctionInfo *info = nullptr;
        for (const FunctionInfo &f : Functions) {
            if (upper == QLatin1String(f.name))
                info = &f;
        }
        // A minimum is accepted only on the range SUM to NVALID of the Op enumeration.
        if (!info || (minimum > 0 && (info->op < FSum || info->op > FNvalid)))
            return fail(name, QStringLiteral("unknown function %1").arg(name.text));
        ++m_i; // "("
        std::vector<int> args;
        DisplayFormat format;
        if (!acceptPunct(")")) {
            for (;;) {
                const SyntaxToken &at = peek();
                // The second argument of NUMBER and STRING is a format such as F8.2, read from a
                // single name token into format. args gets -1 in its place.
                const bool formatArg =
                    (info->op == FNumber || info->op == FString) && args.size() == 1;
                if (formatArg) {
                    if (atEnd() || peek().type != SyntaxToken::Name ||
                        !DisplayFormat::parse(peek().text, &format))
                        return fail(at, QStringLiteral("a format such as F8.2 expected"));
                    ++m_i;
                    args.push_back(-1);
                } else {
                    const int arg = parseOr();
                    if (arg < 0)
                        return -1;
                    // CONCAT wants text in every argument, other text-taking functions only in
                    // their first. SUBSTR(s, 2, 3), for example, needs text and then two numbers.
                    const bool wantText = info->textArgs && (info->op == FConcat || args.empty());
                    if ((wantText ? needText(arg, at) : needNumber(arg, at)) < 0)
                        return -1;
                    args.push_back(arg);
                }
                if (acceptPunct(")"))
                    break;
                if (!acceptPunct(","))
                    return fail(peek(), QStringLiteral("\",\" or \")\" expected"));
            }
        }
        // Counts are checked against the table only now, so an empty call such as SUM() fails
        // here.
        const int count = int(args.size());
        if (count < info->minArgs || (info->maxArgs >= 0 && count > info->maxArgs))
            return fail(name,
                        QStringLiteral("%1 takes a different number of arguments").arg(info->name));
        // These functions take exactly one argument, so front() exists. A plain numeric variable
        // is switched to VarRaw so its user-missing values reach the function unchanged; VALUE
        // accepts nothing else.
        if (info->op == FMissing || info->op == FSysmis || info->op == FValue) {
            Expression::Node &arg = m_e->m_nodes[size_t(args.front())];
            if (arg.op == Var)
                arg.op = VarRaw;
            else if (info->op == FValue)
                return fail(name, QStringLiteral("VALUE needs a variable"));
        }
        Expression::Node n;
        n.op = info->op;
        n.args = std::move(args);
        n.string = info->returnsText;
        n.format = format;
        // For the statistical functions, number carries the minimum count, which is 0 when no
        // suffix was given.
        n.number = minimum;
        return add(n);
    }

    const QList<SyntaxToken> &m_t;
    qsizetype m_i;
    qsizetype m_end;
    const Dataset &m_data;
    Expression *m_e;
    QString m_error;
    int m_nesting = 0;
};

// An empty range is rejected before parsing. On any error null is returned and error holds the
// reason.
std::unique_ptr<Expression> Expression::parse(const QList<SyntaxToken> &tokens, qsizetype from,
                                              qsizetype to, const Dataset &data, QString *error)
{
    auto e = std::make_unique<Expression>();
    ExpressionParser parser(tokens, from, to, data, e.get());
    if (from >= to) {
        *error = QStringLiteral("an expression is missing");
        return nullptr;
    }
    if (!parser.run(error))
        return nullptr;
    return e;
}

// Valid only on an Expression returned by parse, whose root is set.
bool Expression::isString() const
{
    return m_nodes[size_t(m_root)].string;
}

double Expression::number(const Dataset &data, qsizetype row) const
{
    return num(m_root, data, row);
}

QString Expression::text(const Dataset &data, qsizetype row) const
{
    return str(m_root, data, row);
}

// Evaluates the numeric node at index for case row, recursing into its children; text operands go
// through str.
double Expression::num(int index, const Dataset &data, qsizetype row) const
{
    const Node &n = m_nodes[size_t(index)];
    auto arg = [&](int i) { return num(n.args[size_t(i)], data, row); };
    auto textArg = [&](int i) { return str(n.args[size_t(i)], data, row); };
    switch (n.op) {
    case Const:
        return n.number;
    // Var turns any of the variable's user-missing values into system-missing. VarRaw, set by
    // parseFunction for VALUE, MISSING and SYSMIS, keeps the stored value.
    case Var:
    case VarRaw: {
        const Variable &v = data.variables.at(n.variable);
        const double x = v.numbers[size_t(row)];
        return n.op == Var && v.missing.contains(x) ? SysMis : x;
    }
    case Neg:
        return -arg(0);
    // Logical operators work on truthOf values, so any nonzero number counts as true.
    case Not: {
        const double a = truthOf(arg(0));
        return isSysMis(a) ? SysMis : 1 - a;
    }
    case Add:
        return arg(0) + arg(1);
    case Sub:
        return arg(0) - arg(1);
    case Mul:
        return arg(0) * arg(1);
    // Division by zero, as in 5/0, gives system-missing, as does a missing operand.
    case Div: {
        const double a = arg(0);
        const double b = arg(1);
        return b == 0 || isSysMis(a) || isSysMis(b) ? SysMis : a / b;
    }
    // A result that is not finite, such as (-8)**0.5 or 10**400, becomes system-missing.
    case Pow: {
        const double a = arg(0);
        const double b = arg(1);
        if (isSysMis(a) || isSysMis(b))
            return SysMis;
        const double r = std::pow(a, b);
        return std::isfinite(r) ? r : SysMis;
    }
    // Three-valued AND: a false left side returns 0 without evaluating the right side. A false
    // right side also gives 0, so missing AND 0 is 0, while missing AND 1 is missing.
    case And: {
        const double a = truthOf(arg(0));
        if (a == 0)
            return 0;
        const double b = truthOf(arg(1));
        if (b == 0)
            return 0;
        return isSysMis(a) || isSysMis(b) ? SysMis : 1;
    }
    // OR mirrors AND: either side true gives 1, so 1 OR missing is 1, while 0 OR missing is
    // missing.
    case Or: {
        const double a = truthOf(arg(0));
        if (a == 1)
            return 1;
        const double b = truthOf(arg(1));
        if (b == 1)
            return 1;
        return isSysMis(a) || isSysMis(b) ? SysMis : 0;
    }
    case Eq:
    case Ne:
    case Lt:
    case Le:
    case Gt:
    // A missing operand makes the comparison missing; otherwise the bool result converts to 1 or
    // 0.
    case Ge: {
        const double a = arg(0);
        const double b = arg(1);
        if (isSysMis(a) || isSysMis(b))
            return SysMis;
        switch (n.op) {
        case Eq:
            return a == b;
        case Ne:
            return a != b;
        case Lt:
            return a < b;
        case Le:
            return a <= b;
        case Gt:
            return a > b;
        default:
            return a >= b;
        }
    }
    case TextEq:
    case TextNe:
    case TextLt:
    case TextLe:
    case TextGt:
    case TextGe: {
        // Trailing spaces are ignored on both sides and the comparison is case-sensitive, so "A" <
        // "a" is 1.
        const int c = rightTrimmed(textArg(0)).compare(rightTrimmed(textArg(1)));
        switch (n.op) {
        case TextEq:
            return c == 0;
        case TextNe:
            return c != 0;
        case TextLt:
            return c < 0;
        case TextLe:
            return c <= 0;
        case TextGt:
            return c > 0;
        default:
            return c >= 0;
        }
    }
    case FAbs:
        return std::fabs(arg(0));
    // Outside the function's domain the result is system-missing, as in SQRT(-4) or LN(0).
    case FSqrt: {
        const double a = arg(0);
        return a >= 0 ? std::sqrt(a) : SysMis;
    }
    case FExp: {
        const double r = std::exp(arg(0));
        return std::isfinite(r) ? r : SysMis;
    }
    case FLn: {
        const double a = arg(0);
        return a > 0 ? std::log(a) : SysMis;
    }
    case FLg10: {
        const double a = arg(0);
        return a > 0 ? std::log10(a) : SysMis;
    }
    // Rounds to the nearest multiple of the second argument, which defaults to 1, with halves
    // rounded away from zero. RND(7.3, 0.5) is round(14.6)*0.5 = 7.5, and RND(2.5) is 3.
    case FRnd: {
        const double a = arg(0);
        const double m = n.args.size() > 1 ? arg(1) : 1.0;
        if (isSysMis(m) || m == 0)
            return SysMis;
        return std::round(a / m) * m;
    }
    case FTrunc:
        return std::trunc(arg(0));
    // A zero dividend with a non-missing divisor gives 0, even MOD(0, 0). Otherwise a zero divisor
    // gives missing, and the sign follows the dividend, so MOD(-7, 3) is -1.
    case FMod: {
        const double a = arg(0);
        const double b = arg(1);
        if (a == 0 && !isSysMis(b))
            return 0;
        if (isSysMis(a) || isSysMis(b) || b == 0)
            return SysMis;
        return std::fmod(a, b);
    }
    case FSum:
    case FMean:
    case FMin:
    case FMax:
    case FSd:
    case FNvalid: {
        // Only non-missing arguments are kept; NVALID returns their count.
        std::vector<double> valid;
        for (int i = 0; i < int(n.args.size()); ++i) {
            const double a = arg(i);
            if (!isSysMis(a))
                valid.push_back(a);
        }
        if (n.op == FNvalid)
            return double(valid.size());
        // The required count is the suffix minimum when one was given, otherwise 2 for SD and 1
        // for the others. MEAN.2(1, missing, missing) has one valid value and is therefore
        // missing.
        const size_t need = n.number > 0 ? size_t(n.number) : (n.op == FSd ? 2 : 1);
        if (valid.size() < need)
            return SysMis;
        switch (n.op) {
        case FMin:
            return *std::min_element(valid.begin(), valid.end());
        case FMax:
            return *std::max_element(valid.begin(), valid.end());
        default:
            break;
        }
        // Sums are taken in long double. SD uses the n-1 divisor: SD(1, 2, 3) has mean 2 and
        // squared deviations totalling 2, so the variance is 1 and the result is 1.
        long double sum = 0;
        for (const double v : valid)
            sum += v;
        if (n.op == FSum)
            return double(sum);
        const long double mean = sum / valid.size();
        if (n.op == FMean)
            return double(mean);
        long double ss = 0;
        for (const double v : valid)
            ss += (v - mean) * (v - mean);
        return double(std::sqrt(ss / (valid.size() - 1)));
    }
    // For a variable argument, MISSING asks the variable itself through isMissing for this row.
    // Any other argument counts as missing only when it evaluates to system-missing.
    case FMissing: {
        const Node &a = m_nodes[size_t(n.args[0])];
        if (a.op == VarRaw)
            return data.variables.at(a.variable).isMissing(row) ? 1 : 0;
        if (a.op == TextVar)
            return data.variables.at(a.variable).isMissing(row) ? 1 : 0;
        return isSysMis(arg(0)) ? 1 : 0;
    }
    case FSysmis:
        return m_nodes[size_t(n.args[0])].string ? 0 : (isSysMis(arg(0)) ? 1 : 0);
    // The argument is a VarRaw node, so its user-missing values come back as stored.
    case FValue:
        return arg(0);
    // Counts UTF-16 code units, trailing spaces included.
    case FLength:
        return double(textArg(0).size());
    // Surrounding whitespace is ignored. Text that does not convert, or that converts to an
    // infinite value, gives missing.
    case FNumber: {
        bool ok = false;
        const double v = textArg(0).trimmed().toDouble(&ok);
        return ok && std::isfinite(v) ? v : SysMis;
    }
    // Text ops reaching num give system-missing.
    default:
        return SysMis;
    }
}

// Evaluates a text node for case row, calling num for numeric arguments such as SUBSTR's position.
QString Expression::str(int index, const Dataset &data, qsizetype row) const
{
    const Node &n = m_nodes[size_t(index)];
    auto textArg = [&](int i) { return str(n.args[size_t(i)], data, row); };
    auto arg = [&](int i) { return num(n.args[size_t(i)], data, row); };
    switch (n.op) {
    case ConstText:
        return n.text;
    case TextVar:
        return data.variables.at(n.variable).strings.at(row);
    case FConcat: {
        QString out;
        for (int i = 0; i < int(n.args.size()); ++i)
            out += textArg(i);
        return out;
    }
    case FUpcase:
        return textArg(0).toUpper();
    case FLower:
        return textArg(0).toLower();
    // Positions are one-based and cut to integers: SUBSTR("hello", 2, 3) takes mid(1, 3), which is
    // "ell", and a position of 2.7 acts as 2. A position outside 1 to the length, or a negative
    // length, gives empty text. The length defaults to the whole text and mid stops at the end.
    case FSubstr: {
        const QString s = textArg(0);
        const double pos = arg(1);
        const double len = n.args.size() > 2 ? arg(2) : double(s.size());
        if (isSysMis(pos) || isSysMis(len) || pos < 1 || pos > s.size() || len < 0)
            return QString();
        return s.mid(qsizetype(pos) - 1, qsizetype(std::min<double>(len, double(s.size()))));
    }
    // The pad character defaults to a space, and a second argument that is not exactly one
    // character leaves the text unchanged. LTRIM("xxab", "x") gives "ab".
    case FLtrim:
    case FRtrim: {
        const QString s = textArg(0);
        QChar c = u' ';
        if (n.args.size() > 1) {
            const QString t = textArg(1);
            if (t.size() != 1)
                return s;
            c = t.front();
        }
        qsizetype b = 0;
        qsizetype e = s.size();
        if (n.op == FLtrim) {
            while (b < e && s.at(b) == c)
                ++b;
        } else {
            while (e > b && s.at(e - 1) == c)
                --e;
        }
        return s.mid(b, e - b);
    }
    // Renders the number with the format parsed from the second argument.
    case FString:
        return n.format.render(arg(0));
    default:
        return QString();
    }
}
