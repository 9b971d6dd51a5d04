#include "ProductInfo.h"

#include "Platform.h"

#include <QFile>
#include <QStringDecoder>

namespace {

constexpr qsizetype kMaxValueLength = 254; // what a 255-character buffer holds

// Initialisation files come as UTF-8, UTF-16 with a byte order mark, or the old ANSI code page.
QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(QByteArrayView(bytes).sliced(2));
    const QByteArrayView body =
        bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid())
        return ansi.decode(body);
    return QString::fromLatin1(body);
}

} // namespace

// A small reader of its own: QSettings' INI format gives backslashes and some keys a meaning
// of their own. Section and key names are case-insensitive; the first match wins; blanks
// around names and values and one pair of enclosing quotes are dropped; ";" starts a comment.
QString ProductInfo::read(const QString &infFile, const QString &key)
{
    QFile file(infFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = decodeText(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool inProduct = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QStringView name = close < 0 ? line.mid(1) : line.mid(1, close - 1);
            inProduct = name.trimmed().compare(QLatin1String("Product"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inProduct)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QStringView value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 &&
            (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.size() > kMaxValueLength ? QString() : value.toString();
    }
    return {};
}

QString ProductInfo::infPath()
{
    return Platform::programFolder() + QStringLiteral("/qorvprod.inf");
}

QString ProductInfo::registryRoot()
{
    return read(infPath(), QStringLiteral("RegistryRoot"));
}

QString ProductInfo::version()
{
    return read(infPath(), QStringLiteral("Version"));
}

QString ProductInfo::basePath()
{
    static const QString base =
        QStringLiteral("Software\\Qorv\\") + registryRoot() + QStringLiteral("\\");
    return base;
}
