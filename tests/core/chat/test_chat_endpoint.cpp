// The API back-end on the endpoint and model chosen in the settings, and a busy service waited out: the
// requests sent, the replies read from chat completions answers, and the waits asked for by 429 and 503.

#include "core/chat/chat.h"
#include "core/chat/completion_client.h"
#include "core/files/line_file.h"
#include "core/run/activity_log.h"

#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* CompletionsAt = "https://api.example.test/v1/completions";

std::string fixture(const std::string& folder, const std::string& name)
{
    const auto body = read_file(fs::path(QUILLFORGE_FIXTURES) / folder / name);
    EXPECT_TRUE(body.has_value()) << name;
    return body.value_or("");
}

HttpResponse answer(long status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {})
{
    return HttpResponse{true, status, std::move(body), {}, std::move(headers)};
}

struct Client
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeHttp http;
    ExtraSettings chosen;
    CompletionClient client{form, log, http, app.path(), options()};

    CompletionOptions options()
    {
        CompletionOptions given{"https://api.example.test/"};
        given.settings = [this] { return chosen; };
        given.now = [] { return std::time_t{1700000000}; };
        return given;
    }

    // Answers every request in turn with the next of `answers`; the last one repeats.
    void answer_with(std::vector<HttpResponse> answers)
    {
        http.handle(
            [answers = std::move(answers), next = std::size_t{0}](const std::string&, const HttpRequest&) mutable {
                const HttpResponse& given = answers[std::min(next, answers.size() - 1)];
                ++next;
                return given;
            });
    }
};

TEST(ApiSettings, UntouchedSettingsSendTodaysRequest)
{
    Client c;
    c.form.set_text(controls::ApiKey, "sk-test-abcdefghijklmnop");
    c.http.respond(CompletionsAt, 200, fixture("completions", "pretty-two-newlines.json"));
    EXPECT_EQ(c.client.ask_chat_api("write a title about Lamps"), "These headphones last a whole day on one charge.");
    ASSERT_EQ(c.http.calls().size(), 1u);
    const HttpRequest& sent = c.http.calls()[0].request;
    EXPECT_EQ(sent.url, CompletionsAt);
    EXPECT_EQ(sent.body,
              R"({"model":"gpt-3.5-turbo-instruct","prompt":"write a title about Lamps","max_tokens":1000})");
    EXPECT_THAT(sent.headers,
                ElementsAre(std::pair<std::string, std::string>{"Content-Type", "application/json"},
                            std::pair<std::string, std::string>{"Authorization", "Bearer sk-test-abcdefghijklmnop"}));
}

TEST(ApiSettings, TheChosenEndpointModelAndAddressAreWhereTheRequestGoes)
{
    struct Case
    {
        ApiEndpoint endpoint;
        std::string model;
        std::string address;
        std::string url;
        std::string body;
    };
    const Case cases[] = {
        {ApiEndpoint::ChatCompletions, "", "", "https://api.example.test/v1/chat/completions",
         R"({"model":"gpt-4o-mini","messages":[{"role":"user","content":"say \"hi\"\n"}],"max_tokens":1000})"},
        {ApiEndpoint::ChatCompletions, "llama3", "http://127.0.0.1:11434/",
         "http://127.0.0.1:11434/v1/chat/completions",
         R"({"model":"llama3","messages":[{"role":"user","content":"say \"hi\"\n"}],"max_tokens":1000})"},
        {ApiEndpoint::Completions, "davinci-002", "https://other.example.test",
         "https://other.example.test/v1/completions",
         R"({"model":"davinci-002","prompt":"say \"hi\"\n","max_tokens":1000})"},
    };
    for (const Case& each : cases) {
        Client c;
        c.chosen.api_endpoint = each.endpoint;
        c.chosen.api_model = each.model;
        c.chosen.api_address = each.address;
        c.http.respond(each.url, 200, fixture("chat-completions", "openai-pretty.json"));
        c.client.ask_chat_api("say \"hi\"\n");
        ASSERT_EQ(c.http.calls().size(), 1u) << each.url;
        EXPECT_EQ(c.http.calls()[0].request.url, each.url);
        EXPECT_EQ(c.http.calls()[0].request.body, each.body);
        // The body is what a JSON reader reads back too.
        EXPECT_TRUE(nlohmann::json::accept(c.http.calls()[0].request.body)) << each.body;
    }
}

// A chat answer whose message holds what a completion's text held gives the same reply, so that a page
// reads the same whichever endpoint wrote it.
TEST(ChatCompletionsAnswers, GiveTheRepliesTheSameTextGivesAsACompletion)
{
    for (const char* name : {"pretty-two-newlines.json", "pretty-inner-newline.json", "pretty-leading-dash.json",
                             "pretty-quote-first.json", "pretty-short-reply.json", "pretty-trailing-newline.json",
                             "pretty-empty-completion.json"}) {
        const std::string completion = fixture("completions", name);
        const auto text = nlohmann::json::parse(completion)["choices"][0]["text"].get<std::string>();
        nlohmann::json chat = nlohmann::json::parse(fixture("chat-completions", "openai-pretty.json"));
        chat["choices"][0]["message"]["content"] = text;
        for (const int indent : {-1, 2}) {
            const ResponseVerdict from_completion = judge_response(completion);
            const ResponseVerdict from_chat = judge_response(chat.dump(indent), {}, ApiEndpoint::ChatCompletions);
            EXPECT_EQ(from_chat.outcome, from_completion.outcome) << name;
            EXPECT_EQ(from_chat.reply, from_completion.reply) << name;
        }
    }
}

