// Whole Build Pages runs in the real window against the loopback store when the store asks the user to act:
// a robot check or its sign-in instead of a product or a best-seller page. The run waits for the user,
// opens the same page again after Continue, and loses no link, also when it is stopped meanwhile.

#include "e2e/whole_run/whole_run.h"

#include "core/files/line_file.h"
#include "core/text/strings.h"

#include "support/temp_folder.h"

#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace qf::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The blank matters: page_folder turns it into a dash, so a run's pages lie under
// Bluetooth-Speakers/page-1, page-2 and so on.
const std::string Subject = "Bluetooth Speakers";
// This and AskSignIn must equal the program's log line to the letter, since whole lines are
// compared. In the stop and quit tests a reworded line would look like a question not yet asked,
// and the callback would click Continue instead of Stop Build or Quit.
const std::string AskRobot = "The store asks for a robot check: answer it in the browser pane, then press Continue";
const std::string AskSignIn = "The store signed you out: sign in again in the browser pane, then press Continue";

// What the store answers instead of the page asked for, as small as the real ones are.
const std::string RobotCheckPage =
    "<html><body><div class=\"a-container\"><h4>Enter the characters you see below</h4><p>Sorry, we just need to "
    "make sure you're not a robot.</p><form method=\"get\" action=\"/errors/validateCaptcha\" name=\"\"><input "
    "id=\"captchacharacters\" name=\"field-keywords\" type=\"text\"><button type=\"submit\">Continue "
    "shopping</button></form></div></body></html>";
const std::string SignInPage =
    "<html><body><h1>Sign in</h1><form name=\"signIn\" method=\"post\" novalidate action=\"/ap/signin\"><input "
    "type=\"email\" name=\"email\"><input type=\"submit\" value=\"Continue\"></form></body></html>";
// A product page of a session that has ended: the account link asks to sign in, no SiteStripe bar.
const std::string SignedOutProductPage =
    "<html><body><div id=\"nav-tools\"><a href=\"/ap/signin?openid.return_to=x\" data-nav-ref=\"nav_ya_signin\" "
    "id=\"nav-link-accountList\"><span class=\"nav-line-1 nav-progressive-content\">Hello, sign in</span></a></div>"
    "<title>Amazon.com: Speaker : Electronics</title><span class=\"a-declarative\">Size</span></body></html>";

// Answers the first `times` requests for `path` (with `page` as its page parameter, when given) with `html`,
// before the store's own routes; the rest as the store does.
class StoreInterruption
{
public:
    StoreInterruption(FixtureSite& site, std::string path, std::string html, int times, std::string page = {})
        : m_path(std::move(path)), m_page(std::move(page)), m_html(std::move(html)), m_left(times)
    {
        // The server holds a single pre-routing handler, so a second interruption set on the same
        // site would replace this one.
        site.store().server().server().set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                // The path carries no query, so the page parameter is compared apart from it. With
                // m_page "2", a request for page 1 or one without the parameter goes on to the
                // store's routes; an empty m_page matches every request for the path.
                if (request.path != m_path || (!m_page.empty() && request.get_param_value("page") != m_page)) {
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                // Requests are served on the server's threads while the test reads the count from
                // its own. Testing and lowering m_left under one lock keeps two simultaneous
                // requests from both taking the last answer.
                std::lock_guard lock(m_mutex);
                // This is how the user's answer in the pane is played: with `times` 1 the first
                // request gets the interruption, and opening the same address again gets the real
                // page.
                if (m_left == 0) {
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                --m_left;
                // Cannot pass `times`, so a test that finds 1 here knows that the interruption
                // took place, not how often the page was opened.
                ++m_answered;
                response.set_content(m_html, "text/html; charset=utf-8");
                return httplib::Server::HandlerResponse::Handled;
            });
    }

    int answered() const
    {
        std::lock_guard lock(m_mutex);
        return m_answered;
    }

private:
    std::string m_path;
    std::string m_page;
    std::string m_html;
    mutable std::mutex m_mutex;
    int m_left;
    int m_answered = 0;
};

