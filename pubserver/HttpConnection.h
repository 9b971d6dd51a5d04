#pragma once

#include "HttpServer.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

// One client connection of the HttpServer: reads requests under the server's limits, answers
// them in order and closes itself on a timeout or a request it cannot take.
class HttpConnection : public QObject
{
public:
    HttpConnection(HttpServer *server, QTcpSocket *socket);

private:
    enum class State
    {
        Idle,    // between requests
        Head,    // some of a request head has arrived
        Body,    // the head is read, the body is arriving
        Closing, // the last answer is being sent
    };

    void readAvailable();
    bool parseHead(const QByteArray &head);
    void dispatch();
    void send(const HttpResponse &response, bool headOnly, bool close);
    // Answers an unreadable or unacceptable request and closes the connection.
    void refuse(int status, const QString &why);
    void timedOut();
    void arm(State state);
    // Once per connection, whichever way it ends.
    void finish();

    HttpServer *m_server;
    QTcpSocket *m_socket;
    QTimer m_timer;
    State m_state = State::Idle;
    QByteArray m_buffer;
    HttpRequest m_request;
    QByteArray m_target;
    qint64 m_bodyLength = 0;
    bool m_keepAlive = true;
    bool m_finished = false;
};
