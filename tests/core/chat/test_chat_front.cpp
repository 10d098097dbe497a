// The chat request front: the choice of back-end, the panes, the log lines and the exclusion filter.

#include "core/chat/chat.h"
#include "core/chat/chat_front.h"
#include "core/chat/completion_client.h"
#include "core/chat/page_texts.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "support/assembly_page.h"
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

constexpr const char* Endpoint = "http://127.0.0.1:9/v1/completions";
constexpr const char* ChatAddress = "https://chat.example.test/";

TEST(ExclusionFilter, PhrasesAreRemovedOneAfterAnother)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> phrases;
        const char* filtered;
    };
    const Case cases[] = {
        // A trailing blank belongs to the phrase: the occurrence at the very end has none and stays.
        {"As an AI model I think As an AI", {"As an AI "}, "model I think As an AI"},
        // Letter case must match.
        {"Certainly! certainly! CERTAINLY!", {"Certainly! "}, "certainly! CERTAINLY!"},
        // Empty lines mean nothing.
        {"keep all of it", {"", "", ""}, "keep all of it"},
        {"keep all of it", {}, "keep all of it"},
        // Text joined by a removal is not searched again by the same phrase ...
        {"abab-cdcd", {"ab"}, "-cdcd"},
        {"aabb", {"ab"}, "ab"},
        // ... but a later phrase sees it.
        {"aabb", {"ab", "ab"}, ""},
        {"Sure, here is Sure, the text", {"here is ", "Sure, Sure, "}, "the text"},
        // Occurrences do not overlap.
        {"aaaa", {"aaa"}, "a"},
        // The whole reply can go.
        {"In conclusion", {"In conclusion"}, ""},
        // Escapes of API replies are plain characters to the filter.
        {R"(Intro:\n\nText)", {R"(\n)"}, "Intro:Text"},
    };
    for (const auto& c : cases) {
        int events = 0;
        EXPECT_EQ(remove_excluded_phrases(c.text, c.phrases, [&events] { ++events; }), c.filtered) << c.text;
        EXPECT_EQ(events, static_cast<int>(c.phrases.size())) << "events run once after every line";
    }
}

struct Front
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeHttp http;
    test::FakeBrowser browser{&form.flags()};
    SessionState session{app.path()};
    CompletionClient api{form, log, http, app.path(), CompletionOptions{"http://127.0.0.1:9"}};
    WebChat web{form, log, browser, session, ChatAddress};
    ChatFront front{form, log, api, web, app.path()};

    void exclude(const std::string& content) { ASSERT_TRUE(write_file_atomic(app / "exclude-text.txt", content)); }

    static std::string completion(const std::string& text)
    {
        return "{\n  \"choices\": [\n    {\n      \"text\": \"" + text + "\",\n      \"index\": 0\n    }\n  ]\n}\n";
    }

    // A chat application whose send button brings up `reply_page`.
    void chat_answers(const std::string& reply_page)
    {
        browser.serve(ChatAddress, "<div>>Plan a trip<</div><textarea id=\"prompt-textarea\"></textarea>");
        browser.on_script([this, reply_page](const std::string& script) {
            if (script.find("text-white") != std::string::npos) {
                browser.set_current_markup(reply_page);
            }
        });
    }
};

TEST(ChatFront, ApiModeFiltersLogsAndPausesWithThePanesShown)
{
    Front f;
    f.form.set_checked(controls::ChatGptApi, true);
    f.exclude("Certainly! \r\nIn summary, \r\n");
    f.http.respond(Endpoint, 200, Front::completion(R"(\n\nCertainly! The speaker is loud. In summary, buy it.)"));
    long ticks_after_reply = -1;
    f.form.on_events([&] {
        if (ticks_after_reply < 0 && !f.form.log_messages().empty() &&
            f.form.log_messages().back().rfind("Response: ", 0) == 0) {
            ticks_after_reply = f.form.ticks();
        }
    });
    EXPECT_EQ(f.front.ask_chat("Write it", "startchat"), "The speaker is loud. buy it.");
    EXPECT_TRUE(f.form.panes_visible());
    const auto messages = f.form.log_messages();
    EXPECT_EQ(messages[0], "tt: Write it");
    EXPECT_EQ(messages[1], "aa: startchat");
    EXPECT_EQ(messages.back(), "Response: The speaker is loud. buy it.");
    ASSERT_GE(ticks_after_reply, 0);
    EXPECT_EQ(f.form.ticks() - ticks_after_reply, 200 - 1) << "the call ends with a pause of 200 ticks";
    EXPECT_TRUE(f.browser.calls().empty()) << "the API mode leaves the browser alone";
    // Test Chat API's reply is not filtered; ask_chat's is, but cresp.txt keeps what the API gave.
    EXPECT_EQ(read_lines(f.app / "cresp.txt"),
              std::vector<std::string>{"Certainly! The speaker is loud. In summary, buy it."});
}

