/*
 * Runs the data commands of a job against one working data set. execute decides from the command's
 * first word whether it is a data command at all, then tokenizes it. It dispatches on the leading
 * keywords to a private handler here or to Transformations and Procedures, passing the tokens, the
 * index of the first argument and the data set. The handlers change m_data in place. m_active
 * records whether a data set has been read, and while it is false only GET runs. NotMine tells the
 * caller to record the command without running it.
 */
#include "DataSession.h"

#include "CommandTokens.h"
#include "CsvReader.h"
#include "DataFile.h"
#include "FileNames.h"
#include "OutputDocument.h"
#include "Procedures.h"
#include "Transformations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A relative name of a file to read is looked up in the current directory, then beside the
// syntax file; a file to write goes to the current directory.
QString resolved(const QString &name, const QString &folder)
{
    // Absolute names are used as they stand; only relative names are searched.
    if (!QFileInfo(name).isRelative())
        return name;
    // Existence is checked on the path FileNames::ioPath gives, but the plain absolute name is
    // what is returned.
    if (QFileInfo::exists(FileNames::ioPath(name)))
        return QDir::current().absoluteFilePath(name);
    const QString beside = QDir(folder).filePath(name);
    // When the file exists in neither place, the current-directory path is returned anyway.
    return QFileInfo::exists(FileNames::ioPath(beside)) ? beside
                                                        : QDir::current().absoluteFilePath(name);
}

QString outputPath(const QString &name)
{
    return QDir::current().absoluteFilePath(name);
}

// Unlike isKeyword, this needs the whole word (case ignored), so IF, DATA, FILE, OUTFILE, ADD and
// LIST cannot be abbreviated.
bool isWord(const SyntaxToken &t, const char *word)
{
    return t.isName() && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The quoted file name of FILE= or OUTFILE= from token i on.
bool fileName(const CommandTokens &c, qsizetype i, QString *name, QString *error)
{
    // The equals sign is optional, so FILE='x' and FILE 'x' both work. An empty quoted name is
    // rejected like a missing one.
    if (c.at(i).isPunct("="))
        ++i;
    if (c.at(i).type != SyntaxToken::String || c.at(i).text.isEmpty()) {
        *error = c.where(i) + QStringLiteral("a quoted file name expected");
        return false;
    }
    *name = c.at(i).text;
    return true;
}

} // namespace

