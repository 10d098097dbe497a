// The completion API client against scripted responses: the request, the trimming of the service's
// answers, and every way a call ends.

#include "core/chat/chat.h"
#include "core/chat/completion_client.h"
#include "core/chat/page_texts.h"
#include "core/text/strings.h"
#include <functional>

#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include <nlohmann/json.hpp>

#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Equals the base address given to Client below with "v1/completions" joined on. Responses are
// scripted for this exact address, so the two have to change together.
constexpr const char* Endpoint = "https://api.example.test/v1/completions";

// Loads a recorded response body by file name. A missing fixture fails the test with its name but
// does not stop it: the helper then returns "", which the client would treat as an empty response,
// so look at this failure before the ones that follow it.
std::string completion(const std::string& name)
{
    const auto body = read_file(fs::path(QUILLFORGE_FIXTURES) / "completions" / name);
    EXPECT_TRUE(body.has_value()) << name;
    return body.value_or("");
}

// Copies the texts in the order the boxes were shown, so ElementsAre checks order and number as
// well as wording.
std::vector<std::string> dialog_texts(const test::FakeForm& form)
{
    std::vector<std::string> texts;
    for (const auto& dialog : form.dialogs()) {
        texts.push_back(dialog.text);
    }
    return texts;
}

// A client wired to fakes, with its own empty folder. Members are built from the ones above them:
// the clock feeds the form, the form feeds the log, and the client takes all of them. Declaration
// order is construction order in C++, so keep it when adding a member.
struct Client
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeHttp http;
    CompletionClient client{form, log, http, app.path(), CompletionOptions{"https://api.example.test/"}};

    // Runs the event loop once. A quit that is still pending comes out of do_events as
    // QuitRequested, so true means the form itself is closing, not merely that the call under test
    // threw.
    bool quit_was_requested()
    {
        try {
            form.do_events();
        } catch (const QuitRequested&) {
            return true;
        }
        return false;
    }
};

TEST(CompletionRequest, PromptIsEscapedAsJsonRequiresAndOtherwiseKept)
{
    struct Case
    {
        std::string prompt;
        std::string escaped;
    };
    const Case cases[] = {
        {"Write about \"Bluetooth Headphones\"", R"(Write about \"Bluetooth Headphones\")"},
        {R"(C:\music\list)", R"(C:\\music\\list)"},
        {"line one\r\nline two\ttab", R"(line one\r\nline two\ttab)"},
        {std::string("bell\x07 nul") + '\0' + "end\x1f\b\f", R"(bell\u0007 nul\u0000end\u001f\b\f)"},
        {"Kopfhörer für Läufer – 5 Stück", "Kopfhörer für Läufer – 5 Stück"},
        {"it's / <b>fine</b> \x7f", "it's / <b>fine</b> \x7f"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_escape(c.prompt), c.escaped) << c.prompt;
        // The body is compared as text, so member order and the lack of spaces count too. The
        // empty prompt still gives a complete body, with "prompt":"" in it.
        EXPECT_EQ(completion_request_body(c.prompt),
                  R"({"model":"gpt-3.5-turbo-instruct","prompt":")" + c.escaped + R"(","max_tokens":1000})");
    }
}

// A product prompt with its facts runs over several lines and holds what the store's pages hold: quotes,
// backslashes, letters beyond ASCII. The request carries it whole.
TEST(CompletionRequest, AProductPromptWithItsFactsIsSentWhole)
{
    ProductFacts facts;
    facts.title = "WMF Gourmet Strainer 8\" \xE2\x80\x93 Cromargan\xC2\xAE";
    facts.brand = "Brand: M&M's <Studio>";
    facts.bullets = {"Diameter: 8 cm \\ 3\""};
    facts.details = {"Gr\xC3\xB6\xC3\x9F"
                     "e: 8 cm"};
    const std::string prompt = product_prompt_with_facts("write me a 2 paragraph review about ", "WMF", facts);
    ASSERT_TRUE(contains(prompt, "\n"));
    Client c;
    c.http.respond(Endpoint, 200, completion("pretty-two-newlines.json"));
    EXPECT_EQ(c.client.ask_chat_api(prompt), "These headphones last a whole day on one charge.");
    ASSERT_EQ(c.http.calls().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(c.http.calls()[0].request.body).at("prompt").get<std::string>(), prompt);
}

