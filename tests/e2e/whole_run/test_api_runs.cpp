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

} // namespace
} // namespace qf::test
