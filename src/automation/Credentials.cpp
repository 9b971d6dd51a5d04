/*
 * Makes reversible hexadecimal credential texts by combining the UTF-8 bytes with a fixed
 * repeating key, and the one-way authentication string by PBKDF2.
 */
#include "Credentials.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>

#include <algorithm>
#include <cctype>

namespace {
const QByteArray CredentialKey = "Qorv-darerur-credential";
constexpr int AuthenticationBytes = 32;

// Byte i is combined with key byte i modulo the key length. Applying it twice gives the bytes
// back, so encoding and decoding share it.
QByteArray xorWithKey(QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes.at(i) ^ CredentialKey.at(i % CredentialKey.size()));
    return bytes;
}
} // namespace

QString Credentials::credentialText(const QString &credential)
{
    return QString::fromLatin1(xorWithKey(credential.toUtf8()).toHex().toUpper());
}

QString Credentials::decodeCredentialText(const QString &text, bool *ok)
{
    const QByteArray hex = text.toLatin1();
    // Only an even number of hex digits passes: "4A5" and "4G" both give an empty string with *ok
    // false, while an empty text is valid and decodes to empty.
    const bool valid = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char c) {
                           return isxdigit(uchar(c));
                       });
    if (ok)
        *ok = valid;
    if (!valid)
        return QString();
    return QString::fromUtf8(xorWithKey(QByteArray::fromHex(hex)));
}

QString Credentials::authenticationString(const QString &guid, const QString &password)
{
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), guid.toUtf8(), AuthenticationIterations,
        AuthenticationBytes);
    return QString::fromLatin1(key.toHex().toUpper());
}
