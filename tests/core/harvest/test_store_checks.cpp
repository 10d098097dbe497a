// The store asking the user to act (a robot check, signing in again) on a best-seller page or a product page:
// the run waits for the user without a time limit and loses no link to it.

#include "core/harvest/picture_download.h"
#include "core/harvest/product_reader.h"
#include "core/harvest/store_check_wait.h"
#include "core/harvest/store_harvest.h"
#include "core/run/activity_log.h"
#include "core/run/run_controls.h"

#include "core/files/line_file.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "fakes/fake_html_links.h"
#include "fakes/fake_http.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Served in these tests both as a best-seller page and as a product page, so both paths have to
// recognise the same markup as a request to the user.
const std::string RobotCheck = "<div class=\"a-box\"><h4>Enter the characters you see below</h4><form method=\"get\" "
                               "action=\"/errors/validateCaptcha\" name=\"\"><input type=\"text\"></form></div>";
const std::string SignInPage = "<form name=\"signIn\" method=\"post\" action=\"https://www.amazon.com/ap/signin\">"
                               "<input type=\"email\"></form>";
// Compared with whole log lines, so a change of wording in the program has to be repeated here.
const std::string AskRobot = "The store asks for a robot check: answer it in the browser pane, then press Continue";
const std::string AskSignIn = "The store signed you out: sign in again in the browser pane, then press Continue";

// Members are built in the order written and each takes references to earlier ones: the clock
// drives the form, the log writes to the form, and the controls and the wait share both. Moving a
// member above one it uses would hand it an object that is not built yet.
struct WaitFixture
{
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    RunControls controls{form, log};
    StoreCheckWait wait{form, log};

    // The progress texts checked through progress_shown() come from this tracker, which runs on
    // the same fake clock as the form.
    WaitFixture() { log.progress().attach(form, clock); }
};

TEST(StoreCheckWait, WaitsWithoutLimitUntilContinueOrStop)
{
    const struct
    {
        const char* what;
        StoreAsk ask;
        bool stop; // the user's answer at tick 100 000: Stop Build, else Continue
        // Points into the strings at the top of the file, which are const and live as long as the
        // program, so c_str() stays valid.
        const char* logged;
        const char* progress;
    } cases[] = {
        {"robot check, Continue", StoreAsk::RobotCheck, false, AskRobot.c_str(), "Robot check"},
        {"robot check, Stop", StoreAsk::RobotCheck, true, AskRobot.c_str(), "Robot check"},
        {"signed out, Continue", StoreAsk::SignIn, false, AskSignIn.c_str(), "Sign in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaitFixture f;
        f.form.lock_all_buttons();
        // Continue pressed at the best-seller page before: no answer to this wait.
        f.form.flags().continue_pressed = true;
        // Filled in from inside the wait, because wait_for_user only returns once the wait is over
        // and Continue is locked again by then.
        bool green_meanwhile = false;
        f.form.at_tick(50, [&] { green_meanwhile = f.form.continue_green() && f.form.is_enabled(controls::Continue); });
        // Has to be scheduled before the wait begins, since the call below blocks. The answer goes
        // through RunControls, the way a button press would, and not by setting a flag directly.
        f.form.at_tick(100000, [&] { c.stop ? f.controls.stop_build() : f.controls.continue_build(); });
        EXPECT_EQ(f.wait.wait_for_user(c.ask), !c.stop);
        // A second is 100 ticks here (the reader test below counts 3 s as 300), so the user
        // answers after 1000 s. The upper bound leaves less than 20 ticks, 0.2 s, for noticing the
        // answer.
        EXPECT_GE(f.form.ticks(), 100000) << "no time limit";
        EXPECT_LT(f.form.ticks(), 100020);
        EXPECT_TRUE(green_meanwhile);
        EXPECT_FALSE(f.form.continue_green());
        EXPECT_FALSE(f.form.is_enabled(controls::Continue));
        EXPECT_FALSE(f.form.flags().continue_pressed) << "a later wait for Continue waits again";
        // Once for the whole wait of 100 000 ticks: the window must not keep jumping in front of
        // the user's other work.
        EXPECT_EQ(f.form.brought_to_front(), 1);
        EXPECT_THAT(f.form.log_messages(), Contains(c.logged));
        // Signing in again is a wait like the other one but does not count as a robot check.
        EXPECT_EQ(f.wait.robot_checks(), c.ask == StoreAsk::RobotCheck ? 1 : 0);
        const auto& shown = f.form.progress_shown();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& p) { return p.text == c.progress; }));
    }
}

