// The steps of a run that read pages in the real browser, against pages that let them down: a page that never
// finishes loading, a script that never returns, a page process killed while the step waits for it, a page of
// 20 MB. Each step ends, says in the log what went wrong, and ends as its own rules say.

#include "adapters/curl/curl_http.h"
#include "adapters/gumbo/gumbo_links.h"
#include "adapters/webengine/web_browser.h"
#include "core/chat/chat.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/harvest/picture_download.h"
#include "core/harvest/product_reader.h"
#include "core/harvest/store_harvest.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"

#include "support/fixture_store.h"
#include "support/temp_folder.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Product = test::FixtureStore::Product;

constexpr int NavigateTimeoutMs = 1000;
constexpr int ScriptTimeoutMs = 2000;
// The page process is killed this long after the page has started spinning, while the step waits for it.
constexpr qint64 KillAfterMs = 300;

enum class PageFault {
    NeverLoads,
    ScriptNeverReturns,
    RendererKilled,
    Huge,
};

const char* fault_name(PageFault fault)
{
    switch (fault) {
    case PageFault::NeverLoads:
        return "page never finishes loading";
    case PageFault::ScriptNeverReturns:
        return "script never returns";
    case PageFault::RendererKilled:
        return "page process killed during a wait";
    case PageFault::Huge:
        return "page of 20 MB";
    }
    return "?";
}

// Tells the server that the page is about to spin, then spins for good: the synchronous request leaves the
// page before the spin starts, so the test knows when every later script waits in vain.
constexpr const char* Spin = "var beacon = new XMLHttpRequest(); beacon.open('GET', '/spinning', false); "
                             "beacon.send(); for (;;) {}";

// `html` with `extra` placed at the top of its body.
std::string at_body_start(const std::string& html, const std::string& extra)
{
    const std::size_t body = html.find("<body");
    const std::size_t open_end = body == std::string::npos ? std::string::npos : html.find('>', body);
    return open_end == std::string::npos ? extra + html
                                         : html.substr(0, open_end + 1) + extra + html.substr(open_end + 1);
}

// A page stuck in its own script while it loads, before any of its content: it never finishes loading and
// never answers a script.
std::string spinning(const std::string& html)
{
    return at_body_start(html, std::string("<script>") + Spin + "</script>");
}

std::string padded(const std::string& html)
{
    // Twenty megabytes of text at the top of the body, which every read of the page carries. (At its end they
    // would also go whole into the product reader's "alinky: " log line, which the window lays out again for
    // every later line: that costs minutes, not a hang.)
    return at_body_start(html, "<div style=\"display:none\">" + std::string(20 * 1024 * 1024, 'z') + "</div>");
}

// A chat application page with the start page's suggestions, the prompt box and the send button; a prompt is
// answered at once, or starts the page spinning.
std::string chat_page(bool spin_on_send)
{
    const std::string answer =
        spin_on_send ? std::string(Spin)
                     : "var turn = document.createElement('div'); turn.innerHTML = '<div class=\"group\"><div class=\""
                       "markdown prose w-full break-words dark:prose-invert light\"><p>The speaker is small but "
                       "loud.</p></div></div><div class=\"mt-1\"></div>'; document.getElementById('thread')."
                       "appendChild(turn);";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Chat</title></head><body>"
           "<main id=\"thread\"><div class=\"suggestions\"><button><div>Plan a trip</div></button></div></main>"
           "<form onsubmit=\"return false;\"><textarea id=\"prompt-textarea\"></textarea>"
           "<button type=\"button\" class=\"absolute text-white\" onclick=\"send()\">Send</button></form>"
           "<script>function send() { " +
           answer + " }</script></body></html>";
}

std::vector<Product> catalogue()
{
    return {
        {"Wireless-Bluetooth-Headphones-Over-Ear-Black", "B0EXAMPLE1", "Brand X Headphones, Black", "JPEG-1"},
        {"Rugged-Bluetooth-Speaker-With-Deep-Bass-And-Battery", "B0EXAMPLE3", "Rugged Speaker", "JPEG-3"},
    };
}

// The program's parts as its root wires them, with a 1 ms tick and short browser time-outs, and a store and
// a chat application on loopback that hold the faulty pages.
struct Program
{
    test::TempFolder app;
    test::FixtureStore store{catalogue()};
    MainWindow window{QStringLiteral("test")};
    QtForm form{window, 1};
    ActivityLog log{form};
    SessionState session{app.path()};
    std::unique_ptr<WebBrowser> browser;
    CurlHttp http;
    GumboLinks parser;
    std::unique_ptr<StoreHarvest> harvest;
    std::unique_ptr<PictureDownload> pictures;
    std::unique_ptr<StoreProductReader> products;
    std::vector<std::string> dialogs;
    // When a page last told the server that it starts spinning (steady clock, ms); 0 before.
    std::atomic<long long> spinning_since{0};

