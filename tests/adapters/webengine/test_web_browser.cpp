#include "adapters/webengine/web_browser.h"

#include "support/loopback_server.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qf {
namespace {

using test::LoopbackServer;

const std::string plain_body = R"(<h1 id="title">Fixture store</h1><p class="price">$12.99</p>)";
// Non-ASCII letters from two scripts, a typographic dash and an emoji outside the basic plane.
const std::string letters_body = "<p>Grüße aus Köln – naïve café, Ελληνικά, 😀 done</p>";

// Waits for `condition`, letting events run, for at most `timeout_ms`.
template <typename Condition> bool wait_for(Condition condition, int timeout_ms = 10000)
{
    return QTest::qWaitFor(condition, timeout_ms);
}

// A main window with the browser's picture box, a browser in it and a loopback server with the pages the
// cases use. Each case makes its browser with the options it needs.
class WebBrowserTest : public ::testing::Test
{
protected:
    WebBrowserTest()
    {
        m_window.resize(1000, 700);
        auto* layout = new QVBoxLayout(&m_window);
        m_picture_box = new QWidget(&m_window);
        layout->addWidget(m_picture_box);

        m_server.page("/plain",
                      "<!DOCTYPE html><html><head><title>Plain</title></head><body>" + plain_body + "</body></html>");
        m_server.page("/letters", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + letters_body +
                                      "</body></html>");
        // The text lets the page paint at once: Chromium drops input until a page's first contentful paint.
        m_server.page("/box", R"html(<!DOCTYPE html><html><body>
<p>Prompt</p><input id="box" type="text">
</body></html>)html");
        // txt1 and a button that posts like a WebView2 page; the script at the end posts while the page is
        // still being parsed, before the host's channel can be up.
        m_server.page("/message", R"html(<!DOCTYPE html><html><body>
<input id="txt1" type="text" value="Straße 😀">
<button id="btn1" onclick="window.chrome.webview.postMessage('btn1_click')">Click</button>
</body></html>)html");
        m_server.page("/early-message", R"html(<!DOCTYPE html><html><body>
<input id="txt1" type="text" value="early">
<script>window.chrome.webview.postMessage('btn1_click');</script>
</body></html>)html");
        m_server.server().Get("/sign-in", [](const httplib::Request&, httplib::Response& response) {
            // A session cookie, as sign-ins often use: kept only because the profile forces it.
            response.set_header("Set-Cookie", "session=kept-across-restarts; Path=/");
            response.set_content("<!DOCTYPE html><html><body>signed in</body></html>", "text/html");
        });
        m_server.stalled("/never");
    }

    ~WebBrowserTest() override
    {
        // Browsers go before the window that hosts them and before the server they may still talk to.
        m_browser.reset();
        m_server.release_stalled();
    }

    WebBrowser& make_browser(WebBrowserOptions options = {})
    {
        m_browser.reset();
        options.host = m_picture_box;
        m_flags = FormFlags{};
        m_browser = std::make_unique<WebBrowser>(
            options, m_flags, [this](const std::string& line) { m_log.push_back(line); },
            [this](const std::string& text) { m_messages.push_back(text); });
        m_window.show();
        return *m_browser;
    }

