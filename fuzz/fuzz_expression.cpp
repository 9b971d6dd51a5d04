// Expressions of COMPUTE, IF and SELECT IF: the input is the expression's text, parsed against
// a small data set and evaluated on each of its cases.
#include "Expression.h"
#include "SyntaxLexer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const Dataset &sample()
{
    static const Dataset data = [] {
        Dataset d;
        d.cases = 3;
        QString error;
        d.addVariable(QStringLiteral("x"), DisplayFormat(), &error);
        d.addVariable(QStringLiteral("y"), DisplayFormat(), &error);
        d.addVariable(QStringLiteral("s"), DisplayFormat{QStringLiteral("A"), 8, 0}, &error);
        d.variables[0].numbers = {1.5, -0.0, 1e308};
        d.variables[1].numbers = {0, SysMis, 9};
        d.variables[1].missing.values = {9};
        d.variables[2].strings.set(0, QStringLiteral(" ab "));
        d.variables[2].strings.set(2, QStringLiteral("x\u00e9"));
        return d;
    }();
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<SyntaxToken> tokens;
    QString error;
    if (!SyntaxLexer::tokenize(text, &tokens, &error))
        return 0;
    const Dataset &d = sample();
    const std::unique_ptr<Expression> e =
        Expression::parse(tokens, 0, tokens.size() - 1, d, &error);
    if (!e) {
        if (error.isEmpty())
            std::abort(); // a rejected expression always says why
        return 0;
    }
    for (qsizetype r = 0; r < d.cases; ++r) {
        if (e->isString())
            e->text(d, r);
        else
            e->number(d, r);
    }
    return 0;
}
