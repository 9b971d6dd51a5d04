#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>

struct HttpRequest
{
    QByteArray method;
    QString path; // decoded
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHostAddress peer;
    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString logNote; // what the server's log line adds after the status
};

// A small HTTP/1.1 server with the limits a server on a network needs: the body size is
// judged from Content-Length before any of the body is read, a request with a body must
// give its length, the head, the body and an idle connection each have a time limit, and
// connections beyond the cap are refused at once. HEAD is answered as GET without the body.
class HttpServer : public QTcpServer
{
public:
    struct Limits
    {
        qint64 maxBodyBytes = 64 * 1024 * 1024;
        int maxHeadBytes = 16 * 1024;
        int maxConnections = 512;
        int headTimeoutMs = 10000;
        int bodyTimeoutMs = 120000;
        int idleTimeoutMs = 15000;
    };
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    using Logger = std::function<void(const QString &)>;

    HttpServer(const Limits &limits, Handler handler, Logger logger);

    // Serves HTTPS with this certificate chain and key (PEM); false with the reason.
    bool setTls(const QString &certificateFile, const QString &keyFile, QString *error);
    bool secure() const { return m_tls; }
    int openConnections() const { return m_open; }

    static QByteArray reasonPhrase(int status);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class HttpConnection;
    void connectionClosed() { --m_open; }

    Limits m_limits;
    Handler m_handler;
    Logger m_logger;
    bool m_tls = false;
    QSslConfiguration m_tlsConfiguration;
    int m_open = 0;
};