TEST(CompletionRequest, EveryAttemptSendsTheSameRequestWithTheKeyOnlyInItsHeader)
{
    // With an empty key box the Authorization header is still sent, holding "Bearer " and nothing
    // after it.
    for (const std::string key : {"", "sk-test-abcdefghijklmnop"}) {
        Client c;
        c.form.set_text(controls::ApiKey, key);
        // This completion is too short to be accepted, so the client sends again, and the next
        // response is accepted. That yields two calls whose requests can be compared.
        c.http.respond(Endpoint, 200, completion("compact-short.json"));
        c.http.respond(Endpoint, 200, completion("pretty-two-newlines.json"));
        EXPECT_EQ(c.client.ask_chat_api("Say \"hi\""), "These headphones last a whole day on one charge.");
        // Fatal on purpose: with no recorded calls the loop below would check nothing and pass.
        ASSERT_EQ(c.http.calls().size(), 2u);
        for (const auto& call : c.http.calls()) {
            EXPECT_EQ(call.method, "POST");
            EXPECT_EQ(call.request.url, Endpoint);
            // ElementsAre fixes the order of the two headers and rules out a third.
            EXPECT_THAT(call.request.headers,
                        ElementsAre(std::pair<std::string, std::string>{"Content-Type", "application/json"},
                                    std::pair<std::string, std::string>{"Authorization", "Bearer " + key}));
            EXPECT_EQ(call.request.body, completion_request_body("Say \"hi\""));
            EXPECT_EQ(call.request.connect_timeout, std::chrono::seconds(30));
            EXPECT_EQ(call.request.stall_timeout, std::chrono::seconds(120));
            // 16 * 1024 * 1024 is 16777216 bytes, the longest body the client asks the transport
            // to take.
            EXPECT_EQ(call.request.max_body_bytes, 16u * 1024u * 1024u);
        }
    }
}

// The service's answers through the whole call: what is returned, shown and kept.
TEST(CompletionReplies, RepliesReadFromResponses)
{
    struct Case
    {
        const char* file;
        const char* reply; // as returned: each line break as the two characters \n
    };
    const Case cases[] = {
        // Two line breaks, then a sentence: the breaks go.
        {"pretty-two-newlines.json", "These headphones last a whole day on one charge."},
        // A line break inside the reply stays, as the two characters.
        {"pretty-inner-newline.json", R"(The sound is clear and rich.\nThe bass never gets muddy at high volume.)"},
        // A closing line break goes alone; the full stop before it stays.
        {"pretty-trailing-newline.json", "Charging takes about two hours."},
        // A reply that opens with a dash keeps every line.
        {"pretty-leading-dash.json", R"(- Our pick below\n\nThe speaker fills a room with ease.)"},
        // A quoted word at the start keeps its quotes and everything after them.
        {"pretty-quote-first.json", "\"Loud\" is the word for this little speaker."},
        // A reply of ten characters stays as it is.
        {"pretty-short-reply.json", "Yes, it is"},
    };
    for (const auto& k : cases) {
        Client c;
        c.http.respond(Endpoint, 200, completion(k.file));
        EXPECT_EQ(c.client.ask_chat_api("prompt"), k.reply) << k.file;
        EXPECT_EQ(c.form.text(controls::ReplyPane), k.reply) << k.file;
        EXPECT_EQ(c.form.text(controls::PromptPane), "prompt");
        EXPECT_EQ(read_lines(c.app / "cresp.txt"), std::vector<std::string>{k.reply}) << k.file;
        EXPECT_EQ(read_file(c.app / "chatgpt-api-response.txt"), completion(k.file) + "\r\n");
        EXPECT_EQ(c.http.calls().size(), 1u) << k.file;
        EXPECT_TRUE(c.form.dialogs().empty()) << k.file;
        EXPECT_EQ(c.form.ticks(), 10) << "one pause before the trimming";
        // The inspection tool judges a body with the same code.
        const ResponseVerdict verdict = judge_response(completion(k.file));
        EXPECT_EQ(verdict.outcome, ResponseVerdict::Outcome::Reply) << k.file;
        EXPECT_EQ(verdict.reply, k.reply) << k.file;
    }
}