    // `short_waits`: the browser gives up on a page after a second and on a script after two; otherwise it
    // waits as long as in the program.
    explicit Program(bool short_waits)
    {
        window.show();
        WebBrowserOptions options;
        options.host = window.browser_host();
        if (short_waits) {
            options.navigate_timeout_ms = NavigateTimeoutMs;
            options.script_timeout_ms = ScriptTimeoutMs;
        }
        options.abort_wait = [this] { return form.quit_requested(); };
        browser = std::make_unique<WebBrowser>(
            options, form.flags(), [this](const std::string& line) { log.lp1(line); },
            [this](const std::string& text) { dialogs.push_back(text); });
        harvest = std::make_unique<StoreHarvest>(form, log, *browser, parser, app.path());
        pictures = std::make_unique<PictureDownload>(http, store.url(""));
        products = std::make_unique<StoreProductReader>(form, log, *browser, *pictures, app.path());
        form.set_dialog_answerer([this](const std::string& text, bool) {
            dialogs.push_back(text);
            return true;
        });
        form.set_text(controls::AmazonCountry, store.host());

        auto& server = store.server();
        server.stalled("/never");
        server.server().Get("/spinning", [this](const httplib::Request&, httplib::Response& response) {
            spinning_since = now_ms();
            response.set_content("ok", "text/plain");
        });
        const std::string best = store.best_seller_page();
        const std::string product = store.product_page(store.products()[0], 0);
        server.page("/spin/best", spinning(best));
        server.page("/spin/product", spinning(product));
        server.page("/spin/chat", chat_page(true));
        server.page("/huge/best", padded(best));
        server.page("/huge/product", padded(product));
        server.page("/huge/chat", padded(chat_page(false)));
    }

    static long long now_ms()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> lines;
        auto* list = window.findChild<QListWidget*>(object_name(controls::ActivityLog));
        for (int i = 0; i < list->count(); ++i) {
            const std::string item = list->item(i)->text().toStdString();
            lines.push_back(item.substr(item.find(' ') + 1));
        }
        return lines;
    }
};

// How a step came out of a fault.
struct Seen
{
    std::string ending;
    qint64 took_ms = 0;
};

enum class Step {
    Harvest,       // links-only harvest of a best-seller page
    ProductReader, // one product slot
    WebChat,       // one prompt in a new chat
};

const char* step_name(Step step)
{
    switch (step) {
    case Step::Harvest:
        return "harvest";
    case Step::ProductReader:
        return "product reader";
    case Step::WebChat:
        return "web chat";
    }
    return "?";
}

std::string address(Program& p, Step step, PageFault fault)
{
    const char* page = step == Step::Harvest ? "best" : step == Step::ProductReader ? "product" : "chat";
    switch (fault) {
    case PageFault::NeverLoads:
        return p.store.url("/never");
    case PageFault::ScriptNeverReturns:
    case PageFault::RendererKilled:
        return p.store.url(std::string("/spin/") + page);
    case PageFault::Huge:
        return p.store.url(std::string("/huge/") + page);
    }
    return "";
}

Seen run_step(Program& p, Step step, PageFault fault)
{
    const std::string url = address(p, step, fault);
    Seen seen;
    // The page process is killed once, a moment after the page began to spin.
    QTimer killer;
    bool killed = false;
    if (fault == PageFault::RendererKilled) {
        QObject::connect(&killer, &QTimer::timeout, [&] {
            const long long since = p.spinning_since;
            if (!killed && since != 0 && Program::now_ms() - since >= KillAfterMs) {
                killed = true;
                ::kill(static_cast<pid_t>(p.browser->view()->page()->renderProcessPid()), SIGKILL);
            }
        });
        killer.start(20);
    }
    QElapsedTimer clock;
    clock.start();
    p.form.run_command([&] {
        switch (step) {
        case Step::Harvest:
            // The links-only harvest adds "&page=" and the page number to the address.
            p.form.set_text(controls::AmazonStartUrl, url + "?node=1");
            p.harvest->begin_run();
            p.harvest->harvest_links(true);
            seen.ending = std::to_string(p.harvest->table().links().size()) + " links";
            break;
        case Step::ProductReader: {
            const fs::path page = p.app / "page-1";
            make_folder(page);
            seen.ending = p.products->read_product(0, url, page) ? "accepted" : "rejected";
            break;
        }
        case Step::WebChat: {
            WebChat chat(p.form, p.log, *p.browser, p.session, url);
            seen.ending = "reply [" + chat.ask_chat_web("Describe the speaker.", "startchat") + "]";
            break;
        }
        }
    });
    seen.took_ms = clock.elapsed();
    if (fault == PageFault::RendererKilled) {
        EXPECT_TRUE(killed) << "the page never started to spin";
    }
    return seen;
}

