#pragma once

#include "core/ports/http.h"

#include <chrono>

namespace qf {

struct CurlHttpOptions
{
    // The longest one exchange may take, from the connect to the last byte. The stall limit of a request
    // cannot end a server that trickles an endless body a few bytes at a time; this does.
    std::chrono::milliseconds transfer_limit = std::chrono::minutes(10);
};

// HTTP over libcurl's easy interface: one blocking request at a time, http and https only (also
// after redirects), a connect time-out, an abort after a stall, and a cap on the body enforced
// while it arrives.
class CurlHttp final : public HttpClient
{
public:
    explicit CurlHttp(CurlHttpOptions options = {});
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    HttpResponse get(const HttpRequest& request) override;
    HttpResponse post(const HttpRequest& request) override;

private:
    CurlHttpOptions m_options;
};

} // namespace qf
