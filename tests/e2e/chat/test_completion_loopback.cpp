// The completion client over real HTTP (libcurl) against a fake completion service on loopback.

#include "adapters/curl/curl_http.h"
#include "core/chat/chat.h"
#include "core/chat/completion_client.h"
#include "core/files/line_file.h"
#include "core/run/activity_log.h"

#include "fakes/fake_form.h"
#include "support/loopback_server.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace qf {
namespace {

namespace fs = std::filesystem;
using test::closed_port;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::string completion(const std::string& name)
{
    return read_file(fs::path(QUILLFORGE_FIXTURES) / "completions" / name).value_or("");
}

const std::string Body = R"({"model":"gpt-3.5-turbo-instruct","prompt":")";
constexpr const char* Tail = R"("max_tokens":1000})";

struct Received
{
    std::string content_type;
    std::string authorization;
    std::string body;
    std::string path;
};

// A completion service that records what it receives and answers from a script.
struct FakeService
{
    test::LoopbackServer loopback;
    std::mutex mutex;
    std::vector<Received> received;
    std::function<void(int attempt, httplib::Response&)> answer;

    FakeService()
    {
        loopback.server().Post("/v1/completions", [this](const httplib::Request& request, httplib::Response& response) {
            int attempt = 0;
            {
                std::lock_guard lock(mutex);
                received.push_back({request.get_header_value("Content-Type"), request.get_header_value("Authorization"),
                                    request.body, request.path});
                attempt = static_cast<int>(received.size());
            }
            answer(attempt, response);
        });
    }

    std::string host() const { return loopback.url(""); }
};

struct Client
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    CurlHttp http;
    CompletionOptions options;

    std::string ask(const std::string& prompt)
    {
        CompletionClient client(form, log, http, app.path(), options);
        return client.ask_chat_api(prompt);
    }
};

TEST(CompletionOverHttp, TheServiceReceivesTheRequestByteForByte)
{
    FakeService service;
    service.answer = [](int, httplib::Response& response) {
        response.set_content(completion("pretty-two-newlines.json"), "application/json");
    };
    struct Case
    {
        std::string prompt;
        std::string body;
    };
    const Case cases[] = {
        {"Write a title for \"Bluetooth Headphones\"", Body + R"(Write a title for \"Bluetooth Headphones\"",)" + Tail},
        {"C:\\Music\\ and a tab\tand lines\r\nend\x01",
         Body + R"(C:\\Music\\ and a tab\tand lines\r\nend\u0001",)" + Tail},
        {"Écouteurs sans fil – très légers, 日本語", Body + R"(Écouteurs sans fil – très légers, 日本語",)" + Tail},
    };
    for (const auto& c : cases) {
        Client client;
        client.form.set_text(controls::ApiKey, "sk-loopback-key-0123456789");
        client.options.api_host = service.host();
        EXPECT_EQ(client.ask(c.prompt), "These headphones last a whole day on one charge.");
    }
    ASSERT_EQ(service.received.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(service.received[i].path, "/v1/completions");
        EXPECT_EQ(service.received[i].content_type, "application/json");
        EXPECT_EQ(service.received[i].authorization, "Bearer sk-loopback-key-0123456789");
        EXPECT_EQ(service.received[i].body, cases[i].body);
    }
}

TEST(CompletionOverHttp, AnEmptyKeyStillSendsTheHeader)
{
    FakeService service;
    service.answer = [](int, httplib::Response& response) {
        response.status = 401;
        response.set_content(completion("incorrect-key.json"), "application/json");
    };
    Client client;
    client.options.api_host = service.host();
    EXPECT_EQ(client.ask("p"), ChatStop);
    ASSERT_EQ(service.received.size(), 1u);
    // "Bearer " on the wire; the server's header parser drops the blank at the end of the line.
    EXPECT_THAT(service.received[0].authorization, ::testing::AnyOf("Bearer ", "Bearer"));
    EXPECT_EQ(client.form.dialogs().size(), 1u);
}

TEST(CompletionOverHttp, ARefusedConnectionCountsAsAnEmptyResponse)
{
    Client client;
    client.options.api_host = "http://127.0.0.1:" + std::to_string(closed_port());
    EXPECT_EQ(client.ask("p"), ChatStop);
    EXPECT_THAT(client.form.log_messages(),
                Contains(HasSubstr("ChatGPT API gave no answer in 4 attempts, the last one: could not connect (")));
    ASSERT_EQ(client.form.dialogs().size(), 2u);
    EXPECT_EQ(client.form.dialogs()[0].text, "ERROR1, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS");
    EXPECT_EQ(client.form.dialogs()[1].text, "ERROR1, CHECK YOUR BALANCE AND API KEY EXITING APP");
}

TEST(CompletionOverHttp, AStalledRequestIsAbandonedAndSentAgain)
{
    FakeService service;
    std::atomic<bool> released{false};
    service.answer = [&](int attempt, httplib::Response& response) {
        if (attempt == 1) {
            // Not a byte until well past the stall time-out (libcurl averages the speed over a few
            // seconds, so the request sent just before keeps it above the limit for a while).
            for (int i = 0; i < 200 && !released; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        response.set_content(completion("pretty-trailing-newline.json"), "application/json");
    };
    Client client;
    client.options.api_host = service.host();
    client.options.stall_timeout = std::chrono::seconds(1);
    EXPECT_EQ(client.ask("p"), "Charging takes about two hours.");
    released = true;
    EXPECT_EQ(service.received.size(), 2u);
    EXPECT_GE(client.form.ticks(), 200) << "the abandoned attempt counts as an empty response";
}

TEST(CompletionOverHttp, TheKeyIsInNoLogLineAndNoFile)
{
    const std::string key = "sk-proj-LoopbackSecret-0123456789";
    FakeService service;
    service.answer = [&](int, httplib::Response& response) {
        // A service that quotes the whole key back.
        response.status = 401;
        response.set_content(R"({"error": {"message": "Incorrect API key provided: )" + key + R"(."}})",
                             "application/json");
    };
    Client client;
    client.form.set_text(controls::ApiKey, key);
    client.options.api_host = service.host();
    EXPECT_EQ(client.ask("p"), ChatStop);
    EXPECT_EQ(service.received.at(0).authorization, "Bearer " + key);
    for (const auto& line : client.form.log_items()) {
        EXPECT_THAT(line, Not(HasSubstr(key)));
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(client.app.path())) {
        ++files;
        EXPECT_THAT(read_file(entry.path()).value_or(""), Not(HasSubstr(key))) << entry.path();
    }
    EXPECT_EQ(files, 2) << "both response files were written";
}

} // namespace
} // namespace qf