    // Shows the window and makes it the active one, as it is while the user works with the program.
    void activate_window()
    {
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    LoopbackServer m_server;
    QWidget m_window;
    QWidget* m_picture_box = nullptr;
    FormFlags m_flags;
    std::vector<std::string> m_log;
    std::vector<std::string> m_messages;
    std::unique_ptr<WebBrowser> m_browser;
};

TEST_F(WebBrowserTest, ViewFillsThePictureBox)
{
    WebBrowser& browser = make_browser();
    ASSERT_NE(browser.view(), nullptr);
    EXPECT_EQ(browser.view()->parentWidget(), m_picture_box);
    QApplication::processEvents();
    EXPECT_EQ(browser.view()->geometry(), m_picture_box->rect());
}

TEST_F(WebBrowserTest, NavigateLoadsThePageSetsPageLoadedAndTheBodyArrivesAsUtf8)
{
    struct Case
    {
        const char* path;
        std::string body;
    };
    const Case cases[] = {{"/plain", plain_body}, {"/letters", letters_body}};

    WebBrowser& browser = make_browser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_flags.page_loaded = false;
        browser.navigate(m_server.url(c.path));
        EXPECT_TRUE(m_flags.page_loaded);
        // navigate returns once the load has finished: the body can be read at once, without waiting.
        EXPECT_EQ(browser.eval_script("document.body.innerHTML"), c.body);
    }
}

TEST_F(WebBrowserTest, BadAddressLoadsNothing)
{
    WebBrowserOptions options;
    options.navigate_timeout_ms = 20000;
    WebBrowser& browser = make_browser(options);
    browser.navigate(m_server.url("/plain"));
    for (const char* address : {"", "not an address", "/plain", "http://", "https:///plain"}) {
        SCOPED_TRACE(address);
        m_flags.page_loaded = false;
        QElapsedTimer since_start;
        since_start.start();
        browser.navigate(address);
        EXPECT_LT(since_start.elapsed(), options.navigate_timeout_ms / 2) << "returns without waiting for a load";
        EXPECT_FALSE(m_flags.page_loaded);
        EXPECT_EQ(browser.eval_script("document.body.innerHTML"), plain_body);
    }
}

TEST_F(WebBrowserTest, ScriptValuesComeBackAsThePageWouldPrintThem)
{
    struct Case
    {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"'as it is'", "as it is"},
        {"''", ""},
        {"'Grüße 😀'", "Grüße 😀"},
        {"40 + 2", "42"},
        {"-7", "-7"},
        {"0.5", "0.5"},
        {"1 / 3", "0.3333333333333333"},
        {"-0", "0"},
        {"2 ** 53", "9007199254740992"},
        {"1e21", "1e+21"},
        {"123456789012345680000", "123456789012345680000"},
        {"0.000001", "0.000001"},
        {"1.5e-7", "1.5e-7"},
        {"-2.5e-300", "-2.5e-300"},
        {"true", "true"},
        {"1 > 2", "false"},
        {"null", ""},
        {"undefined", ""},
        {"void 0", ""},
        {"(function () { throw new Error('broken'); })()", ""},
        {"no_such_name.value", ""},
        {"this is not a script", ""},
        {"document.getElementById('missing')", ""},
        {"[1, 'two', true]", R"([1,"two",true])"},
        {"({a: 1})", R"({"a":1})"},
        {"document.title", "Plain"},
        // The expression reaches the page inside a script literal: statements, quotes, backslashes and
        // line breaks arrive as written.
        {"var twice = 21 * 2;\ntwice", "42"},
        {"\"it's\" + ' \\\\ ' + '\\u2028'.length", "it's \\ 1"},
    };

