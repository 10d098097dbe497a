/*
 * Turns HTTP answers built by hand into waiting times and checks the result. The Retry-After value
 * is tried on its own, then header lookup, then the back-off that combines a busy status, the
 * header and a count of earlier waits. The current time is passed in as a constant, so date values
 * give fixed results and nothing sleeps. A BusyServiceWaits object remembers how many waits it has
 * given, so the order of calls within a test decides the expected values.
 */
#include "core/net/busy_service.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

using std::chrono::seconds;

HttpResponse answer(long status, std::vector<std::pair<std::string, std::string>> headers = {})
{
    // Marking the answer as received sets it apart from a default HttpResponse, which a later test
    // uses for a request that got no answer.
    HttpResponse response;
    response.received = true;
    response.status = status;
    response.headers = std::move(headers);
    return response;
}

// 1994-11-06 08:49:37 UTC
constexpr std::time_t Now = 784111777;

TEST(RetryAfter, SecondsDatesAndNonsense)
{
    struct Case
    {
        const char* value;
        std::optional<seconds> wait;
    };
    // Dates are measured from Now: 08:49:47 is ten seconds after 08:49:37. A date in the past
    // gives zero, not an empty value, because zero means try at once while empty means the header
    // could not be read.
    const Case cases[] = {
        {"120", seconds(120)},
        {" 7 ", seconds(7)},
        {"0", seconds(0)},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:47 GMT", seconds(10)},
        {"Sun, 06 Nov 1994 09:49:37 GMT", seconds(3600)},
        {"Sun, 06 Nov 1994 08:00:00 GMT", seconds(0)}, // already past
        {"Mon, 07 Nov 1994 08:49:37 GMT", seconds(86400)},
        {"Sun, 06 Foo 1994 08:49:47 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:47 UTC", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(retry_after(answer(429, {{"retry-after", c.value}}), Now), c.wait) << c.value;
    }
    EXPECT_EQ(retry_after(answer(429), Now), std::nullopt);
}

TEST(HttpResponseHeader, NamesCompareWithoutCaseAndTheFirstWins)
{
    const HttpResponse response = answer(200, {{"Content-Type", "a"}, {"content-type", "b"}, {"Link", "c"}});
    EXPECT_EQ(response.header("CONTENT-TYPE"), "a");
    EXPECT_EQ(response.header("link"), "c");
    // A beginning of a stored name is no match; the whole name has to agree.
    EXPECT_EQ(response.header("Lin"), std::nullopt);
}

TEST(BusyServiceWaits, BackOffDoublesUpToTheLongestAndStopsAfterTheLastWait)
{
    BusyServiceWaits waits;
    // The wait starts at 2 and doubles; the sixth would be 64 and is cut to 60. After ten waits
    // the next call gives nothing, and that call is not counted.
    const std::vector<long> expected{2, 4, 8, 16, 32, 60, 60, 60, 60, 60};
    for (long want : expected) {
        EXPECT_EQ(waits.next_wait(answer(429), Now), seconds(want));
    }
    EXPECT_EQ(waits.next_wait(answer(429), Now), std::nullopt);
    EXPECT_EQ(waits.waits_done(), 10);
}

TEST(BusyServiceWaits, WhatCountsAsBusy)
{
    struct Case
    {
        const char* name;
        HttpResponse response;
        bool also_server_errors;
        bool busy;
    };
    HttpResponse none; // nothing received
    const Case cases[] = {
        {"429", answer(429), false, true},        {"503", answer(503), false, true},
        {"500", answer(500), false, false},       {"500 when server errors pass", answer(500), true, true},
        {"502", answer(502), true, true},         {"401", answer(401), true, false},
        {"200", answer(200), true, false},        {"no answer", none, false, false},
        {"no answer, passing", none, true, true},
    };
    for (const auto& c : cases) {
        // Each case gets a new object, so no wait is used up by an earlier case. The last setting
        // makes 500, 502 and a missing answer count as busy, while 401 still does not.
        BusyServiceWaits waits({10, seconds(60), c.also_server_errors});
        EXPECT_EQ(waits.is_busy(c.response), c.busy) << c.name;
        EXPECT_EQ(waits.next_wait(c.response, Now).has_value(), c.busy) << c.name;
    }
}

TEST(BusyServiceWaits, RetryAfterIsHonouredButCapped)
{
    BusyServiceWaits waits;
    EXPECT_EQ(waits.next_wait(answer(429, {{"Retry-After", "5"}}), Now), seconds(5));
    EXPECT_EQ(waits.next_wait(answer(503, {{"Retry-After", "3600"}}), Now), seconds(60));
    // A zero wait still takes its turn in the count. The unreadable value below is therefore the
    // fourth wait: 2, 4, 8, 16.
    EXPECT_EQ(waits.next_wait(answer(429, {{"Retry-After", "0"}}), Now), seconds(0));
    // A value that cannot be read falls back to the back-off of the wait it is.
    EXPECT_EQ(waits.next_wait(answer(429, {{"Retry-After", "later"}}), Now), seconds(16));
}

} // namespace
} // namespace qf
