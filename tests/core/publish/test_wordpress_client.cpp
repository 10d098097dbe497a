/*
 * Checks the REST client against a fake HTTP layer, from the address and sign-in header of a
 * request to the message shown when a connection fails. The client tests build a Client, script
 * the site's answers into its http member, make a call and then look at the answer, the recorded
 * requests or the recorded waits. The script has to be in place before the call, because the
 * answers are looked up while it runs. The last test needs no client and checks the two encoders
 * alone.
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

// Written in groups with blanks between them, so the tests can tell the typed form from the one
// sent, which has the blanks taken out.
constexpr const char* Password = "abcd EFGH 1234 ijkl MNOP 5678";
constexpr const char* Index = R"({"name":"Kitchen Reviews","namespaces":["oembed/1.0","wp/v2"],)"
                              R"("authentication":{"application-passwords":{"endpoints":{}}}})";

HttpResponse answer(long status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {})
{
    HttpResponse response;
    // An HTTP error such as 502 still counts as received. failing_with() leaves this field at its
    // default, which is how a lost transfer differs from a refusal.
    response.received = true;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

// A transfer that got no answer, for the reason curl gives.
std::function<HttpResponse(const std::string&, const HttpRequest&)> failing_with(std::string error)
{
    // The text is captured by value because the returned handler outlives the parameter.
    return [error](const std::string&, const HttpRequest&) {
        HttpResponse response;
        response.error = error;
        return response;
    };
}

// Declaration order matters: client is built from http and records into waits, so both must exist
// before it. The lambda holds this, so a copy of a Client would still record into the first
// object.
struct Client
{
    FakeHttp http;
    std::vector<std::chrono::seconds> waits;
    // The site is given with a trailing slash, which must not be doubled in front of ?rest_route=.
    // The callback notes each wait instead of sleeping.
    WordPressClient client{http, {"https://blog.example/", "anna", Password}, [this](auto s) { waits.push_back(s); }};
};

TEST(WordPressClient, AddressesRoutesThroughRestRouteAndSignsInWithTheBlanksRemoved)
{
    Client c;
    c.http.respond("https://blog.example/?rest_route=/wp/v2/users/me&context=edit", 200, "{}");
    const RestAnswer me = c.client.get("/wp/v2/users/me", "context=edit");
    ASSERT_TRUE(me.ok());
    // Stops the test here if nothing was sent, since calls()[0] below would then be out of range.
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
        // The first try gets 429 with a wait of its own, and each later try gets 502 with no hint,
        // so a single call goes through both ways of choosing the wait.
        return tries == 1 ? answer(429, "", {{"Retry-After", "7"}}) : answer(502, "bad gateway");
    });
    const RestAnswer a = c.client.post_json("/wp/v2/posts", "{}");
    // Once the tries are used up the last answer is handed back as it is, here the 502 and not the
    // earlier 429.
    EXPECT_EQ(a.status, 502);
    // One Retry-After, then the back-off; three waits at most, so four tries.
    EXPECT_EQ(c.waits, (std::vector<std::chrono::seconds>{std::chrono::seconds(7), std::chrono::seconds(4),
                                                          std::chrono::seconds(8)}));
    EXPECT_EQ(tries, 4);
}

TEST(WordPressClient, NeverLetsThePasswordIntoAReasonEvenWhenTheSiteEchoesIt)
{
    Client c;
    // The site echoes the secret in its three forms: with blanks, without them, and as the base64
    // text of the sign-in header. Each has to be masked separately, because none of them contains
    // another.
    const std::string echoed = std::string(R"({"code":"bad_auth","message":"refused )") + Password + " / " +
                               "abcdEFGH1234ijklMNOP5678 / " + base64("anna:abcdEFGH1234ijklMNOP5678") + R"("})";
    c.http.respond("https://blog.example/?rest_route=/wp/v2/posts", 400, echoed);
    const std::string reason = c.client.reason(c.client.post_json("/wp/v2/posts", "{}"));
    EXPECT_NE(reason.find("HTTP 400 bad_auth: refused"), std::string::npos) << reason;
    // Both plain forms begin with these four letters, so one search covers them; the base64 form
    // needs the search below.
    EXPECT_EQ(reason.find("abcd"), std::string::npos) << reason;
    EXPECT_EQ(reason.find(base64("anna:abcdEFGH1234ijklMNOP5678")), std::string::npos) << reason;
}

TEST(WordPressClient, TestConnectionSaysWhoWeAreOrWhyNot)
{
    // No slash at the end, since each route below brings its own. The lambdas refer to this
    // string, so it must outlive the loop.
    const std::string base = "https://blog.example/?rest_route=";
    struct Case
    {
        const char* name;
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
             h.respond(base + "/", 200, Index);
             h.respond(
                 base + "/wp/v2/users/me&context=edit", 401,
                 R"({"code":"incorrect_password","message":"The provided password is an invalid application password."})");
         },
         false, "Wrong user name or application password"},
        {"no WordPress", [&](FakeHttp& h) { h.respond(base + "/", 404, "<html>Not here</html>"); }, false,
         "No WordPress REST API at https://blog.example"},
        {"application passwords off",
         [&](FakeHttp& h) { h.respond(base + "/", 200, R"({"name":"x","namespaces":["wp/v2"],"authentication":[]})"); },
         false, "Application passwords are turned off"},
        {"unreachable", [&](FakeHttp& h) { h.refuse(base + "/"); }, false, "could not be reached"},
        {"TLS", [&](FakeHttp& h) { h.handle(failing_with("SSL certificate problem: self-signed certificate")); }, false,
         "TLS error: SSL certificate problem"},
        {"stalled",
         [&](FakeHttp& h) {
             h.handle(failing_with("Operation too slow. Less than 1 bytes/sec transferred the last 30 seconds"));
         },
         false, "the site did not answer in time (timed out)"},
    };
    for (const auto& test_case : cases) {
        // A new client for each case keeps the scripted answers of one site from reaching the
        // next.
        Client c;
        test_case.site(c.http);
        const ConnectionCheck check = check_connection(c.client);
        EXPECT_EQ(check.connected, test_case.connected) << test_case.name;
        EXPECT_NE(check.message.find(test_case.message_part), std::string::npos)
            << test_case.name << ": " << check.message;
    }
}

TEST(WordPressClient, EncodesForQueriesAndBasicAuthentication)
{
    // A blank becomes %20 and not a plus sign, the slash is escaped too, and the accented letter
    // gives two escapes because it is two bytes in UTF-8.
    EXPECT_EQ(url_encode("Pots & Pans/é"), "Pots%20%26%20Pans%2F%C3%A9");
    // Lengths 0 to 3 cover every padding: "a" is 01100001, split into 011000 and 010000, which
    // gives Y and Q and then two signs of padding.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"anna:pw", "YW5uYTpwdw=="}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(base64(in), out) << in;
    }
}

} // namespace
} // namespace qf
