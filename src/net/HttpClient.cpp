#include "HttpClient.h"

#include <curl/curl.h>

namespace {
int g_connectOverride = 0;
int g_totalOverride = 0;

void initialiseOnce()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

struct Transfer
{
    QByteArray *body;
    qsizetype limit;
    bool reachedLimit = false;
};

size_t collect(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const qsizetype bytes = qsizetype(size * count);
    const qsizetype room = transfer->limit - transfer->body->size();
    if (bytes > room) {
        transfer->body->append(data, room);
        transfer->reachedLimit = true;
        return 0; // enough: stops the transfer
    }
    transfer->body->append(data, bytes);
    return size * count;
}
} // namespace

void HttpClient::setTimeoutOverride(int connectMs, int totalMs)
{
    g_connectOverride = connectMs > 0 ? connectMs : 0;
    g_totalOverride = totalMs > 0 ? totalMs : 0;
}

HttpClient::Answer HttpClient::get(const QByteArray &url, qsizetype answerLimit)
{
    Request request;
    request.url = url;
    request.answerLimit = answerLimit;
    return perform(request);
}

HttpClient::Answer HttpClient::perform(const Request &request)
{
    Answer answer;
    initialiseOnce();
    CURL *curl = curl_easy_init();
    if (!curl) {
        answer.error = QStringLiteral("the HTTP client could not be initialised");
        return answer;
    }
    answer.handleOpened = true;

    Transfer transfer{&answer.body, qMax<qsizetype>(request.answerLimit, 0)};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const long connectMs = g_connectOverride ? g_connectOverride : request.connectTimeoutMs;
    const long totalMs = g_totalOverride ? g_totalOverride : request.totalTimeoutMs;

    curl_easy_setopt(curl, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    curl_slist *headers = nullptr;
    if (!request.postContentType.isEmpty()) {
        const QByteArray type = "Content-Type: " + request.postContentType;
        headers = curl_slist_append(headers, type.constData());
        // No "Expect: 100-continue" round trip before the body.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.postBody.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postBody.size()));
        // A redirected upload is sent again as the same POST, never turned into a GET that
        // drops the document.
        curl_easy_setopt(curl, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.opened = status != 0;
    answer.readOk = code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.reachedLimit);
    if (!answer.readOk) {
        answer.error = QString::fromUtf8(errorBuffer).trimmed();
        if (answer.error.isEmpty())
            answer.error = QString::fromUtf8(curl_easy_strerror(code));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}
