/*
 * Runs CurlHttp against servers on this machine's loopback address and checks what comes back in
 * HttpResponse. The TEST_P cases run twice, once with plain options and once with a waiting hook,
 * and expect the same from both; the tests after them cover the hook itself and several posts at
 * once. Server handlers run on other threads than the test, so what they record is read after the
 * answers have come back.
 */
#include "adapters/curl/curl_http.h"

#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qf {
namespace {

using test::closed_port;
using test::LoopbackServer;

using namespace std::chrono_literals;

HttpRequest at(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

// Every exchange behaves the same whether it blocks (no waiting hook) or is driven between calls of the
// window's waiting hook.
CurlHttpOptions driven()
{
    CurlHttpOptions options;
    // The hook does nothing: that one is set at all is what picks the driven way.
    options.waiting = [] {};
    return options;
}

class CurlHttpEitherWay : public ::testing::TestWithParam<CurlHttpOptions>
{
};

// The generated name ends in Blocking or Driven, so a failure tells which way of transferring
// broke.
INSTANTIATE_TEST_SUITE_P(Transfers, CurlHttpEitherWay, ::testing::Values(CurlHttpOptions{}, driven()),
                         [](const auto& case_info) { return case_info.param.waiting ? "Driven" : "Blocking"; });

TEST_P(CurlHttpEitherWay, GetsTheBodyWhateverTheStatus)
{
    LoopbackServer loopback;
    loopback.server().Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        // The length, 5 + 1 + 8 = 14, is passed because a string made from the literal alone would
        // end at the zero byte.
        response.set_content(std::string("bytes\0with nul", 14), "application/octet-stream");
    });
    loopback.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html>not found</html>", "text/html");
    });
    CurlHttp http(GetParam());
    const auto ok = http.get(at(loopback.url("/ok")));
    EXPECT_TRUE(ok.received);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, std::string("bytes\0with nul", 14));
    const auto missing = http.get(at(loopback.url("/missing")));
    // received tells that an answer came, not that it was a good one: a 404 keeps its status and
    // its body.
    EXPECT_TRUE(missing.received);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "<html>not found</html>");
}

TEST_P(CurlHttpEitherWay, PostsTheBodyAndHeadersAsGiven)
{
    LoopbackServer loopback;
    std::string body;
    std::string authorization;
    std::string content_type;
    loopback.server().Post("/v1/completions", [&](const httplib::Request& request, httplib::Response& response) {
        // Runs on the server's side while post() waits; the test reads these strings after post()
        // has returned.
        body = request.body;
        authorization = request.get_header_value("Authorization");
        content_type = request.get_header_value("Content-Type");
        response.set_content("{}", "application/json");
    });
    CurlHttp http(GetParam());
    HttpRequest request = at(loopback.url("/v1/completions"));
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}};
    request.body = "{\"prompt\":\"a \\\"quoted\\\" \xC3\xA9\"}";
    const auto response = http.post(request);
    EXPECT_TRUE(response.received);
    EXPECT_EQ(body, request.body);
    EXPECT_EQ(authorization, "Bearer k");
    EXPECT_EQ(content_type, "application/json");
}