TEST(CompletionEndings, EmptyResponsesAreSentAgainThreeTimesThenTheCallGivesUpNamingTheCause)
{
    {
        Client c;
        for (int i = 0; i < 3; ++i) {
            c.http.respond(Endpoint, 200, "");
        }
        c.http.respond(Endpoint, 200, completion("pretty-two-newlines.json"));
        EXPECT_EQ(c.client.ask_chat_api("p"), "These headphones last a whole day on one charge.");
        EXPECT_EQ(c.http.calls().size(), 4u);
        EXPECT_GE(c.form.ticks(), 600) << "200 ticks after each empty response";
        EXPECT_TRUE(c.form.dialogs().empty());
        EXPECT_FALSE(c.client.gave_up());
        EXPECT_FALSE(c.quit_was_requested());
    }
    // Empty bodies and every way of getting no answer count alike; the log says what the last attempt met.
    struct Case
    {
        const char* name;
        std::function<void(test::FakeHttp&)> script;
        const char* cause;
    };
    const auto no_answer = [](TransferFailure failure, const char* error) {
        return [failure, error](test::FakeHttp& http) {
            http.handle([failure, error](const std::string&, const HttpRequest&) {
                HttpResponse response;
                response.error = error;
                response.failure = failure;
                return response;
            });
        };
    };
    const Case cases[] = {
        {"empty 500", [](test::FakeHttp& http) { http.respond(Endpoint, 500, ""); },
         "ChatGPT API gave no answer in 4 attempts, the last one: HTTP 500, with an empty answer"},
        {"empty 404", [](test::FakeHttp& http) { http.respond(Endpoint, 404, ""); },
         "ChatGPT API gave no answer in 4 attempts, the last one: HTTP 404, with an empty answer"},
        {"refused", [](test::FakeHttp& http) { http.refuse(Endpoint); },
         "ChatGPT API gave no answer in 4 attempts, the last one: could not connect (connection refused)"},
        {"timed out", no_answer(TransferFailure::TimedOut, "Operation timed out after 30001 milliseconds"),
         "ChatGPT API gave no answer in 4 attempts, the last one: timed out (Operation timed out after 30001 "
         "milliseconds)"},
        {"no host", no_answer(TransferFailure::HostNotFound, "Could not resolve host: api.example.test"),
         "ChatGPT API gave no answer in 4 attempts, the last one: host not found (Could not resolve host: "
         "api.example.test)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Client c;
        k.script(c.http);
        EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
        EXPECT_TRUE(c.client.gave_up());
        EXPECT_EQ(c.http.calls().size(), 4u);
        EXPECT_THAT(dialog_texts(c.form), ElementsAre("ERROR1, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS",
                                                      "ERROR1, CHECK YOUR BALANCE AND API KEY EXITING APP"));
        EXPECT_THAT(c.form.log_messages(), Contains(k.cause));
        EXPECT_FALSE(c.quit_was_requested()) << "the program stays";
        EXPECT_FALSE(fs::exists(c.app / "chatgpt-api-response.txt"));
    }
}

// The fields are saved before the user reads the boxes: whatever the user does next, they are kept.
TEST(CompletionEndings, GivingUpSavesTheFieldsBeforeTheBoxes)
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeHttp http;
    std::size_t boxes_when_saved = 99;
    CompletionOptions options{"https://api.example.test/"};
    options.save_fields = [&] { boxes_when_saved = form.dialogs().size(); };
    CompletionClient client{form, log, http, app.path(), options};
    http.refuse(Endpoint);
    EXPECT_EQ(client.ask_chat_api("p"), ChatStop);
    EXPECT_EQ(boxes_when_saved, 0u);
    EXPECT_EQ(form.dialogs().size(), 2u);
}

