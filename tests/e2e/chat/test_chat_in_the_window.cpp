// Both back-ends in the real window: the web chat in the real browser against a fixture chat application on
// loopback, the completion API over real HTTP against a fake service, and Test Chat API on its button.

#include "adapters/curl/curl_http.h"
#include "adapters/webengine/web_browser.h"
#include "core/chat/chat.h"
#include "core/chat/chat_front.h"
#include "core/chat/completion_client.h"
#include "core/chat/page_texts.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/strings.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"

#include "support/loopback_server.h"
#include "support/temp_folder.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;

std::string chat_app(const std::string& mode, const std::string& notice = "")
{
    std::string page = read_file(fs::path(QUILLFORGE_FIXTURES) / "chat" / "app.html").value_or("");
    page = replace_all(page, "MODE", mode);
    return replace_all(page, "NOTICE", notice);
}

// The chat application and the completion service on loopback.
struct Sites
{
    test::LoopbackServer loopback;
    std::atomic<int> completion_requests{0};

    Sites()
    {
        loopback.page("/chat", chat_app("answer"));
        loopback.page("/chat-dead", chat_app("dead"));
        loopback.page("/chat-login",
                      chat_app("answer", "<div class=\"modal\"><p class=\"mb-2 font-semibold\">Thanks for trying "
                                         "ChatGPT</p><p>Log in or sign up to get smarter responses.</p></div>"));
        loopback.server().Post("/v1/completions", [this](const httplib::Request& request, httplib::Response& response) {
            ++completion_requests;
            if (request.get_header_value("Authorization") == "Bearer sk-good-key-0123456789") {
                response.set_content(
                    read_file(fs::path(QUILLFORGE_FIXTURES) / "completions" / "pretty-inner-newline.json").value_or(""),
                    "application/json");
            } else {
                response.status = 401;
                response.set_content(
                    read_file(fs::path(QUILLFORGE_FIXTURES) / "completions" / "incorrect-key.json").value_or(""),
                    "application/json");
            }
        });
    }
};

// The parts as the program's root wires them.
struct Program
{
    test::TempFolder app;
    Sites sites;
    MainWindow window{QStringLiteral("test")};
    QtForm form;
    ActivityLog log{form};
    SessionState session{app.path()};
    std::unique_ptr<WebBrowser> browser;
    CurlHttp http;
    std::unique_ptr<CompletionClient> api;
    std::unique_ptr<WebChat> web;
    std::unique_ptr<ChatFront> front;
    std::vector<std::string> dialogs;

    explicit Program(int tick_ms, const std::string& chat_path = "/chat") : form(window, tick_ms)
    {
        window.show();
        WebBrowserOptions options;
        options.host = window.browser_host();
        options.navigate_timeout_ms = 5000;
        options.abort_wait = [this] { return form.quit_requested(); };
        browser = std::make_unique<WebBrowser>(
            options, form.flags(), [this](const std::string& line) { log.lp1(line); },
            [this](const std::string& text) { dialogs.push_back(text); });
        api =
            std::make_unique<CompletionClient>(form, log, http, app.path(), CompletionOptions{sites.loopback.url("")});
        web = std::make_unique<WebChat>(form, log, *browser, session, sites.loopback.url(chat_path));
        front = std::make_unique<ChatFront>(form, log, *api, *web, app.path());
        form.set_dialog_answerer([this](const std::string& text, bool) {
            dialogs.push_back(text);
            return true;
        });
        form.set_command_handler(controls::TestChatApi, [this] { test_chat_api(form, *api); });
    }

    std::string ask(const std::string& prompt)
    {
        std::string reply = "(the command did not run)";
        form.run_command([&] { reply = front->ask_chat(prompt, "startchat"); });
        return reply;
    }

    std::string prompt_box() { return browser->eval_script("document.getElementById('prompt-textarea').value"); }
    bool pane_visible(controls::TextBox pane) const
    {
        return window.findChild<QWidget*>(object_name(pane))->isVisible();
    }
};

TEST(ChatInTheWindow, BothBackEndsAnswer)
{
    Program p(10);
    ASSERT_TRUE(write_file_atomic(p.app / "exclude-text.txt", "and its battery lasts \r\n"));
    // ChatGPT Free (the default option): the reply grows for about three seconds, then stands still.
    EXPECT_EQ(p.ask("Describe the speaker."), "The speaker is small but loud, twelve hours.");
    EXPECT_FALSE(p.pane_visible(controls::ReplyPane));
    EXPECT_TRUE(fs::exists(p.app / "before_qq.html"));
    EXPECT_THAT(read_file(p.app / "a_qq.html").value_or(""), ::testing::HasSubstr("twelve hours.</p>"));
    EXPECT_EQ(p.session.chat_wait_seconds, 0);

    // ChatGPT API.
    p.form.set_checked(controls::ChatGptApi, true);
    p.form.set_text(controls::ApiKey, "sk-good-key-0123456789");
    EXPECT_EQ(p.ask("Describe the sound."),
              R"(The sound is clear and rich.\nThe bass never gets muddy at high volume.)");
    EXPECT_TRUE(p.pane_visible(controls::ReplyPane));
    EXPECT_TRUE(p.pane_visible(controls::PromptPane));
    EXPECT_EQ(p.window.findChild<QLineEdit*>(object_name(controls::PromptPane))->text(),
              QStringLiteral("Describe the sound."));
    EXPECT_EQ(p.window.findChild<QPlainTextEdit*>(object_name(controls::ReplyPane))->toPlainText(),
              QStringLiteral(R"(The sound is clear and rich.\nThe bass never gets muddy at high volume.)"));
    EXPECT_TRUE(p.dialogs.empty());
}

