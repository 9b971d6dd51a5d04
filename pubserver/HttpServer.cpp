/*
 * Accepts connections for HttpConnection objects and holds what they share: the limits, the
 * handler and logger, the TLS configuration and the count of open connections. incomingConnection
 * chooses QSslSocket or QTcpSocket from m_tls, so setTls must succeed before connections arrive
 * for them to be encrypted. Each accepted descriptor becomes a connection owned by the server, and
 * the count drops when that connection finishes.
 */
#include "HttpServer.h"

#include "HttpConnection.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <sys/socket.h>
#include <unistd.h>

HttpServer::HttpServer(const Limits &limits, Handler handler, Logger logger)
    : m_limits(limits), m_handler(std::move(handler)), m_logger(std::move(logger))
{
    // A burst of connections waits in the queue instead of having its handshakes dropped.
    setListenBacklogSize(1024);
}

bool HttpServer::setTls(const QString &certificateFile, const QString &keyFile, QString *error)
{
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("this Qt has no TLS support");
        return false;
    }
    // fromPath reads every PEM certificate in the file, and they form the chain in file order.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile);
    if (chain.isEmpty()) {
        *error = QStringLiteral("no PEM certificate in %1").arg(certificateFile);
        return false;
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the key %1: %2").arg(keyFile, file.errorString());
        return false;
    }
    const QByteArray pem = file.readAll();
    // The key type is not known in advance, so RSA is tried and then EC; no passphrase is given,
    // so an encrypted key fails both.
    QSslKey key(pem, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec);
    if (key.isNull()) {
        *error = QStringLiteral("no unencrypted RSA or EC private key in %1").arg(keyFile);
        return false;
    }
    m_tlsConfiguration = QSslConfiguration::defaultConfiguration();
    m_tlsConfiguration.setLocalCertificateChain(chain);
    m_tlsConfiguration.setPrivateKey(key);
    // Clients are not asked for certificates, and TLS 1.0 and 1.1 are refused.
    m_tlsConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_tlsConfiguration.setProtocol(QSsl::TlsV1_2OrLater);
    m_tls = true;
    return true;
}

void HttpServer::incomingConnection(qintptr descriptor)
{
    // Over the cap no objects are made: the raw descriptor is answered and closed at once.
    if (m_open >= m_limits.maxConnections) {
        if (!m_tls) {
            // Only without TLS, since a TLS client expects a handshake and could not read a
            // plain-text 503. MSG_DONTWAIT keeps the server from blocking, MSG_NOSIGNAL avoids
            // SIGPIPE on a peer that is gone, and the result is ignored.
            static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                                       "Connection: close\r\n\r\n";
            [[maybe_unused]] const ssize_t sent =
                ::send(int(descriptor), busy, sizeof busy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        ::close(int(descriptor));
        return;
    }
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *tls = new QSslSocket;
        tls->setSslConfiguration(m_tlsConfiguration);
        socket = tls;
    } else {
        socket = new QTcpSocket;
    }
    // On failure the descriptor is still ours: the socket is deleted, the descriptor closed, and
    // the count is not raised.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    // Raised only for a connection that will later lower it again through HttpConnection::finish.
    ++m_open;
    new HttpConnection(this, socket);
    // Encryption starts after the connection exists, so its error and disconnect handlers are
    // connected before the handshake can fail.
    if (m_tls)
        static_cast<QSslSocket *>(socket)->startServerEncryption();
}

QByteArray HttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // Any status not listed gets the generic phrase "Status".
    default:
        return "Status";
    }
}