DataSession::Result DataSession::execute(const QString &text, const QString &folder,
                                         OutputDocument *out, QString *error)
{
    // Leading keywords of the commands this class handles. Any abbreviation keywordMatches accepts
    // also counts as a match.
    static const char *const dataCommands[] = {
        "GET",          "SAVE",      "COMPUTE", "IF",           "RECODE",  "SELECT",
        "FILTER",       "WEIGHT",    "SORT",    "VARIABLE",     "VALUE",   "ADD",
        "MISSING",      "FORMATS",   "STRING",  "NUMERIC",      "EXECUTE", "FREQUENCIES",
        "DESCRIPTIVES", "CROSSTABS", "MEANS",   "CORRELATIONS", "LIST",    "GRAPH"};
    // The first run of letters in the trimmed text, e.g. "SELECT" from "SELECT IF (x > 1).", used
    // before any tokenizing.
    const QString word = text.trimmed().section(QRegularExpression(QStringLiteral("[^A-Za-z]")), 0,
                                                0, QString::SectionSkipEmpty);
    const bool mine =
        std::any_of(std::begin(dataCommands), std::end(dataCommands),
                    [&](const char *k) { return SyntaxLexer::keywordMatches(word, k); });
    // Without a data set only GET can compute; the rest is recorded as before.
    if (!mine || (!m_active && !SyntaxLexer::keywordMatches(word, "GET")))
        return Result::NotMine;
    CommandTokens c;
    QString lexError;
    if (!c.tokenize(text, &lexError)) {
        *error = lexError;
        return Result::Failed;
    }
    if (c.tokens.size() < 2 || !c.at(0).isName())
        return Result::NotMine;
    const SyntaxToken &first = c.at(0);
    const SyntaxToken &second = c.at(1);
    auto done = [](bool ok) { return ok ? Result::Done : Result::Failed; };

    // GET is handled before the m_active check because reading a data set is what makes the
    // session active.
    if (first.isKeyword("GET") && first.text.size() == 3) {
        if (isWord(second, "DATA")) {
            if (!getData(c, 2, folder, error))
                return Result::Failed;
            m_active = true;
            return Result::Done;
        }
        if (isWord(second, "FILE")) {
            QString name;
            if (!fileName(c, 2, &name, error))
                return Result::Failed;
            // Files of other programs are not read here; the command is only recorded.
            if (!name.endsWith(QLatin1String(".qsd"), Qt::CaseInsensitive)) {
                m_active = false;
                return Result::NotMine;
            }
            // Loading into a local data set means a failed load leaves m_data and m_active as they
            // were.
            Dataset loaded;
            if (!DataFile::load(resolved(name, folder), &loaded, error))
                return Result::Failed;
            m_data = std::move(loaded);
            m_active = true;
            return Result::Done;
        }
        return Result::NotMine;
    }
    if (!m_active)
        return Result::NotMine;

    // SAVE always writes relative to the current directory and never beside the syntax file.
    if (first.isKeyword("SAVE") && isWord(second, "OUTFILE")) {
        QString name;
        if (!fileName(c, 2, &name, error))
            return Result::Failed;
        return done(DataFile::save(m_data, outputPath(name), error));
    }
    // Each handler gets the index of its first argument token: 1 after one keyword, 2 after pairs
    // such as SELECT IF or SORT CASES, and 3 after ADD VALUE LABELS.
    if (first.isKeyword("COMPUTE"))
        return done(Transformations::compute(c, 1, m_data, error));
    if (isWord(first, "IF"))
        return done(Transformations::ifCommand(c, 1, m_data, error));
    if (first.isKeyword("RECODE"))
        return done(Transformations::recode(c, 1, m_data, error));
    if (first.isKeyword("SELECT") && isWord(second, "IF"))
        return done(Transformations::selectIf(c, 2, m_data, error));
    if (first.isKeyword("SORT") && second.isKeyword("CASES"))
        return done(Transformations::sortCases(c, 2, m_data, error));
    if (first.isKeyword("FILTER"))
        return done(weightOrFilter(c, 1, false, error));
    if (first.isKeyword("WEIGHT"))
        return done(weightOrFilter(c, 1, true, error));
    if (first.isKeyword("VARIABLE") && second.isKeyword("LABELS"))
        return done(variableLabels(c, 2, error));
    if (first.isKeyword("VALUE") && second.isKeyword("LABELS"))
        return done(valueLabels(c, 2, false, error));
    if (isWord(first, "ADD") && second.isKeyword("VALUE") && c.at(2).isKeyword("LABELS"))
        return done(valueLabels(c, 3, true, error));
    if (first.isKeyword("MISSING") && second.isKeyword("VALUES"))
        return done(missingValues(c, 2, error));
    if (first.isKeyword("FORMATS"))
        return done(formats(c, 1, error));
    if (first.isKeyword("STRING"))
        return done(declare(c, 1, true, error));
    if (first.isKeyword("NUMERIC"))
        return done(declare(c, 1, false, error));
    // EXECUTE has nothing to do, because each transformation was applied when its own command ran.
    if (first.isKeyword("EXECUTE"))
        return Result::Done;
    if (first.isKeyword("FREQUENCIES"))
        return done(Procedures::frequencies(c, 1, m_data, out, error));
    if (first.isKeyword("DESCRIPTIVES"))
        return done(Procedures::descriptives(c, 1, m_data, out, error));
    if (first.isKeyword("CROSSTABS"))
        return done(Procedures::crosstabs(c, 1, m_data, out, error));
    if (first.isKeyword("MEANS"))
        return done(Procedures::means(c, 1, m_data, out, error));
    if (first.isKeyword("CORRELATIONS"))
        return done(Procedures::correlations(c, 1, m_data, out, error));
    if (first.isKeyword("GRAPH"))
        return done(Procedures::graph(c, 1, m_data, out, error));
    if (isWord(first, "LIST"))
        return done(Procedures::list(c, 1, m_data, out, error));
    return Result::NotMine;
}

