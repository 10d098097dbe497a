/*
 * Exercises the WordPress client and its text helpers against a fake HTTP layer that either
 * answers or fails like a broken transfer. A request goes out with its route and sign-in, is
 * repeated after a wait while the site is busy, and its last answer is turned into a reason or a
 * connection message for the user. Waits are recorded instead of slept, so the tests can check
 * their lengths. The helpers for addresses, query encoding and base64 are checked directly with
 * tables of inputs.
 */
#include "core/publish/wordpress_client.h"

#include "fakes/fake_http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace qf {
namespace {

using test::FakeHttp;

// Written in blank-separated groups, because the client has to remove the blanks for signing in
// and still recognise this form when a site sends it back.
constexpr const char* Password = "abcd EFGH 1234 ijkl MNOP 5678";
// An index that passes the connection check: it has a site name, the wp/v2 namespace and
// application-passwords under authentication. The case with an empty authentication list shows
// what happens without the last.
constexpr const char* Index = R"({"name":"Kitchen Reviews","namespaces":["oembed/1.0","wp/v2"],)"
                              R"("authentication":{"application-passwords":{"endpoints":{}}}})";

// Setting received is what makes this an answer from the site, even with an error status;
// failing_with leaves it at its default.
HttpResponse answer(long status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {})
{
    HttpResponse response;
    response.received = true;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

// A transfer that got no answer, for the reason curl gives.
std::function<HttpResponse(const std::string&, const HttpRequest&)> failing_with(std::string error)
{
    // The text is captured by value because the handler is called after failing_with has returned.
    return [error](const std::string&, const HttpRequest&) {
        HttpResponse response;
        response.error = error;
        return response;
    };
}

// The client is declared last because it uses http and its wait function appends to waits. The
// site address ends in a slash on purpose: request addresses must not get a second one, and
// messages show the address without it.
struct Client
{
    FakeHttp http;
    std::vector<std::chrono::seconds> waits;
    WordPressClient client{http, {"https://blog.example/", "anna", Password}, [this](auto s) { waits.push_back(s); }};
};

// The route travels as the rest_route parameter, so further query parameters follow with & and not
// with a second question mark.
TEST(WordPressClient, AddressesRoutesThroughRestRouteAndSignsInWithTheBlanksRemoved)
{
    Client c;
    c.http.respond("https://blog.example/?rest_route=/wp/v2/users/me&context=edit", 200, "{}");
    const RestAnswer me = c.client.get("/wp/v2/users/me", "context=edit");
    ASSERT_TRUE(me.ok());
    ASSERT_EQ(c.http.calls().size(), 1u);
    const auto& headers = c.http.calls()[0].request.headers;
    const auto auth = std::find_if(headers.begin(), headers.end(), [](auto& h) { return h.first == "Authorization"; });
    ASSERT_NE(auth, headers.end());
    EXPECT_EQ(auth->second, "Basic " + base64("anna:abcdEFGH1234ijklMNOP5678"));
}

TEST(WordPressClient, WaitsOutBusyAnswersAsTheSiteAsksAndGivesUpAfterAFewTries)
{
    Client c;
    int tries = 0;
    c.http.handle([&](const std::string&, const HttpRequest&) {
        ++tries;
        // Only the first answer names a delay. The 7 seconds it asks for count as one of the three
        // waits, and the later ones follow the client's own back-off.
        return tries == 1 ? answer(429, "", {{"Retry-After", "7"}}) : answer(502, "bad gateway");
    });
    const RestAnswer a = c.client.post_json("/wp/v2/posts", "{}");
    // After giving up the caller gets the site's last answer, not the 429 that began the waiting.
    EXPECT_EQ(a.status, 502);
    // One Retry-After, then the back-off; three waits at most, so four tries.
    EXPECT_EQ(c.waits, (std::vector<std::chrono::seconds>{std::chrono::seconds(7), std::chrono::seconds(4),
                                                          std::chrono::seconds(8)}));
    EXPECT_EQ(tries, 4);
}

TEST(WordPressClient, NeverLetsThePasswordIntoAReasonEvenWhenTheSiteEchoesIt)
{
    Client c;
    // The password comes back in three forms: as typed, with the blanks removed, and inside the
    // base64 sign-in text. Each has to be taken out of the reason.
    const std::string echoed = std::string(R"({"code":"bad_auth","message":"refused )") + Password + " / " +
                               "abcdEFGH1234ijklMNOP5678 / " + base64("anna:abcdEFGH1234ijklMNOP5678") + R"("})";
    c.http.respond("https://blog.example/?rest_route=/wp/v2/posts", 400, echoed);
    const std::string reason = c.client.reason(c.client.post_json("/wp/v2/posts", "{}"));
    // Taking the password out must not cost the useful part: the status, the site's error code and
    // the start of its message stay.
    EXPECT_NE(reason.find("HTTP 400 bad_auth: refused"), std::string::npos) << reason;
    // Both readable forms begin with "abcd", so one search covers them; the base64 form shares no
    // such text and is looked for separately.
    EXPECT_EQ(reason.find("abcd"), std::string::npos) << reason;
    EXPECT_EQ(reason.find(base64("anna:abcdEFGH1234ijklMNOP5678")), std::string::npos) << reason;
}

