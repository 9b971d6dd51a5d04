/*
 * Performs single HTTP requests through libcurl, which is opened with dlopen on the first request
 * and whose functions are looked up once into a cached table. perform builds an easy handle from a
 * Request and applies fixed options and any test timeout overrides. It streams the answer into
 * Answer.body through collect, up to the request's limit, then fills the Answer flags and error
 * text and frees the handle. The two overrides are process-wide and apply to every later request.
 */
#include "HttpClient.h"

// The calls go through pointers, not the header's type-checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

namespace {
// libcurl and the TLS, Kerberos and LDAP libraries it brings are loaded at the first request,
// not with the program: most starts of the editor never publish, and loading them costs
// every start several milliseconds.
struct Curl
{
    CURLcode (*global_init)(long);
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
    CURLcode (*easy_perform)(CURL *);
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
    const char *(*easy_strerror)(CURLcode);
    void (*easy_cleanup)(CURL *);
    curl_slist *(*slist_append)(curl_slist *, const char *);
    void (*slist_free_all)(curl_slist *);
    QString problem; // why the library cannot be used, or empty
};

// Looks a symbol up in the opened library and casts it to the pointer type of function; false when
// the symbol is absent.
template <typename Function> bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const Curl &curl()
{
    // Built once, on the first call, under the C++ rules for function-local statics; every later
    // call returns the same table and problem text, including after a failure.
    static const Curl loaded = [] {
        Curl c{};
        void *library = nullptr;
        // The names are tried in order, and the first that loads is used.
        for (const char *name : {"libcurl.so.4", "libcurl-gnutls.so.4"}) {
            library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (library)
                break;
        }
        if (!library) {
            c.problem = QStringLiteral("libcurl cannot be loaded (%1)")
                            .arg(QString::fromLocal8Bit(::dlerror()));
            return c;
        }
        // The && chain stops at the first missing symbol, and curl_global_init runs only when all
        // nine were found.
        const bool all = resolve(library, "curl_global_init", c.global_init) &&
                         resolve(library, "curl_easy_init", c.easy_init) &&
                         resolve(library, "curl_easy_setopt", c.easy_setopt) &&
                         resolve(library, "curl_easy_perform", c.easy_perform) &&
                         resolve(library, "curl_easy_getinfo", c.easy_getinfo) &&
                         resolve(library, "curl_easy_strerror", c.easy_strerror) &&
                         resolve(library, "curl_easy_cleanup", c.easy_cleanup) &&
                         resolve(library, "curl_slist_append", c.slist_append) &&
                         resolve(library, "curl_slist_free_all", c.slist_free_all);
        if (!all)
            c.problem = QStringLiteral("libcurl lacks a function the program needs");
        else if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.problem = QStringLiteral("libcurl could not be initialised");
        return c;
    }();
    return loaded;
}

// Zero means no override, so the request's own timeouts apply.
int g_connectOverride = 0;
int g_totalOverride = 0;

// Shared with collect through CURLOPT_WRITEDATA; body points at the Answer being filled.
struct Transfer
{
    QByteArray *body;
    qsizetype limit;
    bool reachedLimit = false;
};

// Keeps at most limit bytes. With limit 4096, a body of 4000 and a chunk of 200, room is 96: those
// 96 bytes are kept, reachedLimit is set, and returning 0 makes libcurl end the transfer with
// CURLE_WRITE_ERROR.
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
    // A non-positive value clears that override, so (500, -1) shortens only the connect time.
    g_connectOverride = connectMs > 0 ? connectMs : 0;
    g_totalOverride = totalMs > 0 ? totalMs : 0;
}

HttpClient::Answer HttpClient::get(const QByteArray &url, qsizetype answerLimit)
{
    // No content type is set, so perform sends a GET with the default timeouts.
    Request request;
    request.url = url;
    request.answerLimit = answerLimit;
    return perform(request);
}

HttpClient::Answer HttpClient::perform(const Request &request)
{
    Answer answer;
    const Curl &lib = ::curl();
    // When the library failed to load or initialise, every request fails with the same text and no
    // handle is opened.
    if (!lib.problem.isEmpty()) {
        answer.error = lib.problem;
        return answer;
    }
    CURL *curl = lib.easy_init();
    if (!curl) {
        answer.error = QStringLiteral("the HTTP client could not be initialised");
        return answer;
    }
    // Callers use this flag to tell a handle failure apart from a network failure.
    answer.handleOpened = true;

    // A negative limit becomes 0, so room in collect never starts below zero and the first
    // non-empty chunk ends the transfer.
    Transfer transfer{&answer.body, qMax<qsizetype>(request.answerLimit, 0)};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const long connectMs = g_connectOverride ? g_connectOverride : request.connectTimeoutMs;
    const long totalMs = g_totalOverride ? g_totalOverride : request.totalTimeoutMs;

    lib.easy_setopt(curl, CURLOPT_URL, request.url.constData());
    lib.easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);
    // Both the first request and every redirect may use only http or https.
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
    lib.easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    curl_slist *headers = nullptr;
    if (!request.postContentType.isEmpty()) {
        const QByteArray type = "Content-Type: " + request.postContentType;
        headers = lib.slist_append(headers, type.constData());
        // No "Expect: 100-continue" round trip before the body.
        headers = lib.slist_append(headers, "Expect:");
        lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        lib.easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl reads the body from postBody's buffer during the transfer, and request stays
        // alive until perform returns.
        lib.easy_setopt(curl, CURLOPT_POSTFIELDS, request.postBody.constData());
        lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postBody.size()));
        // A redirected upload is sent again as the same POST, never turned into a GET that
        // drops the document.
        lib.easy_setopt(curl, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    }

    const CURLcode code = lib.easy_perform(curl);
    long status = 0;
    // The status stays 0 when no response line arrived, and opened is derived from that.
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.opened = status != 0;
    // The stop at the answer limit surfaces as a write error, and here it counts as a good read.
    answer.readOk = code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.reachedLimit);
    if (!answer.readOk) {
        // The error buffer's text is used first; libcurl's generic text for the code is the
        // fallback when the buffer is empty.
        answer.error = QString::fromUtf8(errorBuffer).trimmed();
        if (answer.error.isEmpty())
            answer.error = QString::fromUtf8(lib.easy_strerror(code));
    }
    lib.slist_free_all(headers);
    lib.easy_cleanup(curl);
    return answer;
}