TEST(ChatCompletionsAnswers, RecordedShapesAndBrokenAnswers)
{
    using Outcome = ResponseVerdict::Outcome;
    struct Case
    {
        std::string body;
        Outcome outcome;
        std::string reply;
    };
    const Case cases[] = {
        {fixture("chat-completions", "openai-pretty.json"), Outcome::Reply,
         R"(The sound is clear and rich.\nThe bass never gets muddy at high volume.)"},
        {fixture("chat-completions", "local-compact.json"), Outcome::Reply,
         // A quoted word at the start keeps its quotes, as from a completion.
         "\"Loud\" is the word for this little speaker."},
        {fixture("chat-completions", "openai-empty-content.json"), Outcome::NothingLeft, ""},
        {fixture("chat-completions", "openai-rate-limit.json"), Outcome::Empty, ""},
        {fixture("completions", "incorrect-key.json"), Outcome::Empty, ""},
        {fixture("completions", "quota-exceeded.json"), Outcome::Stop, ChatStop},
        {"", Outcome::EmptyResponse, ""},
        {"<html>Bad gateway</html>", Outcome::Empty, ""},
        {R"({"choices":[]})", Outcome::Empty, ""},
        {R"({"choices":[{"message":{"content":null}}]})", Outcome::Empty, ""},
        {R"({"choices":[{"text":"a completion, not a message"}]})", Outcome::Empty, ""},
    };
    for (const Case& each : cases) {
        const ResponseVerdict verdict = judge_response(each.body, {}, ApiEndpoint::ChatCompletions);
        EXPECT_EQ(verdict.outcome, each.outcome) << each.body;
        EXPECT_EQ(verdict.reply, each.reply) << each.body;
    }
    EXPECT_EQ(answering_model(fixture("chat-completions", "local-compact.json")), "llama3");
    EXPECT_EQ(answering_model(fixture("completions", "pretty-two-newlines.json")), "gpt-3.5-turbo-instruct");
    EXPECT_EQ(answering_model("not json"), std::nullopt);
}

TEST(ChatCompletionsAnswers, KeyAndQuotaErrorsGiveTodaysMessages)
{
    Client c;
    c.form.set_text(controls::ApiKey, "sk-test-abcdefghijklmnop");
    c.chosen.api_endpoint = ApiEndpoint::ChatCompletions;
    c.answer_with({answer(401, fixture("completions", "incorrect-key.json"))});
    test_chat_api(c.form, c.client, &c.log);
    ASSERT_EQ(c.form.dialogs().size(), 2u);
    EXPECT_EQ(c.form.dialogs()[0].text, "API is incorrect, please check");
    EXPECT_EQ(c.form.dialogs()[1].text, "No Response, are you sure you're API key is correct and has a balance??");

    Client q;
    q.chosen.api_endpoint = ApiEndpoint::ChatCompletions;
    q.answer_with({answer(429, fixture("completions", "quota-exceeded.json"))});
    EXPECT_EQ(q.client.ask_chat_api("x"), ChatStop);
    ASSERT_EQ(q.form.dialogs().size(), 1u);
    EXPECT_THAT(q.form.dialogs()[0].text, HasSubstr("You exceeded your current quota"));
}

TEST(ChatCompletionsAnswers, TestChatApiSaysWhichModelAnswered)
{
    Client c;
    c.form.set_text(controls::ApiKey, "sk-test-abcdefghijklmnop");
    c.chosen.api_endpoint = ApiEndpoint::ChatCompletions;
    c.answer_with({answer(200, fixture("chat-completions", "openai-pretty.json"))});
    test_chat_api(c.form, c.client, &c.log);
    EXPECT_TRUE(c.form.dialogs().empty());
    EXPECT_THAT(c.form.log_messages(), Contains("Test Chat API: the model that answered is gpt-4o-mini-2024-07-18"));
    EXPECT_THAT(c.http.calls()[0].request.body, HasSubstr(R"("model":"gpt-4o-mini")"));
}