// The site then has pages * per_page products, numbered from 0 across the pages: 3 pages of 3 give
// link(0) to link(8).
FixtureSiteOptions store_of(int pages, int per_page)
{
    FixtureSiteOptions options;
    options.best_seller_pages = pages;
    options.products_per_page = per_page;
    return options;
}

// Needs a started run, as it types into the window's fields. The page and product counts are the
// only sizes that differ between the tests.
void fill_in_settings(WholeRun& run, const FixtureSite& site, int pages, int products)
{
    run.type(controls::AmazonStartUrl, site.best_seller_address());
    run.type(controls::AmazonCountry, site.store_host());
    run.type(controls::GeneralSubject, Subject);
    run.type(controls::PagesToBuild, std::to_string(pages));
    run.type(controls::ProductCount, std::to_string(products));
    run.type(controls::WebsiteDomain, "https://reviews.example.org");
    run.type(controls::WebsiteImagesFolder, "https://reviews.example.org/wp-content/uploads/2024/05/");
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
    // The first page built gets the next id: 250 typed here becomes 251 in current-page.txt.
    run.type(controls::PostIdStart, "250");
    run.tick(controls::ChatGptApi, true);
}

// An unreadable file gives the same empty list as an empty one, so a missing file shows up as
// missing lines in the comparison, not as an error.
std::vector<std::string> lines_of(const fs::path& file)
{
    return read_lines(file).value_or(std::vector<std::string>{});
}

fs::path page_folder(const fs::path& run_folder, int page)
{
    return run_folder / replace_all(Subject, " ", "-") / ("page-" + std::to_string(page));
}

// The short links of a page's details.txt, in slot order.
std::vector<std::string> short_links(const fs::path& page)
{
    std::vector<std::string> links;
    for (const auto& line : lines_of(page / "details.txt")) {
        if (line.starts_with("palinky")) {
            // Cuts at the first "=", so "palinky0=X" gives X and any later "=" inside the link
            // stays. The slot number is dropped; the order is that of the lines in the file.
            links.push_back(line.substr(line.find('=') + 1));
        }
    }
    return links;
}

// The path of a product's page in the store.
std::string product_path(const FixtureSite& site, std::size_t index)
{
    // Must be exactly the path the browser asks for, or the interruption never matches and
    // answered() stays 0. The index counts from 0, so 1 is the second product.
    return "/" + site.products()[index].name + "/dp/" + site.products()[index].id;
}

// One way for the store to interrupt: the page it sends, the log line the user must then see, and
// whether the closing report counts it as a robot check. The pointers refer to the strings above,
// which live as long as the program.
struct StoreAnswer
{
    const char* name;
    const std::string* html;
    const std::string* asked;
    bool robot_check;
};