TEST(WordPressClient, TestConnectionSaysWhoWeAreOrWhyNot)
{
    const std::string base = "https://blog.example/?rest_route=";
    struct Case
    {
        const char* name;
        // Sets up the fake site for one case; it is called within this test, so capturing base by
        // reference is fine.
        std::function<void(FakeHttp&)> site;
        bool connected;
        const char* message_part;
    } cases[] = {
        {"connected",
         [&](FakeHttp& h) {
             h.respond(base + "/", 200, Index);
             h.respond(base + "/wp/v2/users/me&context=edit", 200, R"({"id":1,"name":"Anna Berg"})");
         },
         true, "Connected to Kitchen Reviews as Anna Berg"},
        {"wrong password",
         [&](FakeHttp& h) {
             // The index must answer properly here, so that the failure comes from the sign-in
             // step and not from the check for WordPress.
             h.respond(base + "/", 200, Index);
             h.respond(
                 base + "/wp/v2/users/me&context=edit", 401,
                 R"({"code":"incorrect_password","message":"The provided password is an invalid application password."})");
         },
         false, "The site refused the user name or the application password"},
        {"no WordPress", [&](FakeHttp& h) { h.respond(base + "/", 404, "<html>Not here</html>"); }, false,
         "The site at https://blog.example answered, but it is not WordPress"},
        {"application passwords off",
         [&](FakeHttp& h) { h.respond(base + "/", 200, R"({"name":"x","namespaces":["wp/v2"],"authentication":[]})"); },
         false, "Application passwords are turned off"},
        {"unreachable", [&](FakeHttp& h) { h.refuse(base + "/"); }, false,
         "Cannot reach the site at https://blog.example: check the address and your internet connection"},
        {"TLS", [&](FakeHttp& h) { h.handle(failing_with("SSL certificate problem: self-signed certificate")); }, false,
         "Cannot reach the site at https://blog.example safely: its HTTPS certificate is not accepted"},
        {"plain http at an https address",
         [&](FakeHttp& h) {
             h.handle([](const std::string&, const HttpRequest&) {
                 HttpResponse response;
                 response.error = "OpenSSL/3.0.15: error:0A00010B:SSL routines::wrong version number";
                 // The error text also speaks of SSL, as the certificate case does, so the failure
                 // kind has to decide: this message is about plain http, not about a refused
                 // certificate. The TLS and stalled cases set only the error text and are told
                 // apart by it.
                 response.failure = TransferFailure::PlainHttp;
                 return response;
             });
         },
         false, "The site at https://blog.example answered over plain http, not HTTPS"},
        {"stalled",
         [&](FakeHttp& h) {
             h.handle(failing_with("Operation too slow. Less than 1 bytes/sec transferred the last 30 seconds"));
         },
         false, "Cannot reach the site at https://blog.example: it did not answer in time"},
    };
    for (const auto& test_case : cases) {
        Client c;
        test_case.site(c.http);
        const ConnectionCheck check = check_connection(c.client);
        EXPECT_EQ(check.connected, test_case.connected) << test_case.name;
        EXPECT_NE(check.message.find(test_case.message_part), std::string::npos)
            << test_case.name << ": " << check.message;
        // The user should read plain words, so neither the library's error text nor a bare status
        // may show; "HTTP 40" catches both the 401 and the 404 of the cases above.
        for (const char* library_words :
             {"SSL certificate problem", "Operation too slow", "HTTP 40", "wrong version"}) {
            EXPECT_EQ(check.message.find(library_words), std::string::npos) << test_case.name << ": " << check.message;
        }
    }
}

TEST(WordPressClient, SiteAddressesAsTypedAndWhatIsAWebAddress)
{
    const std::pair<const char*, const char*> typed[] = {
        {"example.com", "https://example.com"},       {"  www.example.com/blog ", "https://www.example.com/blog"},
        {"http://example.com", "http://example.com"}, {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"ftp://example.com", "ftp://example.com"},   {"   ", ""},
    };
    for (const auto& [as_typed, taken] : typed) {
        EXPECT_EQ(site_address(as_typed), taken) << as_typed;
    }
    // An address needs http or https in either case and a host. A port must have digits and
    // nothing else, an IPv6 host stands in brackets, and blanks, an underscore in the host or a
    // hyphen at its start are refused.
    const std::pair<const char*, bool> addresses[] = {
        {"https://example.com", true},
        {"HTTP://Example.com/wordpress/", true},
        {"http://127.0.0.1:8080", true},
        {"https://[::1]:8443/blog", true},
        {"https://xn--kche-0ra.example", true},
        {"https://", false},
        {"https:///blog", false},
        {"https://my kitchen", false},
        {"https://example.com/my blog", false},
        {"https://example.com:", false},
        {"https://example.com:80a", false},
        {"https://exa_mple.com", false},
        {"ftp://example.com", false},
        {"example.com", false},
        {"https://-example.com", false},
    };
    for (const auto& [address, web] : addresses) {
        EXPECT_EQ(is_web_address(address), web) << address;
    }
}

TEST(WordPressClient, EncodesForQueriesAndBasicAuthentication)
{
    // A blank becomes %20 and not a plus sign, the slash is encoded too, and é gives two escapes
    // because it is two bytes in UTF-8.
    EXPECT_EQ(url_encode("Pots & Pans/é"), "Pots%20%26%20Pans%2F%C3%A9");
    // One, two and three bytes cover the three paddings. For "a", the bits 01100001 split into
    // 011000 (24, Y) and 010000 (16, Q), and two equals signs fill the group of four.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"anna:pw", "YW5uYTpwdw=="}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(base64(in), out) << in;
    }
}

} // namespace
} // namespace qf