bool DataSession::getData(const CommandTokens &c, qsizetype from, const QString &folder,
                          QString *error)
{
    CsvReader::Options options;
    QString file;
    // Subcommands are read in order, and a later one of a kind replaces an earlier one. A second
    // /FILE replaces the first, and a second /DELIMITERS clears the first set.
    for (const CommandTokens::Subcommand &s : c.subcommands(from)) {
        const SyntaxToken &v = c.at(s.begin);
        // A section with no name and no tokens is skipped.
        if (s.name.isEmpty() && s.begin == s.end)
            continue;
        if (SyntaxLexer::keywordMatches(s.name, "TYPE")) {
            if (!v.isKeyword("TXT")) {
                *error = c.where(s.begin) + QStringLiteral("only /TYPE=TXT is read");
                return false;
            }
        } else if (s.name == u"FILE") {
            if (v.type != SyntaxToken::String) {
                *error = c.where(s.begin) + QStringLiteral("a quoted file name expected");
                return false;
            }
            file = v.text;
        } else if (SyntaxLexer::keywordMatches(s.name, "DELIMITERS")) {
            if (v.type != SyntaxToken::String || v.text.isEmpty()) {
                *error = c.where(s.begin) + QStringLiteral("quoted delimiters expected");
                return false;
            }
            QString d = v.text;
            // The two characters backslash and t become a tab, so '\t,' gives a tab and a comma.
            // Each delimiter must be ASCII and no line break, and is stored as one byte.
            d.replace(QLatin1String("\\t"), QLatin1String("\t"));
            options.delimiters.clear();
            for (const QChar ch : d) {
                if (ch.unicode() > 0x7F || ch == u'\n' || ch == u'\r') {
                    *error = c.where(s.begin) + QStringLiteral("delimiters must be ASCII");
                    return false;
                }
                options.delimiters += char(ch.unicode());
            }
        } else if (SyntaxLexer::keywordMatches(s.name, "QUALIFIER")) {
            // An empty quoted qualifier is allowed and stored as 0, meaning none; otherwise it
            // must be exactly one ASCII character.
            if (v.type != SyntaxToken::String || v.text.size() > 1 ||
                (v.text.size() == 1 && v.text.front().unicode() > 0x7F)) {
                *error = c.where(s.begin) + QStringLiteral("one quoted ASCII character expected");
                return false;
            }
            options.qualifier = v.text.isEmpty() ? 0 : char(v.text.front().unicode());
        } else if (SyntaxLexer::keywordMatches(s.name, "FIRSTCASE")) {
            // FIRSTCASE must be a whole number from 1 to 1e9, so the conversion to int stays in
            // range.
            if (v.type != SyntaxToken::Number || v.number < 1 || v.number > 1e9 ||
                v.number != std::floor(v.number)) {
                *error = c.where(s.begin) + QStringLiteral("a line number expected");
                return false;
            }
            options.firstCase = int(v.number);
        } else if (SyntaxLexer::keywordMatches(s.name, "ENCODING")) {
            // Case and hyphens are ignored, so 'utf-8', 'UTF8' and 'Windows-1252' all match, and
            // 'CP1252' also selects Windows-1252.
            const QString e = v.text.toUpper().remove(QLatin1Char('-'));
            if (e == u"UTF8")
                options.windows1252 = false;
            else if (e == u"WINDOWS1252" || e == u"CP1252")
                options.windows1252 = true;
            else {
                *error = c.where(s.begin) +
                         QStringLiteral("the encoding must be 'UTF-8' or 'WINDOWS-1252'");
                return false;
            }
        } else if (SyntaxLexer::keywordMatches(s.name, "VARIABLES")) {
            // Tokens are read in pairs of a name and its format. For example, "age F3.0 city A20"
            // adds two columns in that order.
            for (qsizetype i = s.begin; i < s.end; i += 2) {
                DisplayFormat f;
                if (!c.at(i).isName() || !c.at(i + 1).isName() ||
                    !DisplayFormat::parse(c.at(i + 1).text, &f) || i + 1 >= s.end) {
                    *error = c.where(i) + QStringLiteral("a name and a format such as F8.2 or "
                                                         "A10 expected");
                    return false;
                }
                options.columns.append({c.at(i).text, f});
            }
        } else if (SyntaxLexer::keywordMatches(s.name, "ARRANGEMENT")) {
            if (!v.isKeyword("DELIMITED")) {
                *error = c.where(s.begin) + QStringLiteral("only /ARRANGEMENT=DELIMITED is read");
                return false;
            }
        } else if (!SyntaxLexer::keywordMatches(s.name, "IMPORTCASE")) {
            *error = QStringLiteral("at character %1: unknown subcommand /%2")
                         .arg(s.pos + 1)
                         .arg(s.name);
            return false;
        }
    }
    if (file.isEmpty()) {
        *error = QStringLiteral("GET DATA needs /FILE");
        return false;
    }
    Dataset loaded;
    // Read into a local set so that a failed read keeps the current data. execute sets m_active
    // only after this returns true.
    if (!CsvReader::readFile(resolved(file, folder), options, &loaded, error))
        return false;
    m_data = std::move(loaded);
    return true;
}

