// Replies as the model wrote them: the service's answers of both endpoints, in the layouts services write
// (pretty-printed and compact, letters beyond ASCII as they are and as \u escapes), read by the completion
// client, and a page's replies through the chat front into a-output.txt and the built page.

#include "core/chat/chat_front.h"
#include "core/chat/completion_client.h"
#include "core/chat/page_texts.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/text/strings.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_http.h"
#include "support/assembly_page.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A completion as the service writes it inside its JSON string, and the reply the run stores of it.
struct ReplyCase
{
    const char* json;  // between the string's quotes, escapes as sent
    const char* reply; // as stored: each line break the two characters \n
};

const ReplyCase Replies[] = {
    // Quotes inside: the words before them and the quotes stay.
    {R"(\n\nHe hires \"perception manager\" Dick Pender.)", R"(He hires "perception manager" Dick Pender.)"},
    // A quote at the start and one inside a measure.
    {R"(\"The one to beat\" say owners of its 6.9\" screen.)", R"("The one to beat" say owners of its 6.9" screen.)"},
    // A quote at the end.
    {R"(Owners call it \"the one to beat\")", R"(Owners call it "the one to beat")"},
    // Quotes at both ends that do not hold the whole reply.
    {R"(\"Loud\" and \"clear\")", R"("Loud" and "clear")"},
    // A title the model quoted whole loses the pair of quotes.
    {R"(\n\n\"Best Bluetooth Headphones for Running\"\n)", "Best Bluetooth Headphones for Running"},
    // Backslashes, tabs and slashes, escaped or not.
    {R"(Save it to C:\\temp\\music before you pair it.)", R"(Save it to C:\temp\music before you pair it.)"},
    {R"(Battery:\t30 hours\tCharging:\t2 hours)", "Battery:\t30 hours\tCharging:\t2 hours"},
    {R"(Works with iOS\/Android and USB-C/Lightning.)", "Works with iOS/Android and USB-C/Lightning."},
    // Letters beyond ASCII as UTF-8 and as escapes, an emoji as a surrogate pair and as it is.
    {"Kopfh\xC3\xB6rer f\xC3\xBCr L\xC3\xA4ufer \xE2\x80\x93 5 St\xC3\xBC"
     "ck, \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
     "Kopfh\xC3\xB6rer f\xC3\xBCr L\xC3\xA4ufer \xE2\x80\x93 5 St\xC3\xBC"
     "ck, \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {R"(Caf\u00e9 cr\u00e8me \u2014 a party \ud83c\udf89 in a box.)",
     "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x94 a party \xF0\x9F\x8E\x89 in a box."},
    {"Party time \xF0\x9F\x8E\x89\xF0\x9F\x8E\xA7 all night long.",
     "Party time \xF0\x9F\x8E\x89\xF0\x9F\x8E\xA7 all night long."},
    // Several paragraphs: the breaks around go, those between stay; a carriage return is a break too.
    {R"(\n\nFirst paragraph.\n\nSecond paragraph.\r\nThird line.\n)",
     R"(First paragraph.\n\nSecond paragraph.\nThird line.)"},
    // A list keeps its first item.
    {R"(- Our pick below\n\nThe speaker fills a room with ease.)",
     R"(- Our pick below\n\nThe speaker fills a room with ease.)"},
    // Blanks around go, blanks inside stay.
    {R"(  \t Two  blanks  stay inside. \n )", "Two  blanks  stay inside."},
};

std::string completion_body(const std::string& json, bool pretty)
{
    if (!pretty) {
        return R"({"id":"cmpl-1","object":"text_completion","created":1701100000,"model":"gpt-3.5-turbo-instruct",)"
               R"("choices":[{"text":")" +
               json + R"(","index":0,"logprobs":null,"finish_reason":"stop"}]})";
    }
    return "{\n  \"id\": \"cmpl-1\",\n  \"object\": \"text_completion\",\n  \"created\": 1701100000,\n"
           "  \"model\": \"gpt-3.5-turbo-instruct\",\n  \"choices\": [\n    {\n      \"text\": \"" +
           json +
           "\",\n      \"index\": 0,\n      \"logprobs\": null,\n      \"finish_reason\": \"stop\"\n    }\n  ],\n"
           "  \"usage\": {\n    \"prompt_tokens\": 12,\n    \"completion_tokens\": 40,\n    \"total_tokens\": 52\n"
           "  }\n}\n";
}