// A plain http server as the web's servers are: whatever it is sent, even a TLS handshake, it answers with an
// HTTP error page and closes (cpp-httplib's newer versions just close on a request they cannot read).
class PlainHttpAnswer
{
public:
    // The port is left at 0 so that the system picks a free one, which getsockname() then reports.
    // If a step fails, m_port stays 0.
    PlainHttpAnswer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_socket, 4) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
        // Serves a single connection and ends. When no client has come, accept() returns with an
        // error once the destructor shuts the socket down.
        m_thread = std::thread([this] {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            char request[512];
            [[maybe_unused]] const auto read = ::recv(client, request, sizeof request, 0);
            constexpr std::string_view Answer = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\n"
                                                "Content-Length: 11\r\nConnection: close\r\n\r\nBad Request";
            // MSG_NOSIGNAL turns a send to a client that has already gone into an error; a SIGPIPE
            // would end the test program.
            [[maybe_unused]] const auto sent = ::send(client, Answer.data(), Answer.size(), MSG_NOSIGNAL);
            ::close(client);
        });
    }

    // The order matters: shutdown() wakes a thread still waiting in accept(), and join() would
    // otherwise wait for a client that may not come. The thread must be joined before it is
    // destroyed, or the program is terminated.
    ~PlainHttpAnswer()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }

    PlainHttpAnswer(const PlainHttpAnswer&) = delete;
    PlainHttpAnswer& operator=(const PlainHttpAnswer&) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST_P(CurlHttpEitherWay, FailuresAreReportedNotReceived)
{
    const int refusing_port = closed_port();
    LoopbackServer loopback;
    loopback.server().Get("/big", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    loopback.server().Get("/stall", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(3s);
        response.set_content("late", "text/plain");
    });
    CurlHttp http(GetParam());

    auto started = std::chrono::steady_clock::now();
    const auto refused = http.get(at("http://127.0.0.1:" + std::to_string(refusing_port) + "/"));
    EXPECT_FALSE(refused.received);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_EQ(refused.failure, TransferFailure::CouldNotConnect);

    // An https:// address that a plain http server answers: the handshake meets plain text, no certificate.
    PlainHttpAnswer plain_site;
    const auto plain = http.get(at("https://127.0.0.1:" + std::to_string(plain_site.port()) + "/big"));
    EXPECT_FALSE(plain.received);
    EXPECT_EQ(plain.failure, TransferFailure::PlainHttp) << plain.error;

    HttpRequest capped = at(loopback.url("/big"));
    // The page has 64 x 1024 = 65536 bytes, far over this cap; the bytes that did arrive are not
    // handed over as a partial body.
    capped.max_body_bytes = 1000;
    const auto over = http.get(capped);
    EXPECT_FALSE(over.received);
    EXPECT_TRUE(over.body.empty());
    EXPECT_EQ(over.failure, TransferFailure::TooLarge);

    HttpRequest stalled = at(loopback.url("/stall"));
    stalled.stall_timeout = 1s;
    started = std::chrono::steady_clock::now();
    const auto stall = http.get(stalled);
    EXPECT_FALSE(stall.received);
    // The server would answer after 3 s, so ending within 2.9 s shows that the 1 s stall limit cut
    // the transfer off, not the late answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms);
    EXPECT_EQ(stall.failure, TransferFailure::TimedOut);

    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "", "gopher://x"}) {
        const auto refused_scheme = http.get(at(url));
        EXPECT_FALSE(refused_scheme.received) << url;
    }
}

TEST_P(CurlHttpEitherWay, RedirectsOnlyToHttp)
{
    LoopbackServer loopback;
    loopback.server().Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/passwd");
    });
    loopback.server().Get("/to-ok", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(loopback.url("/ok"));
    });
    loopback.server().Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("arrived", "text/plain");
    });
    CurlHttp http(GetParam());
    EXPECT_EQ(http.get(at(loopback.url("/to-ok"))).body, "arrived");
    const auto to_file = http.get(at(loopback.url("/to-file")));
    // Passes when the transfer is refused, and also when something arrives that is not the file's
    // text: on Unix systems /etc/passwd has a line beginning "root:".
    EXPECT_FALSE(to_file.received && to_file.body.find("root:") != std::string::npos);
}

TEST_P(CurlHttpEitherWay, HeadersAreThoseOfTheFinalResponse)
{
    LoopbackServer loopback;
    loopback.server().Get("/busy", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 429;
        response.set_header("Retry-After", "7");
        response.set_header("X-Hop", "first");
        response.set_redirect(loopback.url("/later"));
        response.status = 302;
    });
    loopback.server().Get("/later", [](const httplib::Request&, httplib::Response& response) {
        response.status = 429;
        // Blanks around the value, as some servers send it: set_header of newer cpp-httplib drops such a
        // value, so it goes into the headers as they are written.
        response.headers.emplace("Retry-After", " 12 ");
        response.set_content("slow down", "text/plain");
    });
    CurlHttp http(GetParam());
    const HttpResponse later = http.get(at(loopback.url("/later")));
    EXPECT_EQ(later.status, 429);
    // The name is looked up without regard to case, and the blanks around " 12 " are gone.
    EXPECT_EQ(later.header("retry-after"), "12");
    EXPECT_EQ(later.header("Content-Type"), "text/plain");

    const HttpResponse redirected = http.get(at(loopback.url("/busy")));
    EXPECT_EQ(redirected.status, 429);
    // The redirect's own answer said 7 and carried X-Hop; both must be dropped when the final
    // answer's headers are taken.
    EXPECT_EQ(redirected.header("Retry-After"), "12");
    EXPECT_EQ(redirected.header("X-Hop"), std::nullopt);

    const HttpResponse refused = http.get(at("http://127.0.0.1:1/"));
    EXPECT_FALSE(refused.received);
    EXPECT_TRUE(refused.headers.empty());
}