bool DataSession::weightOrFilter(const CommandTokens &c, qsizetype from, bool weight,
                                 QString *error)
{
    QString &name = weight ? m_data.weightName : m_data.filterName;
    // OFF must be the only argument, and it clears the weight or filter. Otherwise exactly BY and
    // one existing numeric variable are required, and only its name is stored.
    if (c.at(from).isKeyword("OFF") && from + 1 == c.endIndex()) {
        name.clear();
        return true;
    }
    if (!c.at(from).isKeyword("BY") || !c.at(from + 1).isName() || from + 2 != c.endIndex()) {
        *error = c.where(from) + QStringLiteral("BY variable or OFF expected");
        return false;
    }
    const Variable *v = m_data.find(c.at(from + 1).text);
    if (!v) {
        *error = c.where(from + 1) + QStringLiteral("unknown variable %1").arg(c.at(from + 1).text);
        return false;
    }
    if (v->isString()) {
        *error = c.where(from + 1) + QStringLiteral("%1 is a string variable").arg(v->name);
        return false;
    }
    name = v->name;
    return true;
}

bool DataSession::variableLabels(const CommandTokens &c, qsizetype from, QString *error)
{
    QList<int> vars;
    // Variable lists and quoted labels alternate, and each label goes to every variable listed
    // since the previous label. For example, "a b 'X' c 'Y'" labels a and b X and c Y. Slashes are
    // skipped.
    for (qsizetype i = from; i < c.endIndex();) {
        if (c.at(i).isPunct("/")) {
            ++i;
            continue;
        }
        if (c.at(i).type == SyntaxToken::String) {
            if (vars.isEmpty()) {
                *error = c.where(i) + QStringLiteral("a variable name expected before the label");
                return false;
            }
            for (const int v : vars)
                m_data.variables[v].label = c.at(i).text;
            vars.clear();
            ++i;
            continue;
        }
        // c.variables reads variable names from i and moves i past them.
        if (!c.variables(&i, c.endIndex(), m_data, &vars, error))
            return false;
    }
    // A trailing list without a label fails the command, but labels set earlier in the same
    // command stay applied.
    if (!vars.isEmpty()) {
        *error = QStringLiteral("a variable label is missing");
        return false;
    }
    return true;
}

