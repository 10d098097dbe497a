// The API back-end in the whole program: Quit during a slow request in the real window, and a page built
// through chat completions, with busy answers and four requests at a time, against the page that
// completions build one request at a time.

#include "e2e/whole_run/whole_run.h"

#include "core/files/line_file.h"

#include "support/loopback_server.h"
#include "support/temp_folder.h"

#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qf::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Not;

// A completion service that takes 30 s to answer; it lets go of a waiting request when it ends.
class SlowService
{
public:
    SlowService()
    {
        m_loopback.server().Post("/v1/completions", [this](const httplib::Request&, httplib::Response& response) {
            ++m_requests;
            std::unique_lock lock(m_mutex);
            m_released_changed.wait_for(lock, 30s, [this] { return m_released; });
            response.set_content("{}", "application/json");
        });
    }
    ~SlowService()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_released_changed.notify_all();
    }
    SlowService(const SlowService&) = delete;
    SlowService& operator=(const SlowService&) = delete;

    std::string address() const { return m_loopback.url(""); }
    int requests() const { return m_requests; }

private:
    std::mutex m_mutex;
    std::condition_variable m_released_changed;
    bool m_released = false;
    std::atomic<int> m_requests{0};
    LoopbackServer m_loopback;
};

QPushButton* button(WholeRun& run, controls::CommandButton which)
{
    return run.window().findChild<QPushButton*>(object_name(which));
}

TEST(ApiInTheWindow, QuitEndsTheProgramAtOnceDuringASlowRequest)
{
    FixtureSite site;
    SlowService service;
    TempFolder app;
    ASSERT_TRUE(site.lay_out_app_folder(app.path()));
    ASSERT_TRUE(write_file_atomic(app / "settings.txt", "api-address=" + service.address() + "\r\n"));
    WholeRun run(site, app.path(), 1, false);
    ASSERT_TRUE(run.start());

    using Clock = std::chrono::steady_clock;
    Clock::time_point request_seen;
    Clock::time_point quit_pressed;
    Clock::time_point ended;
    bool quit_done = false;
    int looks_during_request = 0;
    run.form().set_quit_action([&] {
        ended = Clock::now();
        quit_done = true;
    });
    // The user presses Test Chat API, watches the window while the service thinks, and closes the window
    // after a second of it.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (service.requests() == 0 || quit_pressed != Clock::time_point{}) {
            return;
        }
        ++looks_during_request;
        if (request_seen == Clock::time_point{}) {
            request_seen = Clock::now();
        } else if (Clock::now() - request_seen >= 1s) {
            quit_pressed = Clock::now();
            // Test Chat API locks every button but Quit, which ends the program from inside the request.
            EXPECT_FALSE(button(run, controls::BuildPages)->isEnabled());
            ASSERT_TRUE(button(run, controls::Quit)->isEnabled());
            button(run, controls::Quit)->click();
        }
    });
    user.start();
    QTimer::singleShot(0, [&] { button(run, controls::TestChatApi)->click(); });
    const auto give_up = Clock::now() + 20s;
    while (!quit_done && Clock::now() < give_up) {
        run.wait(50);
    }
    user.stop();

    ASSERT_TRUE(quit_done);
    EXPECT_EQ(service.requests(), 1);
    // The window went on with its events while the request was out: the user's timer ran about 50 times.
    EXPECT_GT(looks_during_request, 20);
    EXPECT_LT(ended - quit_pressed, 1s);
    EXPECT_FALSE(run.window().isVisible());
    EXPECT_THAT(run.dialogs(), ::testing::IsEmpty());
}

// One page of three products through the API; returns the page's a-output.txt.
struct BuiltPage
{
    std::string output;
    std::string details;
    std::vector<std::string> log;
};

BuiltPage build_one_page(const std::string& settings, int busy_answers)
{
    FixtureSiteOptions options;
    options.best_seller_pages = 1;
    options.products_per_page = 3;
    options.busy_answers = busy_answers;
    FixtureSite site(options);
    TempFolder app;
    EXPECT_TRUE(site.lay_out_app_folder(app.path()));
    EXPECT_TRUE(write_file_atomic(app / "settings.txt", settings));
    WholeRun run(site, app.path(), 1, false);
    EXPECT_TRUE(run.start());
    run.type(controls::AmazonStartUrl, site.best_seller_address());
    run.type(controls::AmazonCountry, site.store_host());
    run.type(controls::GeneralSubject, "Bluetooth Speakers");
    run.type(controls::PagesToBuild, "1");
    run.type(controls::ProductCount, "3");
    run.type(controls::WebsiteDomain, "https://reviews.example.org");
    run.type(controls::WebsiteImagesFolder, "https://reviews.example.org/wp-content/uploads/2024/05/");
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
    run.tick(controls::ChatGptApi, true);
    run.press(controls::BuildPages);

    BuiltPage page;
    page.log = run.log_messages();
    const fs::path run_folder = run.newest_run_folder();
    EXPECT_FALSE(run_folder.empty());
    const fs::path page_folder = run_folder / "Bluetooth-Speakers" / "page-1";
    page.output = read_file(page_folder / "a-output.txt").value_or("");
    page.details = read_file(page_folder / "details.txt").value_or("");
    EXPECT_EQ(site.completion_prompts().size(), 16u);
    return page;
}

