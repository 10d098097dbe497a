#include "adapters/curl/curl_http.h"

#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qf {
namespace {

using test::LoopbackServer;

using namespace std::chrono_literals;

// A loopback port that was free a moment ago and where nothing listens.
int unused_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

HttpRequest at(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

TEST(CurlHttp, GetsTheBodyWhateverTheStatus)
{
    LoopbackServer loopback;
    loopback.server().Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string("bytes\0with nul", 14), "application/octet-stream");
    });
    loopback.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html>not found</html>", "text/html");
    });
    CurlHttp http;
    const auto ok = http.get(at(loopback.url("/ok")));
    EXPECT_TRUE(ok.received);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, std::string("bytes\0with nul", 14));
    const auto missing = http.get(at(loopback.url("/missing")));
    EXPECT_TRUE(missing.received);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "<html>not found</html>");
}

TEST(CurlHttp, PostsTheBodyAndHeadersAsGiven)
{
    LoopbackServer loopback;
    std::string body;
    std::string authorization;
    std::string content_type;
    loopback.server().Post("/v1/completions", [&](const httplib::Request& request, httplib::Response& response) {
        body = request.body;
        authorization = request.get_header_value("Authorization");
        content_type = request.get_header_value("Content-Type");
        response.set_content("{}", "application/json");
    });
    CurlHttp http;
    HttpRequest request = at(loopback.url("/v1/completions"));
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}};
    request.body = "{\"prompt\":\"a \\\"quoted\\\" \xC3\xA9\"}";
    const auto response = http.post(request);
    EXPECT_TRUE(response.received);
    EXPECT_EQ(body, request.body);
    EXPECT_EQ(authorization, "Bearer k");
    EXPECT_EQ(content_type, "application/json");
}

TEST(CurlHttp, FailuresAreReportedNotReceived)
{
    const int closed_port = unused_port();
    LoopbackServer loopback;
    loopback.server().Get("/big", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    loopback.server().Get("/stall", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(3s);
        response.set_content("late", "text/plain");
    });
    CurlHttp http;

    auto started = std::chrono::steady_clock::now();
    const auto refused = http.get(at("http://127.0.0.1:" + std::to_string(closed_port) + "/"));
    EXPECT_FALSE(refused.received);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_FALSE(refused.error.empty());

    HttpRequest capped = at(loopback.url("/big"));
    capped.max_body_bytes = 1000;
    const auto over = http.get(capped);
    EXPECT_FALSE(over.received);
    EXPECT_TRUE(over.body.empty());

    HttpRequest stalled = at(loopback.url("/stall"));
    stalled.stall_timeout = 1s;
    started = std::chrono::steady_clock::now();
    const auto stall = http.get(stalled);
    EXPECT_FALSE(stall.received);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms);

    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "", "gopher://x"}) {
        const auto refused_scheme = http.get(at(url));
        EXPECT_FALSE(refused_scheme.received) << url;
    }
}

TEST(CurlHttp, RedirectsOnlyToHttp)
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
    CurlHttp http;
    EXPECT_EQ(http.get(at(loopback.url("/to-ok"))).body, "arrived");
    const auto to_file = http.get(at(loopback.url("/to-file")));
    EXPECT_FALSE(to_file.received && to_file.body.find("root:") != std::string::npos);
}

TEST(CurlHttp, HeadersAreThoseOfTheFinalResponse)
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
        response.set_header("Retry-After", " 12 ");
        response.set_content("slow down", "text/plain");
    });
    CurlHttp http;
    const HttpResponse later = http.get(at(loopback.url("/later")));
    EXPECT_EQ(later.status, 429);
    EXPECT_EQ(later.header("retry-after"), "12");
    EXPECT_EQ(later.header("Content-Type"), "text/plain");

    const HttpResponse redirected = http.get(at(loopback.url("/busy")));
    EXPECT_EQ(redirected.status, 429);
    EXPECT_EQ(redirected.header("Retry-After"), "12");
    EXPECT_EQ(redirected.header("X-Hop"), std::nullopt);

    const HttpResponse refused = http.get(at("http://127.0.0.1:1/"));
    EXPECT_FALSE(refused.received);
    EXPECT_TRUE(refused.headers.empty());
}

} // namespace
} // namespace qf