// GoogleTest finds this by the argument's type and prints the name in failures; otherwise it would
// print the struct's bytes.
void PrintTo(const StoreAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

// Its cases are registered under the prefix "Answers/", so the plain tests further down can carry
// the same suite name without using this fixture.
class StoreAsksOnAProduct : public ::testing::TestWithParam<StoreAnswer>
{
};

// The second product is answered with what the store asks once; the user answers it in the pane (here: the
// store shows the product from then on) and presses Continue. The page comes out as without the check.
TEST_P(StoreAsksOnAProduct, ContinueOpensTheSameLinkAndThePageIsBuiltAsWithoutIt)
{
    const StoreAnswer answer = GetParam();
    // Four products for one page of three: the link left over shows whether the interruption used
    // up one too many or too few.
    FixtureSite site(store_of(1, 4));
    const StoreInterruption interruption(site, product_path(site, 1), *answer.html, 1);
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 1, 3);
    run.press(controls::BuildPages);

    EXPECT_EQ(interruption.answered(), 1);
    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    const fs::path page = page_folder(run_folder, 1);
    // Had the interrupted product been skipped, product 3 would have moved up into the last slot.
    EXPECT_EQ(short_links(page),
              (std::vector<std::string>{site.short_link(0), site.short_link(1), site.short_link(2)}));
    EXPECT_TRUE(fs::exists(page / "awebpage_to_load.xml"));
    // Pictures are numbered from 0, so image-1.jpg belongs to the product that was interrupted.
    EXPECT_EQ(read_file(page / "image-1.jpg"), site.products()[1].picture);
    EXPECT_EQ(lines_of(app / "amlinks.txt"), std::vector<std::string>{site.link(3)}) << "as without the check";
    EXPECT_EQ(read_file(app / "current-page.txt"), "1\r\n251\r\n");
    const std::string report = "Completed Built 1 Pages in " + run_folder.filename().string();
    // Only robot checks are counted in the report; a sign-in leaves it as it is after an
    // undisturbed run.
    EXPECT_EQ(run.dialogs().back(), answer.robot_check ? report + "\n\nThe store asked for 1 robot check" : report);
    const auto log = run.log_messages();
    EXPECT_THAT(log, Contains(*answer.asked));
    // Opening the product twice must still record its link once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Amazon link is: " + site.short_link(1)), 1);
    EXPECT_THAT(log, Not(Contains("No link received, Click, try again..")));
    // Continue was offered, green, for the best-seller page and again for the store's page.
    EXPECT_TRUE(run.continue_was_green());
    EXPECT_GE(run.continue_presses(), 2);
}

// The third answer comes at a product's address with a product's title, yet the sign-in message is
// expected: being signed out must be noticed from the page's content.
INSTANTIATE_TEST_SUITE_P(
    Answers, StoreAsksOnAProduct,
    ::testing::Values(StoreAnswer{"RobotCheck", &RobotCheckPage, &AskRobot, true},
                      StoreAnswer{"SignInPage", &SignInPage, &AskSignIn, false},
                      StoreAnswer{"SignedOutProductPage", &SignedOutProductPage, &AskSignIn, false}),
    [](const ::testing::TestParamInfo<StoreAnswer>& answer_info) { return std::string(answer_info.param.name); });

TEST(StoreAsksOnAProduct, StopDuringTheWaitKeepsTheLinkFirstAndAContinueRunBuildsThePage)
{
    FixtureSite site(store_of(1, 4));
    TempFolder app;
    fs::path first_run;
    {
        const StoreInterruption interruption(site, product_path(site, 1), RobotCheckPage, 1);
        WholeRun run(site, app.path());
        ASSERT_TRUE(run.start());
        fill_in_settings(run, site, 1, 3);
        run.auto_continue(false);
        std::vector<std::string> list_during_wait;
        run.on_look([&] {
            auto* next = run.window().findChild<QPushButton*>(object_name(controls::Continue));
            if (!next->isEnabled() || !run.form().command_depth()) {
                return;
            }
            const auto log = run.log_messages();
            if (std::find(log.begin(), log.end(), AskRobot) == log.end()) {
                next->click(); // the best-seller page
            } else if (list_during_wait.empty()) {
                list_during_wait = lines_of(app / "amlinks.txt");
                run.press(controls::StopBuild);
            }
        });
        run.press(controls::BuildPages);

        EXPECT_EQ(list_during_wait, (std::vector<std::string>{site.link(1), site.link(2), site.link(3)}));
        EXPECT_EQ(lines_of(app / "amlinks.txt"), (std::vector<std::string>{site.link(1), site.link(2), site.link(3)}));
        const auto log = run.log_messages();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "Stop build exited..");
        first_run = run.newest_run_folder();
        EXPECT_EQ(short_links(page_folder(first_run, 1)), std::vector<std::string>{site.short_link(0)})
            << "the page keeps its products so far";
        EXPECT_EQ(run.dialogs().size(), 1u) << "the question only: a stopped run has no report";
        EXPECT_TRUE(run.window().findChild<QPushButton*>(object_name(controls::BuildPages))->isEnabled());
    }

    // The user answers the check in the pane (the store shows its products again) and builds on.
    WholeRun again(site, app.path(), 1, false);
    ASSERT_TRUE(again.start());
    fill_in_settings(again, site, 1, 3);
    again.tick(controls::ContinueBuild, true);
    again.press(controls::BuildPages);
    const fs::path next = again.newest_run_folder();
    ASSERT_NE(next, first_run);
    // The stopped page's first product goes back first: the page is built as the stopped one would have been.
    EXPECT_THAT(again.log_messages(), Contains("1 link of an unfinished page put back first in amlinks.txt"));
    EXPECT_EQ(short_links(page_folder(next, 1)),
              (std::vector<std::string>{site.short_link(0), site.short_link(1), site.short_link(2)}));
    EXPECT_TRUE(fs::exists(page_folder(next, 1) / "awebpage_to_load.xml"));
    EXPECT_EQ(lines_of(app / "amlinks.txt"), std::vector<std::string>{site.link(3)});
    EXPECT_EQ(again.dialogs().back(), "Completed Built 1 Pages in " + next.filename().string());
}

