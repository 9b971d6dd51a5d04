#pragma once

#include <QByteArray>
#include <QString>

// One HTTP request through libcurl's easy interface, the way the program talks to the
// publishing server: user agent "QorvProdAgent", the proxy from the environment, no
// automatic authentication and no .netrc, redirects followed to http and https only (a POST
// stays a POST with its body), TLS
// certificates verified, no signals, and bounded connect and total times so that a dead or
// silent server costs bounded time. Only the first answerLimit bytes of the answer are kept;
// the transfer stops once they have arrived. The status code does not matter: the body of
// any answer is the answer.
class HttpClient
{
public:
    static constexpr const char *UserAgent = "QorvProdAgent";
    // Connect within 10 seconds; short requests end within 30 seconds, uploads of a
    // document within 120.
    static constexpr int ConnectTimeoutMs = 10000;
    static constexpr int RequestTimeoutMs = 30000;
    static constexpr int UploadTimeoutMs = 120000;

    struct Answer
    {
        bool handleOpened = false; // the easy handle could be made
        bool opened = false;       // a response began (status line received)
        bool readOk = false;       // the transfer ended without an error (or at the limit)
        QByteArray body;           // at most answerLimit bytes
        QString error;             // libcurl's description of a failure
    };

    struct Request
    {
        QByteArray url;
        QByteArray postBody; // sent as a POST when postContentType is not empty
        QByteArray postContentType;
        qsizetype answerLimit = 4096;
        int connectTimeoutMs = ConnectTimeoutMs;
        int totalTimeoutMs = RequestTimeoutMs;
    };

    static Answer perform(const Request &request);
    static Answer get(const QByteArray &url, qsizetype answerLimit = 4096);

    // Tests shorten the times; zero or negative values restore the defaults.
    static void setTimeoutOverride(int connectMs, int totalMs);
};