// The two ways out differ: Stop Build makes the wait return false, while quitting leaves it as a
// QuitRequested exception that callers have to let through or catch.
TEST(StoreCheckWait, StopPressedBeforeEndsAtOnceAndQuitEndsIt)
{
    WaitFixture f;
    f.form.flags().stop_requested = true;
    EXPECT_FALSE(f.wait.wait_for_user(StoreAsk::SignIn));
    EXPECT_EQ(f.form.ticks(), 0);

    // A fresh fixture, because the stop request in the first one is still set and would end this
    // wait before tick 30.
    WaitFixture q;
    q.form.at_tick(30, [&] { q.form.request_quit(); });
    EXPECT_THROW(q.wait.wait_for_user(StoreAsk::RobotCheck), QuitRequested);
}

// The distance counted is from the oldest to the newest of the last three checks. With checks
// after 2, 5 and 11 products it is 11 - 2 = 9 and the advice is given; with 2, 8 and 12 it is 10
// and it is not. With 0, 20, 21 and 22 the third check is still 21 away from the first, but the
// fourth gives 22 - 20 = 2.
TEST(StoreCheckWait, CountsTheChecksAndAdvisesLongerWaitsWhenTheyComeClose)
{
    const std::string advice = "The store asked for 3 robot checks within 10 products: raise the wait between "
                               "product pages (product-page-wait-seconds in settings.txt)";
    const struct
    {
        const char* what;
        // Running totals since the start of the run, not gaps between checks.
        std::vector<int> products_before; // product pages opened before each check
        bool advised;
    } cases[] = {
        {"three within ten products", {2, 5, 11}, true},
        {"three spread over more", {2, 8, 12}, false},
        {"the last three of four close", {0, 20, 21, 22}, true},
        {"two", {1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaitFixture f;
        // Presses Continue whenever the form handles its events, so the waits end by themselves
        // and need no scheduled tick.
        f.form.on_events([&] { f.controls.continue_build(); });
        f.wait.begin_run();
        // Kept across the checks so that only the difference is opened: for 2, 5 and 11 that is 2,
        // then 3, then 6 calls of product_opened().
        int opened = 0;
        for (const int before : c.products_before) {
            for (; opened < before; ++opened) {
                f.wait.product_opened();
            }
            EXPECT_TRUE(f.wait.wait_for_user(StoreAsk::RobotCheck));
        }
        const auto log = f.form.log_messages();
        // Counted, not just looked for: the advice must not appear twice in one run.
        EXPECT_EQ(std::count(log.begin(), log.end(), advice), c.advised ? 1 : 0);
        EXPECT_THAT(log, Contains("Robot checks in this run: " + std::to_string(c.products_before.size())));
        EXPECT_EQ(f.wait.robot_checks(), static_cast<int>(c.products_before.size()));
        // A new run starts counting from zero, so checks of an earlier run do not add to its
        // total.
        f.wait.begin_run();
        EXPECT_EQ(f.wait.robot_checks(), 0);
    }
}

// Already carries a query, which is why the page number is expected as "&page=2" and not
// "?page=2".
const std::string Start = "https://www.amazon.com/Best-Sellers-Portable-Bluetooth-Speakers/zgbs/electronics/1?x=1";

std::string product(int n)
{
    return "https://www.amazon.com/Portable-Bluetooth-Speaker-Waterproof-Model-" + std::to_string(n) + "/dp/B0EX" +
           std::to_string(n);
}

// Runs the harvest against a fake browser, with amlinks.txt in a temporary folder. The harvest
// blocks while it waits, so the user's part runs from the form's event handler: once Continue is
// enabled, the test's `user` function is called in the middle of the wait.
struct HarvestFixture
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser{&form.flags()};
    test::FakeHtmlLinks links;
    StoreHarvest harvest{form, log, browser, links, app.path()};
    RunControls controls{form, log};
    // What the user does when Continue turns green: answer the store (the page shows `answered`), press it.
    std::function<void()> user;

    HarvestFixture()
    {
        // The handler keeps a pointer to this fixture, so a fixture must stay where it was built.
        // A test that sets no `user` gets no answer, and the check for an empty function keeps the
        // call from throwing.
        form.on_events([this] {
            if (form.is_enabled(qf::controls::Continue) && user) {
                user();
            }
        });
        // Continue has to start out disabled, since the handler above takes an enabled Continue as
        // the sign that the harvest is waiting.
        form.lock_all_buttons();
    }

    // Reads the file anew on each call, so it can also be used in the middle of a wait. A list
    // that cannot be read counts as empty.
    std::vector<std::string> list() const
    {
        return read_lines(app / "amlinks.txt").value_or(std::vector<std::string>{});
    }
};

// The visited addresses are the real proof: the start page for the login check, page 1, page 2
// twice, page 3. The check costs one more visit to page 2 only, and page 1 is not read again.
TEST(StoreChecksOnBestSellerPages, LinksOnlyPageTwoIsOpenedAgainAfterTheCheck)
{
    HarvestFixture f;
    f.form.set_text(qf::controls::AmazonStartUrl, Start);
    f.form.set_text(qf::controls::LinkPageLimit, "3");
    for (int page = 1; page <= 3; ++page) {
        const std::string markup = "page " + std::to_string(page);
        f.browser.serve(Start + "&page=" + std::to_string(page), markup);
        f.links.page(markup, {product(page * 10), product(page * 10 + 1)});
    }
    // Page 2 answers with the robot check until the user has answered it.
    f.browser.serve(Start + "&page=2", RobotCheck);
    // The real page has to be in place before Continue is pressed, because the harvest then opens
    // page 2 again and would otherwise meet the robot check a second time.
    f.user = [&f] {
        f.browser.serve(Start + "&page=2", "page 2");
        f.controls.continue_build();
    };
    f.harvest.begin_run();
    ASSERT_TRUE(f.harvest.check_store_login());
    bool passed = false;
    // One turn for each page: harvest_links handles the current page, waiting inside the call if
    // the store asks, and advance_link_page returns true when the limit of 3 is reached.
    while (!passed) {
        f.harvest.harvest_links(true);
        passed = f.harvest.advance_link_page();
    }
    f.harvest.save_link_table();
    EXPECT_EQ(f.list(),
              (std::vector<std::string>{product(10), product(11), product(20), product(21), product(30), product(31)}));
    EXPECT_THAT(f.browser.visited(),
                ElementsAre(Start, Start + "&page=1", Start + "&page=2", Start + "&page=2", Start + "&page=3"));
    EXPECT_THAT(f.form.log_messages(), Contains(AskRobot));
    EXPECT_EQ(f.harvest.robot_checks(), 1);
    EXPECT_EQ(f.form.dialogs().back().text, "Links saved, links Completed..\n\nThe store asked for 1 robot check");
}

// The start page passes the login check and only page 1 turns out signed out, so the request comes
// in the middle of the harvest. The link saved beforehand shows whether a stopped harvest touches
// the list.
TEST(StoreChecksOnBestSellerPages, StopDuringTheWaitTakesNoLinkOfThatPage)
{
    HarvestFixture f;
    f.form.set_text(qf::controls::AmazonStartUrl, Start);
    ASSERT_TRUE(write_lines(f.app / "amlinks.txt", {product(1)}));
    f.browser.serve(Start, "<p>signed in</p>");
    f.browser.serve(Start + "&page=1", SignInPage);
    f.user = [&f] { f.controls.stop_build(); };
    f.harvest.begin_run();
    ASSERT_TRUE(f.harvest.check_store_login());
    f.harvest.harvest_links(true);
    EXPECT_TRUE(f.form.flags().stop_requested);
    EXPECT_THAT(f.form.log_messages(), Contains(AskSignIn));
    EXPECT_EQ(f.list(), std::vector<std::string>{product(1)}) << "the list of before is left as it was";
    EXPECT_EQ(f.harvest.robot_checks(), 0);
}

// The list is read inside the wait as well as after it. Putting the link back only after the
// answer would give the same end result, but lose the link if the program ended while waiting.
TEST(StoreChecksOnTheLinkList, HeldLinkGoesBackFirstBeforeTheWait)
{
    HarvestFixture f;
    ASSERT_TRUE(write_lines(f.app / "amlinks.txt", {product(1), product(2), product(3)}));
    f.harvest.begin_run();
    ASSERT_EQ(f.harvest.take_next_link(), product(1));
    std::vector<std::string> during;
    f.user = [&f, &during] {
        during = f.list();
        f.controls.stop_build();
    };
    EXPECT_FALSE(f.harvest.hold_link_for_user(StoreAsk::RobotCheck, product(1)));
    EXPECT_EQ(during, (std::vector<std::string>{product(1), product(2), product(3)}));
    // Still three links after Stop Build: the held link is neither dropped nor put back twice.
    EXPECT_EQ(f.list(), (std::vector<std::string>{product(1), product(2), product(3)}));
    EXPECT_EQ(f.harvest.robot_checks(), 1);
}

// --- the product reader ---------------------------------------------------------------------------------

const std::string Link = "https://www.amazon.com/Wireless-Bluetooth-Headphones/dp/B0EXAMPLE1";

// The form stands before the browser because the browser may be given the address of the form's
// flags.
struct ReaderFixture
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser;
    test::FakeHttp http;
    PictureDownload pictures{http, "https://images.example"};
    StoreProductReader reader{form, log, browser, pictures, app.path()};
    fs::path page = app / "page-1";

    // With the flags the fake browser has the page loaded at once; with a null pointer the reader
    // sees the page while it is still loading.
    explicit ReaderFixture(bool loads_at_once) : browser(loads_at_once ? &form.flags() : nullptr)
    {
        // The folder exists before the read, so a missing details.txt means that the reader wrote
        // none, not that it had nowhere to write.
        fs::create_directories(page);
    }
};