    WebBrowser& browser = make_browser();
    browser.navigate(m_server.url("/plain"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(browser.eval_script(c.expression), c.text);
    }
}

TEST_F(WebBrowserTest, RunScriptActsOnThePageAndScriptsRunInCallOrder)
{
    WebBrowser& browser = make_browser();
    browser.navigate(m_server.url("/plain"));
    browser.run_script("window.steps = [];");
    for (int step = 1; step <= 5; ++step)
        browser.run_script("window.steps.push(" + std::to_string(step) + ");");
    browser.run_script("document.getElementById('title').textContent = window.steps.join('-');");
    EXPECT_EQ(browser.eval_script("document.getElementById('title').textContent"), "1-2-3-4-5");
}

TEST_F(WebBrowserTest, ZoomScalesThePage)
{
    WebBrowser& browser = make_browser();
    browser.set_zoom(0.5);
    EXPECT_DOUBLE_EQ(browser.view()->zoomFactor(), 0.5);
    browser.navigate(m_server.url("/plain"));
    // The zoom holds across the load and the page lays out at half scale.
    EXPECT_DOUBLE_EQ(browser.view()->zoomFactor(), 0.5);
    EXPECT_EQ(browser.eval_script("window.devicePixelRatio"), "0.5");
    browser.set_zoom(0.4);
    EXPECT_DOUBLE_EQ(browser.view()->zoomFactor(), 0.4);
}

TEST_F(WebBrowserTest, SyntheticKeyReachesTheFocusedTextBox)
{
    WebBrowser& browser = make_browser();
    activate_window();
    browser.navigate(m_server.url("/box"));

    // The web chat's order: focus into the page, focus the box by script, the main window takes the focus,
    // the page gets it back, then one key.
    browser.focus_browser();
    browser.run_script("document.getElementById('box').focus();");
    ASSERT_EQ(browser.eval_script("document.activeElement.id"), "box");

    browser.focus_main_window();
    EXPECT_EQ(QApplication::focusWidget(), &m_window);

    browser.focus_browser();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused == browser.view() || browser.view()->isAncestorOf(focused));

    browser.send_key('-');
    EXPECT_TRUE(wait_for([&] { return browser.eval_script("document.getElementById('box').value") == "-"; }));

    browser.send_key('a');
    browser.send_key('Z');
    EXPECT_TRUE(wait_for([&] { return browser.eval_script("document.getElementById('box').value") == "-aZ"; }));
}

TEST_F(WebBrowserTest, PageMessageBtn1ClickShowsTxt1)
{
    WebBrowser& browser = make_browser();
    browser.navigate(m_server.url("/message"));

    // Other messages are not acted on; btn1_click shows txt1's value, read back through the page.
    browser.run_script("window.chrome.webview.postMessage('btn2_click');");
    browser.run_script("window.chrome.webview.postMessage('BTN1_CLICK');");
    browser.run_script("window.chrome.webview.postMessage({sMsg: 'btn1_click'});");
    browser.run_script("document.getElementById('btn1').click();");
    ASSERT_TRUE(wait_for([&] { return !m_messages.empty(); }));
    QTest::qWait(200);
    EXPECT_EQ(m_messages, std::vector<std::string>{"txt1.value: Straße 😀"});

    // The page's own change of the box is what the message shows.
    browser.run_script("document.getElementById('txt1').value = 'changed';");
    browser.run_script("document.getElementById('btn1').click();");
    ASSERT_TRUE(wait_for([&] { return m_messages.size() == 2; }));
    EXPECT_EQ(m_messages.back(), "txt1.value: changed");
}

TEST_F(WebBrowserTest, MessagePostedWhileThePageLoadsIsNotLost)
{
    WebBrowser& browser = make_browser();
    browser.navigate(m_server.url("/early-message"));
    ASSERT_TRUE(wait_for([&] { return !m_messages.empty(); }));
    EXPECT_EQ(m_messages, std::vector<std::string>{"txt1.value: early"});
}

TEST_F(WebBrowserTest, SignInSurvivesARestartOnlyWithAProfileFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case
    {
        const char* name;
        QString profile_folder;
        bool kept;
    };
    const Case cases[] = {{"profile folder", folder.path(), true}, {"off the record", QString(), false}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebBrowserOptions options;
        options.profile_folder = c.profile_folder;
        {
            WebBrowser& browser = make_browser(options);
            browser.navigate(m_server.url("/sign-in"));
            ASSERT_EQ(browser.eval_script("document.cookie"), "session=kept-across-restarts");
            browser.run_script("localStorage.setItem('chat-token', 'token 😀');");
            ASSERT_EQ(browser.eval_script("localStorage.getItem('chat-token')"), "token 😀");
        }
        m_browser.reset();
        QTest::qWait(100);

        WebBrowser& restarted = make_browser(options);
        restarted.navigate(m_server.url("/plain"));
        EXPECT_EQ(restarted.eval_script("document.cookie"), c.kept ? "session=kept-across-restarts" : "");
        EXPECT_EQ(restarted.eval_script("localStorage.getItem('chat-token')"), c.kept ? "token 😀" : "");
        m_browser.reset();
    }
    EXPECT_TRUE(QDir(folder.path()).exists("storage"));
}