// Several at a time with the API: each prompt logged as ask_chat logs it, the requests out together, each
// reply filtered and logged in the prompts' order, one pause for the batch. The web chat has one page and
// takes one prompt at a time whatever the setting.
TEST(ChatFront, SeveralAtATimeWithTheApiOnePromptAtATimeWithTheWebChat)
{
    Front f;
    ExtraSettings chosen;
    chosen.requests_at_a_time = 3;
    CompletionOptions options{"http://127.0.0.1:9"};
    options.settings = [&chosen] { return chosen; };
    CompletionClient api{f.form, f.log, f.http, f.app.path(), options};
    ChatFront front{f.form, f.log, api, f.web, f.app.path()};
    f.exclude("Sure! \r\n");
    f.http.handle([](const std::string&, const HttpRequest& request) {
        const std::string prompt = request.body.substr(request.body.find("prompt") + 9, 5);
        return HttpResponse{true, 200, Front::completion(R"(\n\nSure! Answer to )" + prompt), {}, {}};
    });

    EXPECT_EQ(front.requests_at_a_time(), 1) << "the web chat is chosen";
    f.form.set_checked(controls::ChatGptApi, true);
    EXPECT_EQ(front.requests_at_a_time(), 3);
    const long before = f.form.ticks();
    EXPECT_THAT(front.ask_chat_all({"one 1", "two 2", "tri 3"}, "startchat"),
                ElementsAre("Answer to one 1", "Answer to two 2", "Answer to tri 3"));
    EXPECT_EQ(f.http.calls().size(), 3u);
    EXPECT_EQ(f.form.ticks() - before, 200) << "one pause for the batch, the trimming passes unpaced";
    const auto messages = f.form.log_messages();
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 6),
              (std::vector<std::string>{"tt: one 1", "aa: startchat", "tt: two 2", "aa: startchat", "tt: tri 3",
                                        "aa: startchat"}));
    EXPECT_EQ(std::vector<std::string>(messages.end() - 3, messages.end()),
              (std::vector<std::string>{"Response: Answer to one 1", "Response: Answer to two 2",
                                        "Response: Answer to tri 3"}));
    EXPECT_TRUE(f.form.panes_visible());
}

TEST(ChatFront, TheExclusionFileIsReadAtEveryCall)
{
    Front f;
    f.form.set_checked(controls::ChatGptApi, true);
    f.http.respond(Endpoint, 200, Front::completion(R"(\n\nGreat question! Bass is strong.)"));
    // No file: nothing is removed.
    EXPECT_EQ(f.front.ask_chat("p", "startchat"), "Great question! Bass is strong.");
    f.exclude("Great question! \n");
    EXPECT_EQ(f.front.ask_chat("p", "startchat"), "Bass is strong.");
    f.exclude("");
    EXPECT_EQ(f.front.ask_chat("p", "startchat"), "Great question! Bass is strong.");
}

TEST(ChatFront, ApiSentinelAndEmptyRepliesPassThroughTheFilter)
{
    Front f;
    f.form.set_checked(controls::ChatGptApi, true);
    f.exclude("-NOW\r\n");
    f.http.respond(Endpoint, 429,
                   "{\"error\": {\"message\": \"You exceeded your current quota, please check your "
                   "plan and billing details.\"}}");
    // The filter applies to whatever the API back-end answers, its sentinel included.
    EXPECT_EQ(f.front.ask_chat("p", "x"), "STOPNOW");
    EXPECT_EQ(f.form.log_messages().back(), "Response: STOPNOW");
}