TEST(StoreAsksOnAProduct, QuitDuringTheWaitClosesAtOnceWithTheLinkFirst)
{
    FixtureSite site(store_of(1, 4));
    const StoreInterruption interruption(site, product_path(site, 1), SignInPage, 1);
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 1, 3);
    bool quit_done = false;
    // The action only sets a flag, so the test goes on after Quit and can look at the files.
    run.form().set_quit_action([&] { quit_done = true; });
    run.auto_continue(false);
    run.on_look([&] {
        auto* next = run.window().findChild<QPushButton*>(object_name(controls::Continue));
        // Looks may still come after Quit while the run unwinds; quit_requested() keeps them from
        // pressing it again.
        if (!next->isEnabled() || !run.form().command_depth() || run.form().quit_requested()) {
            return;
        }
        const auto log = run.log_messages();
        if (std::find(log.begin(), log.end(), AskSignIn) == log.end()) {
            next->click();
        } else {
            run.press(controls::Quit);
        }
    });
    run.press(controls::BuildPages);

    EXPECT_TRUE(quit_done);
    EXPECT_EQ(lines_of(app / "amlinks.txt"), (std::vector<std::string>{site.link(1), site.link(2), site.link(3)}));
    EXPECT_EQ(run.dialogs().size(), 1u) << "no report: the program ends";
}

// The user's longer wait between product pages (up to ten minutes a product) comes before the next link is
// taken: Stop Build or Quit during it leaves that link and the rest in amlinks.txt, and the links the page
// had taken go back first at the next run, which builds the page whole.
enum class LeaveTheWait {
    StopBuild,
    Quit,
};

void PrintTo(LeaveTheWait how, std::ostream* out)
{
    *out << (how == LeaveTheWait::Quit ? "Quit" : "Stop Build");
}

class ProductPageWait : public ::testing::TestWithParam<LeaveTheWait>
{
};

