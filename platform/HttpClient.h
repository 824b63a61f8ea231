#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

// Error codes of a page request. The three retryable ones say that the module
// may answer a second try; every other code means the page is not there.
namespace HttpError {
constexpr int kNone = 0;
constexpr int kInternal = 12004;
constexpr int kInvalidUrl = 12005;
constexpr int kNameNotResolved = 12007;
constexpr int kCancelled = 12017;
constexpr int kCannotConnect = 12029;
constexpr int kTimeout = 12002;
constexpr int kConnectionAborted = 12030;
constexpr int kConnectionReset = 12031;
// The server answered, but not with a page (bad status, no HTTP, too large).
constexpr int kInvalidResponse = 12152;

constexpr bool IsRetryable(int code)
{
    return code == kTimeout || code == kConnectionAborted || code == kConnectionReset;
}

// What an error code means, for people.
inline const char* Text(int code)
{
    switch (code) {
    case kNone: return "no error";
    case kInternal: return "internal error";
    case kInvalidUrl: return "the module's address makes no valid page address";
    case kNameNotResolved: return "the module's name is not known";
    case kCancelled: return "cancelled";
    case kCannotConnect: return "the module's web server cannot be reached";
    case kTimeout: return "the module did not answer in time";
    case kConnectionAborted: return "the module ended the connection";
    case kConnectionReset: return "the module reset the connection";
    case kInvalidResponse: return "the module's answer was no page";
    default: return "unknown error";
    }
}
}

struct HttpRequest {
    enum Transfer { Text = 1, Bytes = 2 };
    QString url;
    Transfer transfer = Text;
    int connectTimeoutMs = 2000;
    int connectRetries = 3;
    // A server that accepted the connection but sends nothing for this long
    // has timed out as well.
    int transferTimeoutMs = 5000;
    // Bigger bodies are refused (kInvalidResponse): no module page comes near it.
    int maxBytes = 256 * 1024;
    // The local address the request leaves from (the field interface); empty:
    // wherever routing sends it.
    QString localAddress;
};

struct HttpResult {
    int error = HttpError::kNone;
    int status = 0;  // the HTTP status, when one arrived
    QString text;    // Text: the page's first line, 8-bit decoded
    QByteArray bytes; // Bytes: the body
};

// One blocking GET, always from the server (no cache). Runs on a worker
// thread; Get returns early with kCancelled once cancel is set.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResult Get(const HttpRequest& request, const std::atomic<bool>& cancel) = 0;
};