TEST(ChatFront, WebModeHidesThePanesAndFiltersOnlyReplies)
{
    const std::string reply_page = "<div class=\"markdown prose w-full break-words dark:prose-invert light\"><p>"
                                   "Sure! The case is tough.</p></div><div class=\"next\">";
    for (const std::string mode : {"startchat", "continue"}) {
        Front f;
        f.form.set_panes_visible(true);
        f.exclude("Sure! \r\n");
        f.chat_answers(reply_page);
        f.browser.set_current_markup("<div>>Plan a trip<</div>");
        bool panes_seen_during_chat = true;
        f.form.on_events([&] { panes_seen_during_chat = panes_seen_during_chat && f.form.panes_visible(); });
        EXPECT_EQ(f.front.ask_chat("Describe it", mode), "The case is tough.");
        EXPECT_FALSE(f.form.panes_visible());
        EXPECT_FALSE(panes_seen_during_chat);
        const auto messages = f.form.log_messages();
        EXPECT_EQ(messages[0], "tt: Describe it");
        EXPECT_EQ(messages[1], "aa: " + mode);
        EXPECT_THAT(messages, Not(Contains(HasSubstr("Response: "))));
        EXPECT_EQ(f.browser.visited().size(), mode == "startchat" ? 1u : 0u);
    }
    // A sentinel comes back untouched even when the file names it.
    Front f;
    f.exclude("NORESPONSE\r\nSTOP\r\n");
    f.chat_answers("<div>the reply element is missing</div>");
    EXPECT_EQ(f.front.ask_chat("Describe it", "startchat"), ChatNoResponse);
    EXPECT_THAT(f.form.log_messages(), Not(Contains(HasSubstr("Response: "))));
}

// A reply of several paragraphs from either back-end is one entry of a-output.txt, and the page built from
// it holds every paragraph, each on a line of its own.
TEST(ChatFront, AReplyOfThreeParagraphsReachesThePageWholeFromEitherBackEnd)
{
    const struct
    {
        const char* back_end;
        bool api;
        std::string answer; // the chat page's reply element, or the completion
    } cases[] = {
        {"ChatGPT Free", false,
         "<div class=\"markdown prose w-full break-words dark:prose-invert light\"><p>Q1: Do they fold?</p>"
         "<p>Yes, flat into their case.</p><ol><li>Q2: Is the case hard?</li></ol></div><div class=\"mt-1\">"
         "<button>Copy</button></div>"},
        {"ChatGPT API", true, R"(Q1: Do they fold?\nYes, flat into their case.\nQ2: Is the case hard?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back_end);
        Front f;
        test::AssemblyPage page;
        test::set_assembly_defaults(f.form);
        f.form.set_checked(controls::UseChatGpt, true);
        f.form.set_checked(controls::ChatGptApi, c.api);
        if (c.api) {
            f.http.respond(Endpoint, 200, Front::completion(c.answer));
        } else {
            f.chat_answers(c.answer);
        }
        ChatPageTexts texts{f.form, f.log, f.front};
        ASSERT_EQ(texts.generate_page_texts(page.page_folder, "Headphones"), PageTextsOutcome::Complete);

        const auto output = read_lines(page.page_folder / "a-output.txt").value_or(std::vector<std::string>{});
        ASSERT_EQ(output.size(), 14u) << "seven entries of one line and an empty line each";
        EXPECT_EQ(output[12], R"(misc-summary=Q1: Do they fold?\nYes, flat into their case.\nQ2: Is the case hard?)");

        page.write_template("<?xml version=\"1.0\"?>\r\n<rss><channel><item><title>H1-title.</title>\r\n"
                            "<content:encoded><![CDATA[<p>H1-paragraph</p>\r\n<h2>Questions and answers</h2>\r\n"
                            "Answer-1]]></content:encoded>\r\n</item></channel></rss>\r\n");
        page.assembler.fill_page_template(page.page_folder);
        page.assembler.finish_page(1, page.page_folder, page.final_folder);
        const std::string built = read_file(page.page_folder / "awebpage_to_load.xml").value_or("");
        const std::string paragraphs = "Q1: Do they fold?<br>Yes, flat into their case.<br>Q2: Is the case hard?";
        EXPECT_NE(built.find("<h2>Questions and answers</h2>\r\n<p>" + paragraphs + "</p>"), std::string::npos)
            << built;
        EXPECT_NE(built.find("<p>" + paragraphs + "</p>\r\n<h2>"), std::string::npos) << "the opening paragraph";
    }
}

} // namespace
} // namespace qf
