#pragma once

#include "platform/HttpClient.h"

// HttpClient over libcurl. Holds no state between requests, so one object
// serves any number of threads.
class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient();
    HttpResult Get(const HttpRequest& request, const std::atomic<bool>& cancel) override;

    // The first line of a text page, without its line end.
    static QByteArray FirstLine(const QByteArray& body);
};