std::string chat_body(const std::string& json, bool pretty)
{
    if (!pretty) {
        return R"({"id":"chatcmpl-7","object":"chat.completion","created":1714309117,"model":"llama3",)"
               R"("choices":[{"index":0,"message":{"role":"assistant","content":")" +
               json + R"("},"finish_reason":"stop"}]})";
    }
    return "{\n  \"id\": \"chatcmpl-9\",\n  \"object\": \"chat.completion\",\n  \"created\": 1701100000,\n"
           "  \"model\": \"gpt-4o-mini-2024-07-18\",\n  \"choices\": [\n    {\n      \"index\": 0,\n"
           "      \"message\": {\n        \"role\": \"assistant\",\n        \"content\": \"" +
           json + "\"\n      },\n      \"logprobs\": null,\n      \"finish_reason\": \"stop\"\n    }\n  ]\n}\n";
}

// A body of `endpoint` in one of the layouts: 0 compact and 1 pretty-printed, as written by hand around the
// string as sent; 2 compact and 3 pretty-printed with every letter beyond ASCII escaped (\u, surrogate pairs).
std::string body_of(ApiEndpoint endpoint, int layout, const std::string& json)
{
    if (layout < 2) {
        return endpoint == ApiEndpoint::ChatCompletions ? chat_body(json, layout == 1)
                                                        : completion_body(json, layout == 1);
    }
    nlohmann::json answer = nlohmann::json::parse(
        endpoint == ApiEndpoint::ChatCompletions ? chat_body(json, false) : completion_body(json, false));
    return answer.dump(layout == 3 ? 2 : -1, ' ', true);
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
        CompletionOptions given{"https://api.example.test"};
        given.settings = [this] { return chosen; };
        return given;
    }
};

TEST(RepliesAsWritten, EveryCharacterFromBothEndpointsInEveryLayout)
{
    for (const ApiEndpoint endpoint : {ApiEndpoint::Completions, ApiEndpoint::ChatCompletions}) {
        for (int layout = 0; layout < 4; ++layout) {
            for (const ReplyCase& each : Replies) {
                const std::string body = body_of(endpoint, layout, each.json);
                SCOPED_TRACE(body);
                ASSERT_TRUE(nlohmann::json::accept(body));
                EXPECT_EQ(endpoint_of(body), endpoint);
                const ResponseVerdict verdict = judge_response(body, {}, endpoint);
                EXPECT_EQ(verdict.outcome, ResponseVerdict::Outcome::Reply);
                EXPECT_EQ(verdict.reply, each.reply);

                // Through the call: returned, shown in Text26 and kept in cresp.txt alike.
                Client c;
                c.chosen.api_endpoint = endpoint;
                c.http.handle(
                    [&body](const std::string&, const HttpRequest&) { return HttpResponse{true, 200, body, {}, {}}; });
                EXPECT_EQ(c.client.ask_chat_api("p"), each.reply);
                EXPECT_EQ(c.form.text(controls::ReplyPane), each.reply);
                EXPECT_EQ(read_lines(c.app / "cresp.txt"), std::vector<std::string>{each.reply});
                EXPECT_EQ(c.http.calls().size(), 1u);
            }
        }
    }
}

// Short and empty completions are counted on the decoded text, whatever the layout: a compact answer of a
// few words is as short as a pretty-printed one.
TEST(RepliesAsWritten, ShortAndEmptyCompletionsAreSentAgain)
{
    using Outcome = ResponseVerdict::Outcome;
    struct Case
    {
        const char* json;
        Outcome outcome;
    };
    const Case cases[] = {
        {"Hi", Outcome::ShortText},
        {R"(\n\n\"OK\"\n)", Outcome::ShortText},
        {"Too short", Outcome::ShortText},
        {R"(\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9)", Outcome::ShortText},
        {R"(\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9)", Outcome::Reply},
        {"Yes, it is", Outcome::Reply},
        {"", Outcome::NothingLeft},
        {R"(\n\n \t\r\n)", Outcome::NothingLeft},
        {R"(\"\")", Outcome::NothingLeft},
    };
    for (const ApiEndpoint endpoint : {ApiEndpoint::Completions, ApiEndpoint::ChatCompletions}) {
        for (int layout = 0; layout < 4; ++layout) {
            for (const Case& each : cases) {
                const std::string body = body_of(endpoint, layout, each.json);
                EXPECT_EQ(judge_response(body, {}, endpoint).outcome, each.outcome) << body;
            }
        }
    }
}

