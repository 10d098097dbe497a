#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf {

struct HttpRequest
{
    std::string url; // http:// or https:// only; anything else fails without a connection
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // sent with POST
    std::chrono::seconds connect_timeout{30};
    // The request is abandoned when no byte arrives for this long.
    std::chrono::seconds stall_timeout{120};
    // Bodies larger than this are abandoned (counted as not read).
    std::size_t max_body_bytes = 16u * 1024u * 1024u;
};

struct HttpResponse
{
    // True when a whole response (of any status) was read; false on refused connections, time-outs,
    // bodies over the cap, bad addresses. `body` is then empty.
    bool received = false;
    long status = 0;
    std::string body;  // raw bytes
    std::string error; // short reason when not received; never holds request headers
    // The headers of the final response (after redirects), names as sent, in order.
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header named `name` (compared without case), nullopt without one.
    std::optional<std::string> header(std::string_view name) const;
};

// Synchronous HTTP. Blocks the calling thread for at most the time-outs of the request.
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse get(const HttpRequest& request) = 0;
    virtual HttpResponse post(const HttpRequest& request) = 0;
};

} // namespace qf