TEST(BusyService, RetryAfterIsWaitedOutAndTheReplyComes)
{
    Client c;
    c.answer_with({answer(429, fixture("chat-completions", "openai-rate-limit.json"), {{"Retry-After", "7"}}),
                   answer(503, "busy"), answer(200, fixture("completions", "pretty-two-newlines.json"))});
    std::vector<std::string> seconds_shown;
    c.form.on_events([&] {
        const std::string shown = c.form.text(controls::ChatWaitSeconds);
        if (seconds_shown.empty() || seconds_shown.back() != shown) {
            seconds_shown.push_back(shown);
        }
    });
    EXPECT_EQ(c.client.ask_chat_api("p"), "These headphones last a whole day on one charge.");
    EXPECT_EQ(c.http.calls().size(), 3u);
    // 7 s as asked, then the back-off of the second wait, 4 s; no failed attempt, no box.
    EXPECT_GE(c.form.ticks(), 1100);
    EXPECT_LT(c.form.ticks(), 1200);
    EXPECT_TRUE(c.form.dialogs().empty());
    EXPECT_THAT(c.form.log_messages(), Contains("The API is busy (429), waiting 7 s before sending again.."));
    EXPECT_THAT(c.form.log_messages(), Contains("The API is busy (503), waiting 4 s before sending again.."));
    EXPECT_THAT(seconds_shown, Contains("7"));
    EXPECT_THAT(seconds_shown, Contains("1"));
    EXPECT_EQ(c.form.text(controls::ChatWaitSeconds), "0");
}

TEST(BusyService, BackOffDoublesUpToAMinuteAndTenWaitsThenTheAnswerStands)
{
    Client c;
    c.answer_with({answer(503, "")});
    // The busy answer has no body: once the prompt's ten waits are used up it counts as today's empty
    // response, four of which end the call with the stop signal (the run ends, the program stays).
    EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
    EXPECT_TRUE(c.client.gave_up());
    std::vector<std::string> waits;
    for (const std::string& line : c.form.log_messages()) {
        if (line.rfind("The API is busy", 0) == 0) {
            waits.push_back(line.substr(line.find("waiting ")));
        }
    }
    EXPECT_THAT(waits, ElementsAre("waiting 2 s before sending again..", "waiting 4 s before sending again..",
                                   "waiting 8 s before sending again..", "waiting 16 s before sending again..",
                                   "waiting 32 s before sending again..", "waiting 60 s before sending again..",
                                   "waiting 60 s before sending again..", "waiting 60 s before sending again..",
                                   "waiting 60 s before sending again..", "waiting 60 s before sending again.."));
    EXPECT_EQ(c.http.calls().size(), 14u);
    EXPECT_THAT(c.form.dialogs().at(0).text, HasSubstr("ERROR1"));
}

TEST(BusyService, StopBuildEndsTheWaitAndTheRun)
{
    Client c;
    c.answer_with({answer(429, "", {{"Retry-After", "30"}})});
    c.form.at_tick(500, [&] { c.form.flags().stop_requested = true; });
    EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
    EXPECT_LT(c.form.ticks(), 700);
    EXPECT_EQ(c.http.calls().size(), 1u);
    EXPECT_THAT(c.form.log_messages(), Contains("Stop build exited.."));

    // A Stop left over from before the call (pressed while no run was going) does not cut the wait short.
    Client before;
    before.form.flags().stop_requested = true;
    before.answer_with(
        {answer(429, "", {{"Retry-After", "3"}}), answer(200, fixture("completions", "pretty-two-newlines.json"))});
    EXPECT_EQ(before.client.ask_chat_api("p"), "These headphones last a whole day on one charge.");
}

TEST(BusyService, QuitEndsTheWait)
{
    Client c;
    c.answer_with({answer(429, "", {{"Retry-After", "60"}})});
    c.form.at_tick(250, [&] { c.form.request_quit(); });
    EXPECT_THROW(c.client.ask_chat_api("p"), QuitRequested);
    EXPECT_LE(c.form.ticks(), 251);
}

// Test Chat API with nothing in the key field: nothing goes out, a message names the field and the cursor goes
// there; the program stays. A service address of the user's own may take requests without a key.
TEST(TestChatApi, AnEmptyKeyFieldSendsNothingAndNamesTheField)
{
    struct Case
    {
        const char* key;
        const char* address;
        bool sent;
    };
    const Case cases[] = {
        {"", "", false},
        {"  \t ", "", false},
        {"", "http://127.0.0.1:11434", true},
        {"sk-test-abcdefghijklmnop", "", true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("key \"") + each.key + "\" at \"" + each.address + "\"");
        Client c;
        c.chosen.api_address = each.address;
        c.form.set_text(controls::ApiKey, each.key);
        c.answer_with({answer(200, fixture("completions", "pretty-two-newlines.json"))});
        test_chat_api(c.form, c.client, &c.log);
        EXPECT_EQ(c.http.calls().size(), each.sent ? 1u : 0u);
        EXPECT_TRUE(c.form.all_buttons_enabled());
        EXPECT_NO_THROW(c.form.do_events()) << "the program is not closed";
        if (each.sent) {
            EXPECT_TRUE(c.form.dialogs().empty());
            continue;
        }
        ASSERT_EQ(c.form.dialogs().size(), 1u);
        EXPECT_THAT(c.form.dialogs()[0].text, StartsWith("ChatGPT API Key: is empty."));
        EXPECT_EQ(c.form.focused(), controls::ApiKey.name);
        EXPECT_THAT(c.form.log_messages(), Contains(c.form.dialogs()[0].text));
        EXPECT_FALSE(c.form.panes_visible());
    }
}

} // namespace
} // namespace qf