TEST(ChatInTheWindow, APromptArrivesInThePromptBoxUnchanged)
{
    Program p(1);
    const std::string prompt = "Say \"it's fine\" in C:\\tmp\\n style,\nthen 'quote' it\r\nagain\u2028and\u2029end – ü";
    // With 1 ms ticks the wait ends while the reply still grows: only its start is certain.
    EXPECT_THAT(p.ask(prompt), ::testing::StartsWith("The speaker"));
    // The hyphen of the key press follows the prompt, as it does in the chat application.
    const std::string typed = p.prompt_box();
    ASSERT_GE(typed.size(), 1u);
    // A textarea keeps line breaks as LF alone.
    EXPECT_EQ(typed, replace_all(prompt, "\r\n", "\n") + "-");
}

// A product prompt with its facts: several lines, quotes, letters beyond ASCII. The chat application gets it
// whole in its prompt box; nothing is sent at a line break.
TEST(ChatInTheWindow, AProductPromptWithItsFactsArrivesWhole)
{
    Program p(1);
    ProductFacts facts;
    facts.title = "WMF Gourmet Strainer 8\" \xE2\x80\x93 Cromargan\xC2\xAE";
    facts.brand = "Brand: M&M's";
    facts.bullets = {"With wire mesh", "Diameter: 8 cm \\ 'small'"};
    facts.details = {"Gr\xC3\xB6\xC3\x9F"
                     "e: 8 cm"};
    const std::string prompt = product_prompt_with_facts("write me a 2 paragraph review about ", "WMF", facts);
    EXPECT_THAT(p.ask(prompt), ::testing::StartsWith("The speaker"));
    EXPECT_EQ(p.prompt_box(), prompt + "-");
}

TEST(ChatInTheWindow, APageThatDoesNotChangeRestartsAndThenStops)
{
    Program p(1, "/chat-dead");
    EXPECT_EQ(p.ask("anyone there?"), ChatStop);
    EXPECT_THAT(p.dialogs, ElementsAre("No change in response from ChatGPT, are you logged in? Exiting.."));
    int unchanged = 0;
    int sent = 0;
    auto* list = p.window.findChild<QListWidget*>(object_name(controls::ActivityLog));
    for (int i = 0; i < list->count(); ++i) {
        const std::string item = list->item(i)->text().toStdString();
        unchanged += item.find(" No change on GPTChat click") != std::string::npos;
        sent += item.find(" Sending: anyone there?") != std::string::npos;
    }
    EXPECT_EQ(unchanged, 4);
    EXPECT_EQ(sent, 4);
}

TEST(ChatInTheWindow, TheLoginNoticeStopsBeforeSending)
{
    Program p(1, "/chat-login");
    EXPECT_EQ(p.ask("p"), ChatStop);
    EXPECT_THAT(p.dialogs, ElementsAre("Are you logged in? Exiting.."));
    EXPECT_THAT(read_file(p.app / "before_qq.html").value_or(""),
                ::testing::HasSubstr("font-semibold\">Thanks for trying ChatGPT</p><p"));
    EXPECT_FALSE(fs::exists(p.app / "a_qq.html"));
}

TEST(ChatInTheWindow, TestChatApiWithARejectedKey)
{
    Program p(1);
    p.form.set_text(controls::ApiKey, "sk-wrong-key");
    p.window.findChild<QPushButton*>(object_name(controls::TestChatApi))->click();
    EXPECT_THAT(p.dialogs, ElementsAre("API is incorrect, please check",
                                       "No Response, are you sure you're API key is correct and has a balance??"));
    for (const controls::CommandButton button :
         {controls::Resize, controls::BuildPages, controls::ResetPrefs, controls::StopBuild, controls::Continue,
          controls::TestChatApi, controls::SavePrefs}) {
        EXPECT_TRUE(p.window.findChild<QPushButton*>(object_name(button))->isEnabled()) << button.name;
    }
    EXPECT_TRUE(p.pane_visible(controls::PromptPane));
    EXPECT_EQ(p.window.findChild<QLineEdit*>(object_name(controls::PromptPane))->text(),
              QStringLiteral("What are the main headlines today?"));
}

TEST(ChatInTheWindow, TestChatApiWithAnEmptyKeyFieldSendsNothingAndKeepsTheWindow)
{
    Program p(1);
    p.form.set_checked(controls::ChatGptApi, true); // chosen since the last Save Prefs
    bool quit = false;
    p.form.set_quit_action([&quit] { quit = true; });
    p.window.findChild<QPushButton*>(object_name(controls::TestChatApi))->click();
    ASSERT_EQ(p.dialogs.size(), 1u);
    EXPECT_THAT(p.dialogs[0], ::testing::StartsWith("ChatGPT API Key: is empty."));
    EXPECT_EQ(p.sites.completion_requests, 0);
    EXPECT_FALSE(quit);
    EXPECT_TRUE(p.window.isVisible());
    EXPECT_TRUE(p.form.checked(controls::ChatGptApi)) << "the back-end chosen is still chosen";
    EXPECT_EQ(p.window.focusWidget(), p.window.findChild<QLineEdit*>(object_name(controls::ApiKey)));
    EXPECT_TRUE(p.window.findChild<QPushButton*>(object_name(controls::TestChatApi))->isEnabled());
}

} // namespace
} // namespace qf
