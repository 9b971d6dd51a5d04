#pragma once

#include <QString>

// The credential texts and the authentication string shared by the statistics application
// (which makes them for the program) and the publishing server (which checks them).
namespace Credentials {

// PBKDF2-HMAC-SHA256 rounds of the authentication string: slow enough that a stolen string
// costs a guesser real time per password, fast enough that configuring a job does not wait.
constexpr int AuthenticationIterations = 100000;

// A reversible text standing for a credential: hexadecimal digits only, so it can go into an
// address unchanged. Not encryption: it keeps the credential out of plain sight.
QString credentialText(const QString &credential);
QString decodeCredentialText(const QString &text, bool *ok = nullptr);

// PBKDF2-HMAC-SHA256 of the password, salted with the configuration GUID,
// AuthenticationIterations rounds, 32 bytes in upper-case hexadecimal.
QString authenticationString(const QString &guid, const QString &password);

} // namespace Credentials