TEST_P(ProductPageWait, LeftByStopOrQuitLosesNoLinkAndTheNextRunBuildsThePage)
{
    const bool quit = GetParam() == LeaveTheWait::Quit;
    const std::string Waiting = "Waiting 20 s before the next product page";
    FixtureSite site(store_of(1, 4));
    TempFolder app;
    ASSERT_TRUE(site.lay_out_app_folder(app.path()));
    ASSERT_TRUE(write_file_atomic(app / "settings.txt", "product-page-wait-seconds=20\r\n"));
    {
        WholeRun run(site, app.path(), 1, false);
        ASSERT_TRUE(run.start());
        fill_in_settings(run, site, 1, 3);
        bool quit_done = false;
        run.form().set_quit_action([&] { quit_done = true; });
        std::vector<std::string> list_during_wait;
        run.on_look([&] {
            const auto log = run.log_messages();
            if (!list_during_wait.empty() || std::count(log.begin(), log.end(), Waiting) < 2) {
                return;
            }
            // The first product is read; the run waits before the second.
            list_during_wait = lines_of(app / "amlinks.txt");
            run.press(quit ? controls::Quit : controls::StopBuild);
        });
        run.press(controls::BuildPages);

        EXPECT_EQ(list_during_wait, (std::vector<std::string>{site.link(1), site.link(2), site.link(3)}));
        EXPECT_EQ(lines_of(app / "amlinks.txt"), (std::vector<std::string>{site.link(1), site.link(2), site.link(3)}));
        EXPECT_EQ(quit_done, quit);
        if (!quit) {
            const auto log = run.log_messages();
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "Stop build exited..");
        }
        EXPECT_FALSE(fs::exists(page_folder(run.newest_run_folder(), 1) / "awebpage_to_load.xml"));
    }

    ASSERT_TRUE(write_file_atomic(app / "settings.txt", "product-page-wait-seconds=0\r\n"));
    WholeRun again(site, app.path(), 1, false);
    ASSERT_TRUE(again.start());
    fill_in_settings(again, site, 1, 3);
    again.tick(controls::ContinueBuild, true);
    again.press(controls::BuildPages);
    EXPECT_THAT(again.log_messages(), Contains("1 link of an unfinished page put back first in amlinks.txt"));
    const fs::path next = again.newest_run_folder();
    EXPECT_EQ(short_links(page_folder(next, 1)),
              (std::vector<std::string>{site.short_link(0), site.short_link(1), site.short_link(2)}));
    EXPECT_TRUE(fs::exists(page_folder(next, 1) / "awebpage_to_load.xml"));
    EXPECT_EQ(lines_of(app / "amlinks.txt"), std::vector<std::string>{site.link(3)});
    EXPECT_FALSE(fs::exists(app / "unfinished-page.txt"));
}

INSTANTIATE_TEST_SUITE_P(Leaving, ProductPageWait, ::testing::Values(LeaveTheWait::StopBuild, LeaveTheWait::Quit),
                         [](const ::testing::TestParamInfo<LeaveTheWait>& param) {
                             return param.param == LeaveTheWait::Quit ? std::string("Quit") : std::string("StopBuild");
                         });

TEST(StoreAsksOnABestSellerPage, LinksOnlyWaitsOnPageTwoAndCollectsEveryLink)
{
    FixtureSite site(store_of(3, 3));
    // All best-seller pages share this path. Without the "2" the single interruption would be
    // spent on the login check, which loads the best-seller address first.
    const StoreInterruption interruption(site, "/gp/bestsellers/electronics", RobotCheckPage, 1, "2");
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 2, 3);
    run.tick(controls::GetLinksOnly, true);
    // This limit sets how many pages are collected, not the 2 pages to build above: 3 pages of 3
    // products make the nine links expected below.
    run.type(controls::LinkPageLimit, "3");
    run.press(controls::BuildPages);

    EXPECT_EQ(interruption.answered(), 1);
    // A links-only run has no hand-over at the best-seller page, so a press can only come from the
    // interruption.
    EXPECT_GE(run.continue_presses(), 1) << "the robot check's";
    EXPECT_TRUE(run.continue_was_green());
    std::vector<std::string> all_links;
    for (std::size_t i = 0; i < 9; ++i) {
        all_links.push_back(site.link(i));
    }
    EXPECT_EQ(lines_of(app / "amlinks.txt"), all_links);
    EXPECT_THAT(run.dialogs(), ElementsAre("Links saved, links Completed..\n\nThe store asked for 1 robot check"));
    // The first 1 is the login check, the second the collecting. The interrupted request never
    // reached the store's route and is not listed, so going on without reopening page 2 would give
    // 1, 1, 3.
    EXPECT_EQ(site.best_seller_requests(), (std::vector<int>{1, 1, 2, 3})) << "page 2 opened again after the check";
    const auto log = run.log_messages();
    EXPECT_THAT(log, Contains(AskRobot));
    EXPECT_THAT(log, Contains("Robot checks in this run: 1"));
}

} // namespace
} // namespace qf::test