TEST(StoreChecksOnProductPages, WhatTheStoreAsksInsteadOfAProduct)
{
    // Has a product title like a real product page; what marks it as signed out is the account
    // link in the header, which offers to sign in.
    const std::string signed_out_product =
        "<a href=\"https://www.amazon.com/ap/signin?openid.return_to=x\" data-nav-ref=\"nav_ya_signin\" "
        "id=\"nav-link-accountList\"><span class=\"nav-line-1 nav-progressive-content\">Hello, sign in</span></a>"
        "<title>Amazon.com: Brand X Headphones : Electronics</title><span class=\"a-declarative\">Size</span>";
    // The accented letters are written as UTF-8 bytes. A hex escape takes in all hex digits that
    // follow, which works here because the next letters, n and g, are none.
    const std::string kitty_not_found = "<a href=\"/ref=cs_404_logo\"><img alt=\"Amazon\"></a><b>Lo sentimos. La "
                                        "direcci\xC3\xB3n web que has especificado no es una p\xC3\xA1gina activa</b>";
    const struct
    {
        const char* what;
        std::string markup;
        bool loads_at_once; // false: the page is seen while it loads
        // Empty when the page is simply rejected and there is nothing for the user to do.
        std::optional<StoreAsk> asks;
        std::vector<std::string> logged;
    } cases[] = {
        {"robot check while loading", RobotCheck, false, StoreAsk::RobotCheck, {}},
        {"robot check loaded at once", RobotCheck, true, StoreAsk::RobotCheck, {}},
        {"sign-in page", SignInPage, true, StoreAsk::SignIn, {}},
        {"signed out product page", signed_out_product, true, StoreAsk::SignIn, {}},
        {"page not found of another country",
         kitty_not_found,
         true,
         std::nullopt,
         {"The store has no page at this link (page not found): " + Link, "No link received, Click, try again.."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderFixture f(c.loads_at_once);
        f.browser.serve(Link, c.markup);
        // False in all of these cases; only store_asks() tells a page that waits for the user from
        // a link that is no good.
        EXPECT_FALSE(f.reader.read_product(0, Link, f.page));
        EXPECT_EQ(f.reader.store_asks(), c.asks);
        for (const auto& line : c.logged) {
            EXPECT_THAT(f.form.log_messages(), Contains(line));
        }
        if (c.asks) {
            // That line belongs to a rejected link. A link held for the user must not be reported
            // as one.
            EXPECT_THAT(f.form.log_messages(), Not(Contains("No link received, Click, try again..")));
        }
        EXPECT_FALSE(fs::exists(f.page / "details.txt"));
        EXPECT_TRUE(f.http.calls().empty()) << "no picture of a page that is none";
    }
}

// The first read leaves a robot check behind, and the second, on a page that is merely rejected,
// must clear it. Otherwise the run would wait for the user over a link that needs no answer.
TEST(StoreChecksOnProductPages, TheNextReadStartsAfreshAndWaitsTheUsersLongerWait)
{
    ReaderFixture f(true);
    f.browser.serve(Link, RobotCheck);
    EXPECT_FALSE(f.reader.read_product(0, Link, f.page));
    ASSERT_EQ(f.reader.store_asks(), StoreAsk::RobotCheck);

    int seconds = 3;
    // The wait is handed over as a function and asked for again before each product, so setting
    // `seconds` to 0 further down works without another call here.
    f.reader.set_product_page_wait([&seconds] { return seconds; });
    f.browser.serve(Link, "<title>Amazon.com: Gone : Electronics</title>"); // no short link: a plain rejection
    const long before = f.form.ticks();
    EXPECT_TRUE(f.reader.wait_before_product());
    EXPECT_FALSE(f.reader.read_product(0, Link, f.page));
    EXPECT_EQ(f.reader.store_asks(), std::nullopt);
    // 1700 ticks in all, 300 of them from the user's 3 s. With 0 s the same read takes the
    // remaining 1400.
    EXPECT_EQ(f.form.ticks() - before, 300 + 200 + 200 + 500 + 500) << "3 s before the page, then the fixed waits";

    seconds = 0;
    const long again = f.form.ticks();
    EXPECT_TRUE(f.reader.wait_before_product());
    EXPECT_FALSE(f.reader.read_product(0, Link, f.page));
    EXPECT_EQ(f.form.ticks() - again, 200 + 200 + 500 + 500) << "no wait of its own by default";
}

// 600 s are 60 000 ticks, so the late presses at 59 990 come 10 ticks before the end. The early
// ones at 7 show that the wait is not slept through in one piece.
TEST(StoreChecksOnProductPages, TheLongerWaitHearsStopAndQuitWithinATick)
{
    struct Case
    {
        const char* name;
        bool quit;
        long pressed_at; // ticks after the wait began
    };
    for (const Case c : {Case{"Stop Build early", false, 7}, Case{"Stop Build late", false, 59'990},
                         Case{"Quit early", true, 7}, Case{"Quit late", true, 59'990}}) {
        SCOPED_TRACE(c.name);
        ReaderFixture f(true);
        f.reader.set_product_page_wait([] { return 600; });
        const long start = f.form.ticks();
        // at_tick takes an absolute tick, so the start of the wait is added.
        f.form.at_tick(start + c.pressed_at, [&f, &c] {
            if (c.quit) {
                f.form.request_quit();
            } else {
                f.form.flags().stop_requested = true;
            }
        });
        bool quit_seen = false;
        // Stays true when the wait ends by an exception, which is why the check below looks at it
        // only in the Stop Build cases.
        bool waited_out = true;
        try {
            waited_out = f.reader.wait_before_product();
        } catch (const QuitRequested&) {
            quit_seen = true;
        }
        EXPECT_EQ(quit_seen, c.quit);
        EXPECT_FALSE(!c.quit && waited_out) << "Stop Build ends the wait as not waited out";
        // For a press at tick 7 the wait may last 8 ticks at most.
        EXPECT_LE(f.form.ticks() - start, c.pressed_at + 1) << "heard within a tick, not at the wait's end";
        EXPECT_THAT(f.form.log_messages(), Contains("Waiting 600 s before the next product page"));
    }
}

} // namespace
} // namespace qf
