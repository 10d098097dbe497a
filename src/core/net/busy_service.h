#pragma once

#include "core/ports/http.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace qf {

// The wait a response's Retry-After asks for: delta-seconds or an HTTP date (compared with `now`,
// seconds since 1970 UTC). nullopt without the header or with a value that is neither; a date in the
// past gives 0.
std::optional<std::chrono::seconds> retry_after(const HttpResponse& response, std::time_t now);

// Waits before asking a busy service again. A service that answers 429 (too many requests) or 503 (busy)
// said to come back later; `also_server_errors` counts every other 5xx, and a transfer that got no
// answer at all, as passing too. Each wait is the Retry-After the service gave, or else a back-off of
// 2, 4, 8... seconds; no wait is longer than `longest`, and after `most_waits` waits the answer stands.
class BusyServiceWaits
{
public:
    struct Limits
    {
        int most_waits = 10;
        std::chrono::seconds longest{60};
        bool also_server_errors = false;
    };

    BusyServiceWaits() = default;
    explicit BusyServiceWaits(Limits limits) : m_limits(limits) {}

    // True when `response` is an answer to wait out and send again.
    bool is_busy(const HttpResponse& response) const;

    // The wait before sending again, counting it; nullopt when the response is not busy or the waits
    // are used up.
    std::optional<std::chrono::seconds> next_wait(const HttpResponse& response, std::time_t now);

    int waits_done() const { return m_done; }

private:
    Limits m_limits;
    int m_done = 0;
};

} // namespace qf
