/*
 * Performs one HTTP GET per call on fresh libcurl handles, driving the transfer through a multi
 * handle so the cancel flag is checked between short polls. The body is gathered into a
 * size-capped buffer, and libcurl's result is mapped to an HttpError. An attempt that never
 * connected is repeated up to the request's retry count. On success the caller gets either the raw
 * bytes or the first line decoded as text.
 */
#include "platform/CurlHttpClient.h"

#include "platform/Text8.h"

#include <cerrno>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {
// How often a running transfer looks at the cancel mark.
constexpr int kCancelPollMs = 20;

struct Body {
    QByteArray bytes;
    qsizetype limit = 0;
    bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    // Returning fewer bytes than given makes libcurl abort, and tooLarge lets mapError tell this
    // from other write failures. With a limit of 1000 and 900 held, a 200-byte chunk ends the
    // transfer.
    if (body->bytes.size() + static_cast<qsizetype>(n) > body->limit) {
        body->tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    body->bytes.append(data, static_cast<qsizetype>(n));
    return n;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

int mapError(CURLcode code, long osErrno, const Body& body)
{
    switch (code) {
    case CURLE_OK: return HttpError::kNone;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::kTimeout;
    case CURLE_COULDNT_CONNECT: return HttpError::kCannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::kNameNotResolved;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::kInvalidUrl;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return HttpError::kConnectionAborted;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // ECONNRESET from the failing system call separates a reset by the peer from other send or
        // receive failures.
        return osErrno == ECONNRESET ? HttpError::kConnectionReset : HttpError::kConnectionAborted;
    case CURLE_WRITE_ERROR:
        return body.tooLarge ? HttpError::kInvalidResponse : HttpError::kInternal;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_TOO_MANY_REDIRECTS: return HttpError::kInvalidResponse;
    default: return HttpError::kInternal;
    }
}
}

CurlHttpClient::CurlHttpClient()
{
    static std::once_flag once;
    // curl_global_init must run once before any handle is made; call_once gives that across every
    // client object and thread.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray CurlHttpClient::FirstLine(const QByteArray& body)
{
    qsizetype end = body.indexOf('\n');
    if (end < 0)
        end = body.size();
    // A CRLF ending loses both characters, so "OK\r\n" gives "OK"; a body without a newline is
    // taken whole.
    if (end > 0 && body.at(end - 1) == '\r')
        --end;
    return body.left(end);
}

HttpResult CurlHttpClient::Get(const HttpRequest& request, const std::atomic<bool>& cancel)
{
    HttpResult result;
    const QByteArray url = request.url.toUtf8();
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
        std::unique_ptr<curl_slist, ListDeleter> headers(
            curl_slist_append(curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache"));
        if (!easy || !multi || !headers) {
            result.error = HttpError::kInternal;
            return result;
        }
        Body body;
        body.limit = request.maxBytes;
        CURL* e = easy.get();
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        // Only plain HTTP URLs are accepted; another scheme fails as an unsupported protocol and
        // maps to kInvalidUrl.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // The modules sit on the field network: never through a proxy.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        // Each request gets a new connection that is closed afterwards, so no socket is reused
        // between requests.
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        // From the field interface, wherever the routing table would send it.
        const QByteArray local = QByteArrayLiteral("host!") + request.localAddress.toLatin1();
        if (!request.localAddress.isEmpty())
            curl_easy_setopt(e, CURLOPT_INTERFACE, local.constData());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
        // The overall limit covers both phases: 2000 ms to connect and 3000 ms to transfer give
        // 5000 ms in all.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(request.connectTimeoutMs + request.transferTimeoutMs));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
        curl_multi_add_handle(multi.get(), e);

        int running = 1;
        bool cancelled = false;
        while (running) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
                break;
            if (!running)
                break;
            if (cancel.load()) {
                cancelled = true;
                break;
            }
            // Waits for activity or at most kCancelPollMs, which bounds how late a cancel is
            // noticed.
            curl_multi_poll(multi.get(), nullptr, 0, kCancelPollMs, nullptr);
        }
        // Stays a receive error if no done message is read, such as when curl_multi_perform
        // failed.
        CURLcode code = CURLE_RECV_ERROR;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
            if (message->msg == CURLMSG_DONE)
                code = message->data.result;
        long osErrno = 0;
        curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osErrno);
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t connectTime = 0;
        curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connectTime);
        curl_multi_remove_handle(multi.get(), e);

        if (cancelled) {
            result.error = HttpError::kCancelled;
            return result;
        }
        result.status = static_cast<int>(status);
        result.error = mapError(code, osErrno, body);
        // A completed transfer whose status lies outside 200 to 399, such as 404, still counts as
        // an invalid response.
        if (result.error == HttpError::kNone && (status < 200 || status >= 400))
            result.error = HttpError::kInvalidResponse;
        // Only a connection that never came is tried again.
        const bool notConnected = connectTime == 0
                                  && (result.error == HttpError::kTimeout
                                      || result.error == HttpError::kCannotConnect);
        // A connectRetries of 2 allows three attempts in all; a cancel raised meanwhile stops the
        // retrying.
        if (notConnected && attempt < request.connectRetries && !cancel.load())
            continue;
        if (result.error == HttpError::kNone) {
            if (request.transfer == HttpRequest::Bytes)
                result.bytes = std::move(body.bytes);
            else
                result.text = Text8::decode(FirstLine(body.bytes));
        }
        return result;
    }
}