bool DataSession::valueLabels(const CommandTokens &c, qsizetype from, bool add, QString *error)
{
    // Each slash-separated section is a variable list followed by value and label pairs. All
    // variables in a section must be of one kind, and that kind decides whether values are quoted
    // texts or numbers.
    for (const CommandTokens::Subcommand &s : c.sections(from)) {
        qsizetype i = s.begin;
        QList<int> vars;
        if (!c.variables(&i, s.end, m_data, &vars, error))
            return false;
        bool textual = false;
        for (int k = 0; k < vars.size(); ++k) {
            const bool str = m_data.variables.at(vars.at(k)).isString();
            if (k > 0 && str != textual) {
                *error = c.where(s.begin) + QStringLiteral("string and numeric variables mixed");
                return false;
            }
            textual = str;
        }
        QMap<double, QString> numbers;
        QMap<QString, QString> texts;
        while (i < s.end) {
            double sign = 1;
            // A minus sign is a token of its own, so "-1 'Refused'" is read as sign -1 times the
            // number 1.
            if (c.at(i).isPunct("-")) {
                sign = -1;
                ++i;
            }
            const SyntaxToken &value = c.at(i);
            const SyntaxToken &label = c.at(i + 1);
            const bool ok =
                label.type == SyntaxToken::String && i + 1 < s.end &&
                (textual ? value.type == SyntaxToken::String : value.type == SyntaxToken::Number);
            if (!ok) {
                *error = c.where(i) + (textual ? QStringLiteral("a quoted value and its label "
                                                                "expected")
                                               : QStringLiteral("a number and its label "
                                                                "expected"));
                return false;
            }
            // Within a section a repeated value keeps its last label, because map insertion
            // replaces.
            if (textual)
                texts.insert(value.text, label.text);
            else
                numbers.insert(sign * value.number, label.text);
            i += 2;
        }
        for (const int v : vars) {
            Variable &var = m_data.variables[v];
            // VALUE LABELS replaces a variable's labels. ADD VALUE LABELS keeps the existing ones
            // and overwrites only values given again.
            if (!add) {
                var.numberLabels.clear();
                var.textLabels.clear();
            }
            var.numberLabels.insert(numbers);
            var.textLabels.insert(texts);
        }
    }
    return true;
}

bool DataSession::missingValues(const CommandTokens &c, qsizetype from, QString *error)
{
    qsizetype i = from;
    while (i < c.endIndex()) {
        if (c.at(i).isPunct("/")) {
            ++i;
            continue;
        }
        QList<int> vars;
        if (!c.variables(&i, c.endIndex(), m_data, &vars, error))
            return false;
        if (!c.at(i).isPunct("(")) {
            *error = c.where(i) + QStringLiteral("missing values in parentheses expected");
            return false;
        }
        ++i;
        // The first listed variable decides how the values in parentheses are read; the others are
        // checked against it only after parsing.
        const bool textual = m_data.variables.at(vars.first()).isString();
        MissingValues m;
        // Commas between values are optional separators and are skipped.
        while (!c.at(i).isPunct(")")) {
            if (i >= c.endIndex()) {
                *error = c.where(i) + QStringLiteral("\")\" expected");
                return false;
            }
            if (c.at(i).isPunct(",")) {
                ++i;
                continue;
            }
            if (textual) {
                if (c.at(i).type != SyntaxToken::String) {
                    *error = c.where(i) + QStringLiteral("a quoted value expected");
                    return false;
                }
                m.strings.append(c.at(i).text);
                ++i;
                continue;
            }
            // LO/LOWEST and HI/HIGHEST give infinite ends, so "(LO THRU 0)" stores a range from
            // minus infinity to 0.
            auto number = [&](double *v) {
                if (c.at(i).isKeyword("LOWEST") || c.at(i).isKeyword("LO")) {
                    *v = -std::numeric_limits<double>::infinity();
                    ++i;
                    return true;
                }
                if (c.at(i).isKeyword("HIGHEST") || c.at(i).isKeyword("HI")) {
                    *v = std::numeric_limits<double>::infinity();
                    ++i;
                    return true;
                }
                double sign = 1;
                if (c.at(i).isPunct("-")) {
                    sign = -1;
                    ++i;
                }
                if (c.at(i).type != SyntaxToken::Number)
                    return false;
                *v = sign * c.at(i).number;
                ++i;
                return true;
            };
            double low = 0;
            if (!number(&low)) {
                *error = c.where(i) + QStringLiteral("a number expected");
                return false;
            }
            // A number followed by THRU opens a range, and only one range is allowed per list.
            if (c.at(i).isKeyword("THRU")) {
                ++i;
                double high = 0;
                if (!number(&high) || m.hasRange) {
                    *error = c.where(i) + QStringLiteral("one range with its end expected");
                    return false;
                }
                m.hasRange = true;
                m.low = low;
                m.high = high;
            } else {
                m.values.append(low);
            }
        }
        ++i;
        // A range counts as two values. Three single values pass, as do one range and one value,
        // e.g. (LO THRU 0, 99), but a range and two values fail.
        if (m.values.size() + m.strings.size() + (m.hasRange ? 2 : 0) > 3) {
            *error = c.where(i - 1) + QStringLiteral("at most three missing values, or a range "
                                                     "and one value");
            return false;
        }
        for (const int v : vars) {
            if (m_data.variables.at(v).isString() != textual) {
                *error = QStringLiteral("string and numeric variables mixed in MISSING VALUES");
                return false;
            }
        }
        // Every variable in the list gets the same set, replacing what it had.
        for (const int v : vars)
            m_data.variables[v].missing = m;
    }
    return true;
}