// How a wait is made to end early, if at all.
enum class Ending { time_out, quit };

TEST_F(WebBrowserTest, WaitsEndAtTheirTimeOutOrAtQuit)
{
    struct Case
    {
        const char* name;
        bool navigation; // else a script that never finishes
        Ending ending;
    };
    const Case cases[] = {
        {"page that never answers, time-out", true, Ending::time_out},
        {"page that never answers, Quit", true, Ending::quit},
        {"script that never finishes, time-out", false, Ending::time_out},
        {"script that never finishes, Quit", false, Ending::quit},
    };
    constexpr int time_out_ms = 1500;
    constexpr int quit_after_ms = 300;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer since_start;
        WebBrowserOptions options;
        options.navigate_timeout_ms = c.ending == Ending::time_out ? time_out_ms : 60000;
        options.script_timeout_ms = c.ending == Ending::time_out ? time_out_ms : 60000;
        bool armed = false;
        if (c.ending == Ending::quit)
            options.abort_wait = [&] { return armed && since_start.elapsed() >= quit_after_ms; };
        WebBrowser& browser = make_browser(options);
        if (!c.navigation)
            browser.navigate(m_server.url("/plain"));

        since_start.start();
        armed = true;
        std::string value = "not returned";
        if (c.navigation)
            browser.navigate(m_server.url("/never"));
        else
            value = browser.eval_script("for (;;) {}");
        const qint64 elapsed = since_start.elapsed();

        if (!c.navigation) {
            EXPECT_EQ(value, "");
        }
        const int expected_ms = c.ending == Ending::time_out ? time_out_ms : quit_after_ms;
        EXPECT_GE(elapsed, expected_ms - 50);
        EXPECT_LT(elapsed, expected_ms + 3000);
        m_browser.reset();
    }
}

TEST_F(WebBrowserTest, DeadRendererEndsTheWaitIsLoggedAndThePageReloads)
{
    WebBrowserOptions options;
    options.script_timeout_ms = 20000;
    WebBrowser& browser = make_browser(options);
    browser.navigate(m_server.url("/plain"));
    browser.run_script("window.before_crash = true;");
    ASSERT_EQ(browser.eval_script("window.before_crash"), "true");
    const qint64 renderer = browser.view()->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    int loads = 0;
    QObject::connect(browser.view()->page(), &QWebEnginePage::loadFinished, [&loads](bool) { ++loads; });

    // The renderer is killed while it is stuck in a script that would never give an answer.
    QTimer::singleShot(500, [renderer] { ::kill(static_cast<pid_t>(renderer), SIGKILL); });
    QElapsedTimer since_start;
    since_start.start();
    EXPECT_EQ(browser.eval_script("for (;;) {}"), "");
    EXPECT_LT(since_start.elapsed(), 10000);

    ASSERT_EQ(m_log.size(), 1U);
    EXPECT_NE(m_log[0].find("page process"), std::string::npos) << m_log[0];
    EXPECT_NE(m_log[0].find("reloaded"), std::string::npos) << m_log[0];

    // The reloaded page is a fresh copy in a new renderer.
    ASSERT_TRUE(wait_for([&] { return loads > 0; }));
    EXPECT_NE(browser.view()->page()->renderProcessPid(), renderer);
    EXPECT_EQ(browser.eval_script("document.body.innerHTML"), plain_body);
    EXPECT_EQ(browser.eval_script("window.before_crash"), "");
}

} // namespace
} // namespace qf