// What the log tells of a completion: the string as the service sent it, then as decoded.
TEST(RepliesAsWritten, TheLogShowsTheStringAsSentAndAsDecoded)
{
    Client c;
    const std::string body = completion_body(R"(\n\nHe said \"hi\" \u00e9)", true);
    c.http.respond("https://api.example.test/v1/completions", 200, body);
    EXPECT_EQ(c.client.ask_chat_api("p"), "He said \"hi\" \xC3\xA9");
    const auto messages = c.form.log_messages();
    EXPECT_THAT(messages, ::testing::Contains("1Cresp=\"\\n\\nHe said \\\"hi\\\" \xC3\xA9\""));
    EXPECT_THAT(messages, ::testing::Contains("2Cresp=\\n\\nHe said \"hi\" \xC3\xA9"));
}

// A page's replies from the service through the chat front into a-output.txt, and from there into the page:
// every word, no escape.
TEST(RepliesAsWritten, ReachAOutputAndThePageWithEveryWord)
{
    for (const ApiEndpoint endpoint : {ApiEndpoint::Completions, ApiEndpoint::ChatCompletions}) {
        test::AssemblyPage page;
        page.form.set_checked(controls::ChatGptApi, true);
        test::FakeHttp http;
        ExtraSettings chosen;
        chosen.api_endpoint = endpoint;
        CompletionOptions options{"https://api.example.test"};
        options.settings = [&chosen] { return chosen; };
        CompletionClient client{page.form, page.log, http, page.app.path(), options};
        test::FakeBrowser browser;
        WebChat web{page.form, page.log, browser, page.session, "https://chat.example.test/"};
        ChatFront front{page.form, page.log, client, web, page.app.path()};
        ChatPageTexts texts{page.form, page.log, front};

        // Every prompt is answered with the next reply of the table, pretty-printed with its escapes.
        std::size_t next = 0;
        http.handle([&](const std::string&, const HttpRequest&) {
            const ReplyCase& each = Replies[next++ % std::size(Replies)];
            return HttpResponse{true, 200, body_of(endpoint, 1, each.json), {}, {}};
        });
        std::vector<std::string> details;
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            details.push_back("patitle" + n + "=Wireless-Headphones-Model-" + n);
            details.push_back("pdtitle" + n + "=Product " + n);
            details.push_back("palinky" + n + "=https://amzn.to/" + n);
            page.write_picture("image-" + n + ".jpg");
        }
        page.write_details(details);
        ASSERT_EQ(texts.generate_page_texts(page.page_folder, "Bluetooth Headphones"), PageTextsOutcome::Complete);

        const auto output = read_lines(page.page_folder / "a-output.txt").value_or(std::vector<std::string>{});
        ASSERT_FALSE(output.empty());
        EXPECT_EQ(output[0], std::string("H1-title=") + Replies[0].reply);
        EXPECT_EQ(output[2], std::string("H1-paragraph=") + Replies[1].reply);
        for (std::size_t i = 0; i < 22; ++i) {
            const std::string& line = output.at(2 * i);
            EXPECT_EQ(line.substr(line.find('=') + 1), Replies[i % std::size(Replies)].reply) << line;
        }

        page.write_template(read_file(fs::path(QUILLFORGE_DATA) / "template-1.xml").value_or(""));
        page.assembler.fill_page_template(page.page_folder);
        page.assembler.place_pictures(page.page_folder, page.final_folder);
        page.assembler.finish_page(1, page.page_folder, page.final_folder);
        const std::string built = read_file(page.page_folder / "awebpage_to_load.xml").value_or("");
        ASSERT_FALSE(built.empty());
        EXPECT_THAT(built, HasSubstr(R"(He hires "perception manager" Dick Pender.)"));
        EXPECT_THAT(built, HasSubstr(R"("The one to beat" say owners of its 6.9" screen.)"));
        EXPECT_THAT(built, HasSubstr(R"(Save it to C:\temp\music before you pair it.)"));
        EXPECT_THAT(built, HasSubstr("First paragraph.<br><br>Second paragraph.<br>Third line."));
        EXPECT_THAT(built, Not(HasSubstr("\\\"")));
        EXPECT_THAT(built, Not(HasSubstr("\\u")));
        EXPECT_THAT(built, Not(HasSubstr("\\n")));
    }
}

} // namespace
} // namespace qf
