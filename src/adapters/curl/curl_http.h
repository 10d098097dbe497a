#pragma once

#include "core/ports/http.h"

#include <chrono>
#include <functional>
#include <vector>

namespace qf {

struct CurlHttpOptions
{
    // The longest one exchange may take, from the connect to the last byte. The stall limit of a request
    // cannot end a server that trickles an endless body a few bytes at a time; this does.
    std::chrono::milliseconds transfer_limit = std::chrono::minutes(10);
    // Runs between two looks at the transfers (at least every `poll_interval`) while a request is
    // outstanding, so that the caller's window keeps processing its events. An exception it throws
    // abandons the transfers, which are closed on the way out. Without it a request blocks the
    // calling thread as a plain easy transfer does.
    std::function<void()> waiting;
    std::chrono::milliseconds poll_interval{10};
};

// HTTP over libcurl: http and https only (also after redirects), a connect time-out, an abort after a
// stall, and a cap on the body enforced while it arrives. With a waiting hook the transfers run on
// curl's multi interface, driven from the calling thread between calls of the hook; post_all has its
// requests in flight together.
class CurlHttp final : public HttpClient
{
public:
    explicit CurlHttp(CurlHttpOptions options = {});
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    HttpResponse get(const HttpRequest& request) override;
    HttpResponse post(const HttpRequest& request) override;
    std::vector<HttpResponse> post_all(const std::vector<HttpRequest>& requests) override;

private:
    CurlHttpOptions m_options;
};

} // namespace qf