TEST(ApiRuns, ChatCompletionsWithBusyAnswersFourAtATimeBuildTheSamePage)
{
    const BuiltPage serial = build_one_page("", 0);
    ASSERT_FALSE(serial.output.empty());
    EXPECT_THAT(serial.output, ::testing::HasSubstr("H1-title=Answer to: write a 4 to 6 word variation on best "
                                                    "Bluetooth Speakers\r\n"));

    const BuiltPage together = build_one_page("api-endpoint=chat-completions\r\nrequests-at-a-time=4\r\n", 3);
    EXPECT_EQ(together.output, serial.output);
    EXPECT_EQ(together.details, serial.details);
    EXPECT_THAT(together.log, Contains("The API is busy (429), waiting 1 s before sending again.."));
    EXPECT_THAT(together.log, ::testing::Not(Contains("Stop build exited..")));
}

// How a chat stand-in fails: nothing listens, it never answers, it answers 404 with nothing, or 401 with
// the service's own refusal.
enum class Failing {
    Refuses,
    TimesOut,
    NotFound,
    RejectsKey,
};

class FailingService
{
public:
    explicit FailingService(Failing how) : m_how(how)
    {
        m_loopback.server().Post("/v1/completions", [this](const httplib::Request&, httplib::Response& response) {
            ++m_requests;
            switch (m_how) {
            case Failing::Refuses:
                break;
            case Failing::TimesOut: {
                std::unique_lock lock(m_mutex);
                m_released_changed.wait_for(lock, 30s, [this] { return m_released; });
                break;
            }
            case Failing::NotFound:
                response.status = 404;
                break;
            case Failing::RejectsKey:
                response.status = 401;
                response.set_content(R"({"error": {"message": "Incorrect API key provided: sk-fix***789.", "type": )"
                                     R"("invalid_request_error", "code": "invalid_api_key"}})",
                                     "application/json");
                break;
            }
        });
    }
    ~FailingService()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_released_changed.notify_all();
    }
    FailingService(const FailingService&) = delete;
    FailingService& operator=(const FailingService&) = delete;

    std::string address() const
    {
        return m_how == Failing::Refuses ? "http://127.0.0.1:" + std::to_string(closed_port()) : m_loopback.url("");
    }
    int requests() const { return m_requests; }

    // What the log says of it.
    std::string cause() const
    {
        switch (m_how) {
        case Failing::Refuses:
            return "ChatGPT API gave no answer in 4 attempts, the last one: could not connect (";
        case Failing::TimesOut:
            return "ChatGPT API gave no answer in 4 attempts, the last one: timed out (";
        case Failing::NotFound:
            return "ChatGPT API gave no answer in 4 attempts, the last one: HTTP 404, with an empty answer";
        case Failing::RejectsKey:
            return "ChatGPT API answered with an error, HTTP 401: Incorrect API key provided: sk-fix***789.";
        }
        return {};
    }
    // The boxes of the give-up, before Test Chat API's own.
    std::vector<std::string> boxes() const
    {
        if (m_how == Failing::RejectsKey) {
            return {"API is incorrect, please check"};
        }
        return {"ERROR1, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS",
                "ERROR1, CHECK YOUR BALANCE AND API KEY EXITING APP"};
    }

private:
    Failing m_how;
    std::mutex m_mutex;
    std::condition_variable m_released_changed;
    bool m_released = false;
    std::atomic<int> m_requests{0};
    LoopbackServer m_loopback;
};

std::string failing_name(const ::testing::TestParamInfo<Failing>& info)
{
    switch (info.param) {
    case Failing::Refuses:
        return "Refuses";
    case Failing::TimesOut:
        return "TimesOut";
    case Failing::NotFound:
        return "NotFound";
    case Failing::RejectsKey:
        return "RejectsKey";
    }
    return "?";
}