TEST(CurlHttp, TheWaitingHookRunsUntilTheAnswerArrives)
{
    LoopbackServer loopback;
    loopback.server().Post("/slow", [](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(400ms);
        response.set_content("answer to " + request.body, "text/plain");
    });
    CurlHttpOptions options;
    int waits = 0;
    // Polling at least every 10 ms makes about 40 calls in the 400 ms the server takes; the test
    // asks for more than 10, leaving room for a slow machine.
    options.waiting = [&waits] { ++waits; };
    CurlHttp http(options);
    HttpRequest request = at(loopback.url("/slow"));
    request.body = "one";
    const HttpResponse response = http.post(request);
    EXPECT_EQ(response.body, "answer to one");
    // Polls at most 10 ms apart over 400 ms.
    EXPECT_GT(waits, 10);
}

TEST(CurlHttp, AnExceptionFromTheHookAbandonsTheTransfer)
{
    // A type of its own, so that EXPECT_THROW matches the hook's exception and no other.
    struct Quit
    {
    };
    LoopbackServer loopback;
    loopback.stalled("/never");
    loopback.page("/ok", "fine");
    CurlHttpOptions options;
    int waits = 0;
    options.waiting = [&waits] {
        // Equality, not "20 or more", lets the same hook run on without throwing in the second
        // transfer, where the count goes on from 20.
        if (++waits == 20) {
            throw Quit{};
        }
    };
    CurlHttp http(options);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(http.get(at(loopback.url("/never"))), Quit);
    // The stalled route answers only when the server ends; the transfer was left long before.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // The adapter is whole afterwards: the next transfer works.
    EXPECT_EQ(http.get(at(loopback.url("/ok"))).body, "fine");
}

TEST(CurlHttp, PostAllHasTheRequestsInFlightTogetherAndAnswersInOrder)
{
    LoopbackServer loopback;
    std::mutex mutex;
    int in_flight = 0;
    int most_in_flight = 0;
    loopback.server().Post("/echo", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            // Counted up before the sleep and down after it, so requests that overlap in time add
            // up. Request 0 sleeps 600 ms and request 3 sleeps 300 ms, so the answers finish in
            // the order 3, 2, 1, 0, while the results must come back as 0 to 3.
            most_in_flight = std::max(most_in_flight, ++in_flight);
        }
        // The later requests answer first.
        std::this_thread::sleep_for(std::chrono::milliseconds(600 - 100 * std::stoi(request.body)));
        {
            std::lock_guard lock(mutex);
            --in_flight;
        }
        response.set_content("reply " + request.body, "text/plain");
    });
    for (const bool with_hook : {false, true}) {
        CurlHttp http(with_hook ? driven() : CurlHttpOptions{});
        std::vector<HttpRequest> requests;
        for (int i = 0; i < 4; ++i) {
            requests.push_back(at(loopback.url("/echo")));
            requests.back().body = std::to_string(i);
        }
        // A request that cannot be sent keeps its place, the fifth, and does not hold back the
        // other four.
        requests.push_back(at("ftp://127.0.0.1/"));
        // Reset for each round; in_flight needs no reset, as each handler has counted itself out
        // before it answers.
        most_in_flight = 0;
        const std::vector<HttpResponse> responses = http.post_all(requests);
        ASSERT_EQ(responses.size(), 5u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(responses[i].body, "reply " + std::to_string(i));
        }
        EXPECT_FALSE(responses[4].received);
        EXPECT_EQ(most_in_flight, 4) << with_hook;
    }
}

} // namespace
} // namespace qf
