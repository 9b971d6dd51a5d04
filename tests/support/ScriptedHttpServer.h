#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// An HTTP server for tests on a loopback port: it answers each request with the next reply of
// its script and records what it received. It serves on its own thread, so code under test
// may block the test's thread while it waits for an answer.
class ScriptedHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false; // accept the request and never answer
    };

    struct Received
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // A query value, percent-decoded; a null text when absent.
        QString queryValue(const QString &name) const;
        QByteArray header(const QByteArray &name) const;
    };

    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer &) = delete;
    ScriptedHttpServer &operator=(const ScriptedHttpServer &) = delete;

    bool isListening() const { return m_listen >= 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;

    // Replies in order; a request with no reply left gets 404 "no scripted reply".
    void enqueue(const Reply &reply);
    void reply(const QByteArray &body, int status = 200);
    void redirect(const QByteArray &location, int status = 302);
    void silence();

    QList<Received> received() const;
    // Requests received so far, as "METHOD target" lines.
    QStringList requestLines() const;

    // A loopback port on which nothing listens.
    static quint16 unusedPort();

private:
    void serve();
    void handle(int client);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<Reply> m_script;
    QList<Received> m_received;
    QList<int> m_held; // silent connections, closed at the end
};
