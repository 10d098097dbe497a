#pragma once

#include "ports/http.h"

namespace qf {

// HTTP over libcurl's easy interface: one blocking request at a time, http and https only (also
// after redirects), a connect time-out, an abort after a stall, and a cap on the body enforced
// while it arrives.
class CurlHttp final : public HttpClient
{
public:
    CurlHttp();
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    HttpResponse get(const HttpRequest& request) override;
    HttpResponse post(const HttpRequest& request) override;
};

} // namespace qf
