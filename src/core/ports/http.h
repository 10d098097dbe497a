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

// Why a transfer got no answer, as far as it can be told apart.
enum class TransferFailure {
    None,            // an answer was read, or the failure is none of the ones below
    CouldNotConnect, // nothing listened at the address, or the connection was refused
    TimedOut,        // the connect, a stall or the whole exchange took longer than allowed
    HostNotFound,    // the host's name has no address
    Certificate,     // the HTTPS certificate was not accepted
    PlainHttp,       // an https:// address answered in plain http: no TLS handshake came back
    TooLarge,        // the body was larger than allowed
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
    // Which failure `error` describes, when one of the known ones.
    TransferFailure failure = TransferFailure::None;

    // The value of the first header named `name` (compared without case), nullopt without one.
    std::optional<std::string> header(std::string_view name) const;
};

// Synchronous HTTP: a call returns once the exchange is over, after at most the time-outs of the request.
// An implementation may let the caller's window go on meanwhile (and may then let an exception out of
// that waiting, which abandons the transfer).
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse get(const HttpRequest& request) = 0;
    virtual HttpResponse post(const HttpRequest& request) = 0;

    // POSTs every request and returns their responses in the same order. This default sends them one
    // after another; an implementation that can have them in flight together does so.
    virtual std::vector<HttpResponse> post_all(const std::vector<HttpRequest>& requests)
    {
        std::vector<HttpResponse> responses;
        responses.reserve(requests.size());
        for (const HttpRequest& request : requests) {
            responses.push_back(post(request));
        }
        return responses;
    }
};

} // namespace qf
