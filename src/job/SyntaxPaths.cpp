#include "SyntaxPaths.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// A command that starts on the line ("+" or "-" mark a command's start in batch syntax) and
// names its file there; the file name is the third group, its quote the second.
const QRegularExpression &insertCommand()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\s*[+-]?\\s*(?:INSERT|INCLUDE)\\b[^'\"]*?\\bFILE\\s*=\\s*)(['\"])((?:(?!"
                       "\\2).|\\2\\2)*)\\2"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The commands whose file a run resolves from the syntax file's folder: the inserted files,
// and the data files that GET DATA and GET FILE read and SAVE writes.
const QRegularExpression &fileCommand()
{
    static const QRegularExpression re(
        QStringLiteral(
            "^(\\s*[+-]?\\s*(?:INSERT|INCLUDE|GET|SAVE)\\b[^'\"]*?\\b(?:OUT)?FILE\\s*=\\s*)(['"
            "\"])((?:(?!\\2).|\\2\\2)*)\\2"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool needsFolder(const QString &name)
{
    // Absolute names, and names written on Windows with a drive or a share, stay as given.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('/')) &&
           !name.startsWith(QLatin1Char('\\')) &&
           !(name.size() >= 2 && name.at(1) == QLatin1Char(':'));
}

QString withFolder(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}
} // namespace

bool SyntaxPaths::mayNameFile(QByteArrayView bytes)
{
    static constexpr char word[] = "file";
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        if ((bytes.at(i) | 0x20) != 'f')
            continue;
        qsizetype k = 1;
        while (k < 4 && (bytes.at(i + k) | 0x20) == word[k])
            ++k;
        if (k == 4)
            return true;
    }
    return false;
}

QString SyntaxPaths::anchored(const QString &line, const QString &folder)
{
    const QRegularExpressionMatch m = fileCommand().match(line);
    if (!m.hasMatch() || !needsFolder(m.captured(3)))
        return line;
    const QString quote = m.captured(2);
    QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    prefix.replace(quote, quote + quote); // a quote in a quoted name is doubled
    return line.left(m.capturedStart(3)) + prefix + line.mid(m.capturedStart(3));
}

QList<SyntaxPaths::Inserted> SyntaxPaths::insertedFiles(const QString &text, const QString &folder)
{
    QList<Inserted> found;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = insertCommand().match(lines.at(i));
        if (!m.hasMatch())
            continue;
        const QString quote = m.captured(2);
        QString name = m.captured(3);
        name.replace(quote + quote, quote);
        found.append({int(i + 1), needsFolder(name) ? withFolder(folder, name) : name});
    }
    return found;
}