// The program in `app` talking to `service`, its requests given up after a second without a byte.
std::unique_ptr<WholeRun> program_with(const FixtureSite& site, const TempFolder& app, const FailingService& service)
{
    EXPECT_TRUE(site.lay_out_app_folder(app.path()));
    EXPECT_TRUE(write_file_atomic(app / "settings.txt", "api-address=" + service.address() + "\r\n"));
    ProgramOptions options = whole_run_options(app.path(), 1);
    options.chat_time_limit = 1s;
    auto run = std::make_unique<WholeRun>(options);
    EXPECT_TRUE(run->start());
    return run;
}

bool all_buttons_enabled(WholeRun& run)
{
    for (const controls::CommandButton which : {controls::BuildPages, controls::Quit, controls::TestChatApi,
                                                controls::SavePrefs, controls::ResetPrefs, controls::StopBuild}) {
        if (!button(run, which)->isEnabled()) {
            return false;
        }
    }
    return true;
}

class ChatServiceGivesUp : public ::testing::TestWithParam<Failing>
{
};

// Test Chat API against a service that fails: the give-up's boxes, then Test Chat API's own, and the window
// stays with its fields, which are in prefs.txt now; the log says why.
TEST_P(ChatServiceGivesUp, TestChatApiTellsWhyAndTheWindowStays)
{
    FixtureSite site;
    FailingService service(GetParam());
    TempFolder app;
    auto run = program_with(site, app, service);
    run->type(controls::ApiKey, "sk-fixture-key-0123456789");
    run->type(controls::GeneralSubject, "Typed But Not Saved");
    run->tick(controls::ChatGptApi, true);
    run->press(controls::TestChatApi);

    EXPECT_FALSE(run->form().quit_requested());
    EXPECT_TRUE(run->window().isVisible());
    std::vector<std::string> boxes = service.boxes();
    boxes.push_back("No Response, are you sure you're API key is correct and has a balance??");
    EXPECT_EQ(run->dialogs(), boxes);
    EXPECT_THAT(run->log_messages(), Contains(::testing::HasSubstr(service.cause())));
    EXPECT_TRUE(all_buttons_enabled(*run));
    EXPECT_THAT(read_file(app / "prefs.txt").value_or(""), ::testing::HasSubstr("-Typed But Not Saved\r\n"));
    EXPECT_EQ(service.requests(), GetParam() == Failing::Refuses ? 0 : GetParam() == Failing::RejectsKey ? 1 : 4);
}

// The same in the middle of a run, once the page's products are read: the run ends there, the page is not built
// and nothing says it was, its links are back first in amlinks.txt, and the window stays.
TEST_P(ChatServiceGivesUp, ARunEndsWithThePagesLinksBackAndTheWindowStays)
{
    FixtureSiteOptions options;
    options.best_seller_pages = 1;
    options.products_per_page = 3;
    FixtureSite site(options);
    FailingService service(GetParam());
    TempFolder app;
    auto run = program_with(site, app, service);
    run->type(controls::AmazonStartUrl, site.best_seller_address());
    run->type(controls::AmazonCountry, site.store_host());
    run->type(controls::GeneralSubject, "Bluetooth Speakers");
    run->type(controls::PagesToBuild, "2");
    run->type(controls::ProductCount, "3");
    run->type(controls::ApiKey, "sk-fixture-key-0123456789");
    run->tick(controls::ChatGptApi, true);
    run->press(controls::BuildPages);

    const auto log = run->log_messages();
    EXPECT_THAT(log, Contains("Completed building Amazon Links.."));
    EXPECT_THAT(log, Contains(::testing::HasSubstr(service.cause())));
    EXPECT_THAT(log, Contains("3 links of an unfinished page put back first in amlinks.txt"));
    EXPECT_THAT(log, Contains("The chat gave no texts for page 1: the run has ended, the page was not built"));
    EXPECT_THAT(log, Not(Contains("Completed building page")));
    for (const std::string& box : run->dialogs()) {
        EXPECT_THAT(box, Not(::testing::HasSubstr("Completed Built"))) << "nothing is reported built";
    }
    EXPECT_EQ(read_lines(app / "amlinks.txt").value_or(std::vector<std::string>{}).size(), 3u);
    EXPECT_FALSE(fs::exists(app / "unfinished-page.txt"));
    const fs::path run_folder = run->newest_run_folder();
    EXPECT_FALSE(fs::exists(run_folder / "final-output-folder" / "awebpage_to_load-1.xml"));
    EXPECT_FALSE(run->form().quit_requested());
    EXPECT_TRUE(run->window().isVisible());
    EXPECT_TRUE(all_buttons_enabled(*run));
}

INSTANTIATE_TEST_SUITE_P(Stands, ChatServiceGivesUp,
                         ::testing::Values(Failing::Refuses, Failing::TimesOut, Failing::NotFound, Failing::RejectsKey),
                         failing_name);

} // namespace
} // namespace qf::test