// A service that refuses the request (a wrong key, address or model) would refuse every prompt: the call gives
// up at once, naming the status and the service's own message, and the run ends instead of storing empty texts.
TEST(CompletionEndings, ARefusedRequestGivesUpAtOnceWithTheServicesMessage)
{
    struct Case
    {
        long status;
        std::string body;
        std::vector<std::string> dialogs;
        std::string cause;
    };
    const std::string not_found =
        R"j({"error": {"message": "Invalid URL (POST /v1/completion)", "type": "invalid_request_error"}})j";
    const Case cases[] = {
        {401,
         completion("incorrect-key.json"),
         {"API is incorrect, please check"},
         "ChatGPT API answered with an error, HTTP 401: Incorrect API key provided: sk-abc***xyz. You can find your "
         "API key "
         "at https://platform.openai.com/account/api-keys."},
        {404,
         not_found,
         {"ChatGPT API answered with an error, HTTP 404: Invalid URL (POST /v1/completion)\n\nCheck the service's "
          "address "
          "and model under Settings > Chat API..."},
         "ChatGPT API answered with an error, HTTP 404: Invalid URL (POST /v1/completion)"},
        {404,
         "<html><body>\n<h1>Not Found</h1>\n</body></html>",
         {"ChatGPT API answered with an error, HTTP 404: <html><body> <h1>Not Found</h1> </body></html>\n\nCheck the "
          "service's address and model under Settings > Chat API..."},
         "ChatGPT API answered with an error, HTTP 404: <html><body> <h1>Not Found</h1> </body></html>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cause);
        Client c;
        c.http.respond(Endpoint, k.status, k.body);
        EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
        EXPECT_TRUE(c.client.gave_up());
        EXPECT_EQ(c.http.calls().size(), 1u);
        EXPECT_EQ(dialog_texts(c.form), k.dialogs);
        EXPECT_THAT(c.form.log_messages(), Contains(k.cause));
        EXPECT_FALSE(c.quit_was_requested());
    }
    // A successful answer without a completion is no refusal: "" as always.
    Client ok;
    ok.http.respond(Endpoint, 200, completion("no-text-member.json"));
    EXPECT_EQ(ok.client.ask_chat_api("p"), "");
    EXPECT_FALSE(ok.client.gave_up());
}

TEST(CompletionEndings, FourShortCompletionsEndTheCall)
{
    Client c;
    c.http.respond(Endpoint, 200, completion("compact-short.json"));
    EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
    EXPECT_EQ(c.http.calls().size(), 4u);
    EXPECT_EQ(c.form.ticks(), 0) << "a short completion is sent again at once";
    EXPECT_THAT(dialog_texts(c.form), ElementsAre("ERROR2, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS",
                                                  "ERROR2, CHECK YOUR BALANCE AND API KEY EXITING APP"));
    EXPECT_THAT(c.form.log_messages(), Contains("ChatGPT API gave too short a completion 4 times"));
    EXPECT_FALSE(c.quit_was_requested());
    EXPECT_EQ(read_lines(c.app / "chatgpt-api-all-responses-count.txt")->size(), 4u);
}

TEST(CompletionEndings, AFailedSendJudgesThePreviousResponseAgain)
{
    // One short completion, then nothing arrives: the short body stays the response text and counts
    // again each time, while the empty-response count stays at 0.
    Client c;
    c.http.respond(Endpoint, 200, completion("compact-short.json"));
    c.http.refuse(Endpoint);
    EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
    EXPECT_EQ(c.http.calls().size(), 4u);
    EXPECT_EQ(dialog_texts(c.form).front(), "ERROR2, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS");
    EXPECT_THAT(c.form.log_messages(), Contains("ChatGPT API gave too short a completion 4 times, the last attempt: "
                                                "could not connect (connection refused)"));
}

TEST(CompletionEndings, TheCountsAreSeparate)
{
    Client c;
    // After these six responses both counts stand at three, the most each allows. With one shared
    // count the fourth response would already have closed the program.
    for (int i = 0; i < 3; ++i) {
        c.http.respond(Endpoint, 200, "");
        c.http.respond(Endpoint, 200, completion("compact-short.json"));
    }
    c.http.respond(Endpoint, 200, completion("pretty-short-reply.json"));
    EXPECT_EQ(c.client.ask_chat_api("p"), "Yes, it is");
    // Three empty, three short and one accepted response.
    EXPECT_EQ(c.http.calls().size(), 7u);
    EXPECT_TRUE(c.form.dialogs().empty());
}

TEST(CompletionEndings, AnEmptyCompletionIsSentAgainTenTimesAtMost)
{
    {
        Client c;
        c.http.respond(Endpoint, 200, completion("pretty-empty-completion.json"));
        c.http.respond(Endpoint, 200, completion("pretty-trailing-newline.json"));
        EXPECT_EQ(c.client.ask_chat_api("the prompt"), "Charging takes about two hours.");
        EXPECT_THAT(c.form.log_messages(), Contains("Cresp=nothing tt=the prompt"));
    }
    Client c;
    c.http.respond(Endpoint, 200, completion("pretty-empty-completion.json"));
    EXPECT_EQ(c.client.ask_chat_api("the prompt"), ChatStop);
    EXPECT_EQ(c.http.calls().size(), 11u);
    const auto messages = c.form.log_messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Cresp=nothing tt=the prompt"), 11);
    EXPECT_THAT(dialog_texts(c.form), ElementsAre("ERROR2, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS",
                                                  "ERROR2, CHECK YOUR BALANCE AND API KEY EXITING APP"));
}

TEST(CompletionEndings, RejectedKeyShowsTheBoxWritesTheFilesAndEndsTheCall)
{
    Client c;
    c.http.respond(Endpoint, 401, completion("incorrect-key.json"));
    EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
    EXPECT_THAT(dialog_texts(c.form), ElementsAre("API is incorrect, please check"));
    EXPECT_EQ(read_file(c.app / "chatgpt-api-response.txt"), completion("incorrect-key.json") + "\r\n");
    EXPECT_EQ(read_file(c.app / "chatgpt-api-all-responses-count.txt"), completion("incorrect-key.json") + "\r\n");
    EXPECT_FALSE(fs::exists(c.app / "cresp.txt"));
    EXPECT_THAT(c.form.log_messages(), Contains("Completed"));
    EXPECT_THAT(c.form.log_messages().back(),
                HasSubstr("ChatGPT API answered with an error, HTTP 401: Incorrect API key"));
    EXPECT_THAT(c.form.log_messages(), Contains("Check response file"));
}

TEST(CompletionEndings, ExhaustedQuotaStopsTheRunAndWritesNothing)
{
    Client c;
    c.http.respond(Endpoint, 429, completion("quota-exceeded.json"));
    // ChatStop differs from the "" of a rejected key: it tells the caller to end the whole run,
    // not just this prompt.
    EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
    EXPECT_THAT(dialog_texts(c.form),
                ElementsAre("ERROR: ChatGPT says You exceeded your current quota, please check your plan and billing "
                            "details. Please check you balance."));
    // The call returns before any file is written, so even the raw response is not kept.
    EXPECT_TRUE(fs::is_empty(c.app.path()));
    // The sending message is still the last one, which shows that nothing after the quota check
    // logged anything.
    EXPECT_EQ(c.form.log_messages().back(), "Sending to CHATGPT API, please wait for response...");
}

TEST(CompletionEndings, ResponseWithoutCompletionWritesBothFilesAndGivesNothing)
{
    Client c;
    c.http.respond(Endpoint, 200, completion("no-text-member.json"));
    // The same "" as for a rejected key, so the return value alone does not tell the caller which
    // of the two happened.
    EXPECT_EQ(c.client.ask_chat_api("p"), "");
    EXPECT_TRUE(fs::exists(c.app / "chatgpt-api-response.txt"));
    EXPECT_TRUE(fs::exists(c.app / "chatgpt-api-all-responses-count.txt"));
    // This message belongs to a cut completion and must be absent when there was none to cut.
    EXPECT_THAT(c.form.log_messages(), Not(Contains(HasSubstr("1Cresp="))));
    EXPECT_EQ(c.form.log_messages().back(), "Completed");
}

TEST(CompletionKey, NeverReachesTheLogTheFilesOrTheWindow)
{
    const std::string key = "sk-proj-Secret0123456789abcdefXYZ";
    Client c;
    c.form.set_text(controls::ApiKey, key);
    // A service that echoes the whole key back, first in an error, then in the completion.
    c.http.respond(Endpoint, 401, R"({"error": {"message": "Incorrect API key provided: )" + key + R"("}})");
    EXPECT_EQ(c.client.ask_chat_api("p"), ChatStop);
    c.http.handle([&](const std::string&, const HttpRequest&) {
        return HttpResponse{true,
                            200,
                            "{\n  \"choices\": [\n    {\n      \"text\": \"\\n\\nYour key " + key +
                                " works fine.\",\n      \"index\": 0\n    }\n  ]\n}",
                            {},
                            {}};
    });
    EXPECT_EQ(c.client.ask_chat_api("p"), "Your key *** works fine.");
    for (const auto& line : c.form.log_items()) {
        EXPECT_THAT(line, Not(HasSubstr(key)));
    }
    for (const auto& entry : fs::directory_iterator(c.app.path())) {
        EXPECT_THAT(read_file(entry.path()).value_or(""), Not(HasSubstr(key))) << entry.path();
    }
    for (const controls::TextBox pane : {controls::ReplyPane, controls::PromptPane}) {
        EXPECT_THAT(c.form.text(pane), Not(HasSubstr(key)));
    }
    EXPECT_THAT(c.http.calls().back().request.body, Not(HasSubstr(key)));
}

TEST(TestChatApi, RejectedKeyTellsTheUserTwiceAndUnlocksTheButtons)
{
    Client c;
    c.form.set_text(controls::ApiKey, "sk-revoked-0123456789");
    c.http.handle([&](const std::string&, const HttpRequest& request) {
        EXPECT_FALSE(c.form.is_enabled(controls::BuildPages)) << "the buttons are locked while the request runs";
        EXPECT_EQ(request.body, completion_request_body("What are the main headlines today?"));
        return HttpResponse{true, 401, completion("incorrect-key.json"), {}, {}};
    });
    test_chat_api(c.form, c.client);
    EXPECT_THAT(dialog_texts(c.form),
                ElementsAre("API is incorrect, please check",
                            "No Response, are you sure you're API key is correct and has a balance??"));
    EXPECT_TRUE(c.form.all_buttons_enabled());
    EXPECT_TRUE(c.form.panes_visible());
    EXPECT_EQ(c.form.text(controls::PromptPane), "What are the main headlines today?");
}

TEST(TestChatApi, AReplyIsShownWithoutAnyBox)
{
    Client c;
    c.form.set_text(controls::ApiKey, "sk-test-0123456789");
    c.http.respond(Endpoint, 200, completion("pretty-inner-newline.json"));
    test_chat_api(c.form, c.client);
    EXPECT_TRUE(c.form.dialogs().empty());
    EXPECT_EQ(c.form.text(controls::ReplyPane),
              R"(The sound is clear and rich.\nThe bass never gets muddy at high volume.)");
    EXPECT_TRUE(c.form.all_buttons_enabled());
}

} // namespace
} // namespace qf