bool DataSession::formats(const CommandTokens &c, qsizetype from, QString *error)
{
    qsizetype i = from;
    while (i < c.endIndex()) {
        if (c.at(i).isPunct("/")) {
            ++i;
            continue;
        }
        QList<int> vars;
        if (!c.variables(&i, c.endIndex(), m_data, &vars, error))
            return false;
        DisplayFormat f;
        // The format takes exactly three tokens: "(", a format word such as F8.2, and ")".
        if (!c.at(i).isPunct("(") || !DisplayFormat::parse(c.at(i + 1).text, &f) ||
            !c.at(i + 2).isPunct(")")) {
            *error = c.where(i) + QStringLiteral("a format in parentheses expected, e.g. (F8.2)");
            return false;
        }
        for (const int v : vars) {
            Variable &var = m_data.variables[v];
            // String formats fit only string variables and numeric formats only numeric ones. One
            // mismatch rejects the whole list before any format is set.
            if (var.isString() != f.isString()) {
                *error =
                    c.where(i + 1) +
                    QStringLiteral("format %1 does not fit variable %2").arg(f.name(), var.name);
                return false;
            }
        }
        for (const int v : vars)
            m_data.variables[v].format = f;
        i += 3;
    }
    return true;
}

bool DataSession::declare(const CommandTokens &c, qsizetype from, bool string, QString *error)
{
    qsizetype i = from;
    while (i < c.endIndex()) {
        if (c.at(i).isPunct("/")) {
            ++i;
            continue;
        }
        QStringList names;
        if (!c.names(&i, c.endIndex(), &names, error))
            return false;
        // Without parentheses, NUMERIC variables get F8.2, while STRING always needs an explicit
        // width.
        DisplayFormat f{QStringLiteral("F"), 8, 2};
        if (c.at(i).isPunct("(")) {
            if (!DisplayFormat::parse(c.at(i + 1).text, &f) || !c.at(i + 2).isPunct(")")) {
                *error = c.where(i) + QStringLiteral("a format in parentheses expected");
                return false;
            }
            i += 3;
        } else if (string) {
            *error = c.where(i) + QStringLiteral("STRING needs a width, e.g. (A10)");
            return false;
        }
        if (f.isString() != string) {
            *error = c.where(i) + QStringLiteral("format %1 does not fit %2")
                                      .arg(f.name(), string ? QStringLiteral("STRING")
                                                            : QStringLiteral("NUMERIC"));
            return false;
        }
        for (int k = 0; k < names.size(); ++k) {
            // A name fails if the data set already has it or if it appears again later in the same
            // list, e.g. "NUMERIC x y x" fails on x.
            if (m_data.indexOf(names.at(k)) >= 0 || names.indexOf(names.at(k), k + 1) > k) {
                *error = QStringLiteral("variable %1 is defined twice").arg(names.at(k));
                return false;
            }
        }
        // Variables from earlier slash groups are already added when a later group fails.
        for (const QString &name : names) {
            if (!m_data.addVariable(name, f, error))
                return false;
        }
    }
    return true;
}
