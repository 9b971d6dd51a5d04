#include "StatsApplication.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>

namespace {

const QByteArray CredentialKey = "Qorv-darerur-credential";

} // namespace

bool StatsApplication::logOn(const QString &user, const QString &password, int flag,
                             QString *diagnostic)
{
    Q_UNUSED(user);
    Q_UNUSED(password);
    Q_UNUSED(flag);
    if (!connectionString.trimmed().isEmpty()) {
        loggedOn = false;
        if (diagnostic)
            *diagnostic = QStringLiteral("log-on refused: only the local machine is served, not "
                                         "the server \"%1\"")
                              .arg(connectionString);
        return false;
    }
    loggedOn = true;
    return true;
}

SyntaxEngine::Outcome StatsApplication::runSyntax(const QString &path, bool batch, bool stopOnError)
{
    SyntaxEngine engine(&outputDocument());
    return engine.runFile(path, batch, stopOnError);
}

bool StatsApplication::saveAs(DocumentKind kind, const QString &path, QString *error)
{
    if (kind == Draft)
        return writeFileAtomically(path, draft.toRtf(), error);
    return viewer.saveViewer(path, error);
}

QString StatsApplication::credentialText(const QString &credential)
{
    QByteArray bytes = credential.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes.at(i) ^ CredentialKey.at(i % CredentialKey.size()));
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString StatsApplication::decodeCredentialText(const QString &text, bool *ok)
{
    const QByteArray hex = text.toLatin1();
    const bool valid = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char c) {
                           return isxdigit(uchar(c));
                       });
    if (ok)
        *ok = valid;
    if (!valid)
        return QString();
    QByteArray bytes = QByteArray::fromHex(hex);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes.at(i) ^ CredentialKey.at(i % CredentialKey.size()));
    return QString::fromUtf8(bytes);
}

QString StatsApplication::authenticationString(const QString &guid, const QString &password)
{
    const QByteArray data = guid.toUtf8() + '\n' + password.toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toUpper());
}