// Beyond this a step is taken to hang. Not a speed target: by its own rules and the time-outs above the
// product reader polls a page that never loads 500 times, and the web chat reloads its start page 21 times.
qint64 longest_ms(Step step)
{
    switch (step) {
    case Step::Harvest:
        return 15000;
    case Step::ProductReader:
        return 60000;
    case Step::WebChat:
        return 90000;
    }
    return 0;
}

void expect_settled(Program& p, Step step, PageFault fault, const Seen& seen)
{
    const auto log = p.messages();
    switch (fault) {
    case PageFault::NeverLoads:
        EXPECT_THAT(log, Contains(HasSubstr("The page did not finish loading within 1 s: " + p.store.url("/never"))));
        break;
    case PageFault::ScriptNeverReturns:
        EXPECT_THAT(log, Contains("The page gave no answer to a script within 2 s"));
        break;
    case PageFault::RendererKilled:
        EXPECT_THAT(log, Contains(HasSubstr("The browser's page process was killed")));
        break;
    case PageFault::Huge:
        EXPECT_THAT(log, Not(Contains(HasSubstr("The page"))));
        break;
    }

    const bool readable = fault == PageFault::Huge;
    switch (step) {
    case Step::Harvest: {
        // What was read is saved whole; links only come from a page that could be read.
        EXPECT_THAT(log, Contains("Saving html file"));
        EXPECT_EQ(seen.ending, readable ? "2 links" : "0 links");
        const auto snapshot = read_file(p.app / "amazon.html");
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->size() > 20u * 1024 * 1024, readable);
        EXPECT_EQ(read_lines(p.app / "amlinks.txt").value_or(std::vector<std::string>{}).size(), readable ? 2u : 0u);
        break;
    }
    case Step::ProductReader:
        EXPECT_EQ(seen.ending, readable ? "accepted" : "rejected");
        if (fault == PageFault::RendererKilled) {
            // The dead page's load ends (as failed), so the reader goes on to a page without a short link, or,
            // when the reloaded page is stuck again first, polls it until it gives up.
            const bool no_link = std::find(log.begin(), log.end(), "No link received, Click, try again..") != log.end();
            const bool gave_up = std::find(p.dialogs.begin(), p.dialogs.end(), "Goto linkagain:") != p.dialogs.end();
            EXPECT_TRUE(no_link || gave_up) << ::testing::PrintToString(log);
        } else if (!readable) {
            // A page that never finishes loading is polled a bounded number of rounds.
            EXPECT_THAT(p.dialogs, Contains("Goto linkagain:"));
        } else {
            EXPECT_EQ(read_file(p.app / "page-1" / "image-0.jpg"), "JPEG-1");
            EXPECT_THAT(read_lines(p.app / "page-1" / "details.txt").value_or(std::vector<std::string>{}),
                        Contains("palinky0=https://amzn.to/B0EXAMPLE1"));
        }
        break;
    case Step::WebChat:
        if (fault == PageFault::NeverLoads) {
            EXPECT_EQ(seen.ending, std::string("reply [") + ChatStop + "]");
            EXPECT_THAT(p.dialogs, Contains("The ChatGPT page does not load, please check the connection. Exiting.."));
        } else if (!readable) {
            EXPECT_EQ(seen.ending, std::string("reply [") + ChatNoResponse + "]");
        } else {
            EXPECT_EQ(seen.ending, "reply [The speaker is small but loud.]");
        }
        break;
    }
    for (const auto& entry : fs::recursive_directory_iterator(p.app.path())) {
        EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".part"))) << "a file left half written";
    }
}

class BrowserFaults : public ::testing::TestWithParam<Step>
{
};

TEST_P(BrowserFaults, TheStepEndsLogsWhatWentWrongAndEndsByItsRules)
{
    const Step step = GetParam();
    for (const PageFault fault :
         {PageFault::NeverLoads, PageFault::ScriptNeverReturns, PageFault::RendererKilled, PageFault::Huge}) {
        SCOPED_TRACE(std::string(step_name(step)) + ", " + fault_name(fault));
        // A big page takes its time to load and to read, as it would in the program.
        Program p(fault != PageFault::Huge);
        const Seen seen = run_step(p, step, fault);
        EXPECT_LT(seen.took_ms, longest_ms(step));
        expect_settled(p, step, fault, seen);
        std::printf("[ fault ] %-15s %-34s %6lld ms  %s\n", step_name(step), fault_name(fault),
                    static_cast<long long>(seen.took_ms), seen.ending.substr(0, 60).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, BrowserFaults, ::testing::Values(Step::Harvest, Step::ProductReader, Step::WebChat),
                         [](const ::testing::TestParamInfo<Step>& step) {
                             std::string name = step_name(step.param);
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

} // namespace
} // namespace qf
