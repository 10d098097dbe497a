/*
 * Drives the link harvest and its login check against a scripted browser, form and link reader,
 * with real files in a temporary folder. The tests serve markup for an address and script the
 * links for that same markup, so the markup text ties the two fakes together. Where links are
 * harvested, begin_run comes first, then harvest_links; the paged runs call advance_link_page
 * after a page, and save_link_table writes the result at the end. Results are read from the form's
 * log, dialogs and buttons, the visited addresses and amlinks.txt.
 */
#include "core/harvest/store_harvest.h"

#include "core/run/activity_log.h"
#include "core/run/run_controls.h"

#include "core/files/line_file.h"
#include "core/files/write_failure.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "fakes/fake_html_links.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Some tests expect visits to this address without writing the start-address field, so it has to
// equal the address a run begins with when the field is left alone.
const std::string Start =
    "https://www.amazon.com/Best-Sellers-Portable-Bluetooth-Speakers/zgbs/electronics/16700224031";

// Different numbers give different products. The relative link in the normal-mode test spells out
// product(2) by hand, so a change to this text has to be made there too.
std::string product(int n)
{
    return "https://www.amazon.com/Portable-Bluetooth-Speaker-Waterproof-Model-" + std::to_string(n) + "/dp/B0EX" +
           std::to_string(n);
}

// Members are built in the order they are declared and take references to earlier ones, so the
// clock must stay before the form, and the form before the log, browser, harvest and controls.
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

    HarvestFixture()
    {
        // The user presses Continue as soon as it is offered.
        form.on_events([this] {
            // Without this press a normal-mode harvest would keep waiting. A test that needs other
            // behaviour installs its own handler, which takes the place of this one.
            if (form.is_enabled(qf::controls::Continue)) {
                controls.continue_build();
            }
        });
        // Starts with the buttons locked, so a later all_buttons_enabled() shows that the code
        // under test released them.
        form.lock_all_buttons();
    }

    // A file that cannot be read gives an empty list, the same as an empty file, so tests that
    // must tell these apart look at the file itself.
    std::vector<std::string> list() const
    {
        return read_lines(app / "amlinks.txt").value_or(std::vector<std::string>{});
    }
};

TEST(StoreLogin, SignedOutEndsTheRunSignedInStartsAtPageOne)
{
    for (const bool signed_out : {true, false}) {
        HarvestFixture f;
        // The two pages differ in the "Hello, sign in" marker and the greeting; the zoom and the
        // saved copy of the page are expected either way.
        f.browser.serve(Start, signed_out ? "<span id=\"nav-progressive-content\">Hello, sign in</span>"
                                          : "<span>Hello, Ann</span>");
        EXPECT_EQ(f.harvest.check_store_login(), !signed_out);
        EXPECT_EQ(f.browser.zoom(), 0.5);
        EXPECT_TRUE(fs::exists(f.app / "amazon-link.html"));
        if (signed_out) {
            EXPECT_THAT(f.form.log_messages(), ElementsAre("You're not logged in, please log in now"));
            ASSERT_EQ(f.form.dialogs().size(), 1u);
            EXPECT_EQ(f.form.dialogs()[0].text, "You're not logged in, please log in now");
            EXPECT_TRUE(f.form.all_buttons_enabled());
            // The page number moves from 0 to 1 only on a detected login, so a harvest without
            // that check asks for page 0.
            EXPECT_EQ(f.harvest.link_page(), 0);
        } else {
            EXPECT_THAT(f.form.log_messages(), ElementsAre("Log in detected"));
            EXPECT_EQ(f.harvest.link_page(), 1);
        }
    }
}

TEST(HarvestLinks, NormalModeWaitsForContinueThenListsTheProducts)
{
    HarvestFixture f;
    // An old line is planted so that the comparison below fails if the harvest appends to the
    // earlier list instead of replacing it.
    ASSERT_TRUE(write_lines(f.app / "amlinks.txt", {"left over from an earlier run"}));
    f.browser.serve(Start, "best-seller page");
    // Five links shrink to two products: the help page is no product, the "#customerReviews" link
    // repeats product 1, and the relative link and the one with a "/ref=" tail both reduce to
    // product 2.
    f.links.page("best-seller page",
                 {"about:/gp/help/customer/display.html", product(1), product(1) + "#customerReviews",
                  "about:/Portable-Bluetooth-Speaker-"
                  "Waterproof-Model-2/dp/B0EX2/ref=zg_1",
                  product(2) + "/ref=zg_2"});
    bool green_while_waiting = false;
    // Replaces the fixture's handler to note the button's colour before pressing it; after the
    // press the colour is gone.
    f.form.on_events([&] {
        if (f.form.is_enabled(qf::controls::Continue)) {
            green_while_waiting = f.form.continue_green();
            f.controls.continue_build();
        }
    });
    f.harvest.begin_run();
    f.harvest.harvest_links(false);

    EXPECT_TRUE(green_while_waiting);
    EXPECT_FALSE(f.form.is_enabled(qf::controls::Continue));
    EXPECT_FALSE(f.form.continue_green());
    EXPECT_EQ(f.list(), (std::vector<std::string>{product(1), product(2)}));
    // The harvest writes the same list under a second name, so both files must agree.
    EXPECT_EQ(read_lines(f.app / "amlinksBluetooth-Headphones.txt"), f.list());
    EXPECT_EQ(read_file(f.app / "amazon.html"), "best-seller page\r\n");
    EXPECT_EQ(
        f.form.log_messages(),
        (std::vector<std::string>{"Navigating Amazon Webbrowser...", "Scroll the browser screen to load more items...",
                                  "Then press Continue", "Saving html file", product(1), product(2)}));
}

TEST(HarvestLinks, StopDuringTheContinueWaitEndsTheWaitWithoutReadingThePage)
{
    HarvestFixture f;
    // The old list holds product 9 and the page offers product 1, so reading the page after Stop
    // would show up in the list.
    ASSERT_TRUE(write_lines(f.app / "amlinks.txt", {product(9)}));
    f.browser.serve(Start, "page");
    f.links.page("page", {product(1)});
    // An empty handler takes away the automatic press of Continue, which leaves Stop as the first
    // thing that can end the wait.
    f.form.on_events([] {});
    f.form.at_tick(60, [&f] { f.controls.stop_build(); });
    // A late Continue keeps a wait that ignores Stop from hanging the test; it would then end at
    // tick 300 and fail the tick check below.
    f.form.at_tick(300, [&f] { f.controls.continue_build(); });
    f.harvest.begin_run();
    f.harvest.harvest_links(false);
    EXPECT_LT(f.form.ticks(), 300);
    EXPECT_TRUE(f.form.flags().stop_requested);
    EXPECT_FALSE(f.form.is_enabled(qf::controls::Continue));
    EXPECT_FALSE(f.form.continue_green());
    EXPECT_FALSE(fs::exists(f.app / "amazon.html"));
    EXPECT_EQ(f.list(), std::vector<std::string>{product(9)}) << "the earlier run's list is left alone";
    EXPECT_THAT(f.form.log_messages(), Not(Contains("Saving html file")));
}

TEST(HarvestLinks, LinksOnlyOverNumberedPages)
{
    HarvestFixture f;
    f.form.set_text(qf::controls::LinkPageLimit, "3");
    for (int page = 1; page <= 3; ++page) {
        const std::string markup = "page " + std::to_string(page);
        // Page 1 offers products 10, 0 and 11, page 2 offers 20, 10 and 21, page 3 offers 30, 20
        // and 31.
        f.browser.serve(Start + "&page=" + std::to_string(page), markup);
        // Each page repeats one product of the page before.
        f.links.page(markup, {product(page * 10), product(page * 10 - 10), product(page * 10 + 1)});
    }
    f.browser.serve(Start, "<p>signed in</p>");
    f.harvest.begin_run();
    // The login check sets the page number to 1, which is why the first harvested address ends in
    // "&page=1" and not "&page=0".
    ASSERT_TRUE(f.harvest.check_store_login());
    const long ticks_before = f.form.ticks();
    bool passed = false;
    int pages = 0;
    while (!passed) {
        f.harvest.harvest_links(true);
        // Returns true once the number has passed the limit: after the third page it becomes 4,
        // which is above 3 and is also the number in the last log line.
        passed = f.harvest.advance_link_page();
        ++pages;
    }
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(f.form.ticks(), ticks_before) << "links-only mode reads each page as soon as it is loaded";
    EXPECT_EQ(f.form.text(qf::controls::AmazonStartUrl), Start + "&page=") << "the field gets the parameter once";
    EXPECT_THAT(f.browser.visited(), ElementsAre(Start, Start + "&page=1", Start + "&page=2", Start + "&page=3"));
    EXPECT_EQ(f.form.log_messages().back(), "Grab links only page: 4");

    f.harvest.save_link_table();
    // Nine links are offered and two are repeats (10 and 20), which leaves seven in the order they
    // were first seen.
    EXPECT_EQ(f.list(), (std::vector<std::string>{product(10), product(0), product(11), product(20), product(21),
                                                  product(30), product(31)}));
    EXPECT_EQ(f.form.dialogs().back().text, "Links saved, links Completed..");
}

TEST(HarvestLinks, LinksThatCannotBeSavedAreNotReportedSaved)
{
    HarvestFixture f;
    f.links.page("<p>page</p>", {product(1), product(2)});
    // No login check runs in this test, so the page number is still 0.
    f.browser.serve(Start + "&page=0", "<p>page</p>");
    f.harvest.begin_run();
    // A folder has taken the list's name: neither the harvest's appends nor the final save can write it.
    fs::create_directories(f.app / "amlinks.txt" / "inside");
    f.harvest.harvest_links(true);
    f.harvest.save_link_table();

    const std::string failure = "Could not save " + (f.app / "amlinks.txt").string() + ": a folder has its name";
    EXPECT_THAT(f.form.log_messages(), Contains(failure));
    // Two separate reports are expected: the final save logs the full path, while the append made
    // during the harvest leaves a failure that carries the bare file name.
    EXPECT_EQ(take_write_failure()->message(), "Could not save amlinks.txt: a folder has its name")
        << "the harvest's own append is noted for the run";
    EXPECT_THAT(f.form.log_messages(), Not(Contains("Links saved, links Completed..")));
    EXPECT_EQ(f.form.dialogs().back().text, failure);
    EXPECT_TRUE(fs::is_directory(f.app / "amlinks.txt" / "inside"));
}

TEST(HarvestLinks, PageParameterAlreadyThereIsLeftAlone)
{
    HarvestFixture f;
    f.form.set_text(qf::controls::AmazonStartUrl, Start + "?x=1&page=");
    f.harvest.begin_run();
    f.harvest.harvest_links(true);
    EXPECT_EQ(f.form.text(qf::controls::AmazonStartUrl), Start + "?x=1&page=");
    // The page number is put straight after the existing "page=", with no second parameter added.
    EXPECT_EQ(f.browser.visited().back(), Start + "?x=1&page=0");
}

TEST(HarvestLinks, FullTableDropsEveryFurtherLink)
{
    HarvestFixture f;
    f.form.set_text(qf::controls::AmazonStartUrl, Start + "&page=");
    std::vector<std::string> many;
    for (int i = 0; i < 2100; ++i) {
        many.push_back(product(i));
    }
    f.browser.serve(Start + "&page=0", "big page");
    f.links.page("big page", many);
    f.harvest.begin_run();
    f.harvest.harvest_links(true);
    // The table takes 2001 links, products 0 to 2000, out of the 2100 offered; product 2001 is the
    // first one dropped.
    EXPECT_EQ(f.harvest.table().links().size(), 2001u);
    EXPECT_EQ(f.list().size(), 2001u);
    EXPECT_THAT(f.list(), Not(Contains(product(2001))));
}

TEST(HarvestLinks, NothingHarvestedLeavesTheListAsItWas)
{
    // The earlier list, with a line ending and an empty line a rewrite would not keep.
    const std::string earlier = product(1) + "\n\r\n" + product(2) + "\r\n";
    struct Case
    {
        const char* name;
        int pages; // best-seller pages harvested in links-only mode; 0: "Continue build" is on too
        bool links_only;
    };
    const Case cases[] = {{"links-only over two empty pages", 2, true},
                          {"links-only and continue build: no page read", 0, true},
                          {"normal harvest of a page without products", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HarvestFixture f;
        // Written as raw text and not with write_lines, so the mixed line endings reach the disk
        // and the comparison at the end is byte for byte.
        ASSERT_TRUE(write_file_atomic(f.app / "amlinks.txt", earlier));
        f.form.set_text(qf::controls::AmazonStartUrl, Start + "&page=");
        f.browser.serve(Start + "&page=", "<p>This site can't be reached</p>");
        f.links.page("<p>This site can't be reached</p>", {"about:/gp/help/customer/display.html"});
        f.harvest.begin_run();
        // With zero pages the loop is skipped and the save runs on an empty table; the message
        // then speaks of 0 best-seller pages.
        for (int page = 0; page < c.pages; ++page) {
            f.harvest.harvest_links(c.links_only);
            f.harvest.advance_link_page();
        }
        EXPECT_EQ(f.harvest.links_harvested(), 0u);
        if (c.links_only) {
            f.harvest.save_link_table();
            const std::string said = "No product links found on the " + std::to_string(c.pages) +
                                     " best-seller pages; amlinks.txt is unchanged";
            EXPECT_EQ(f.form.log_messages().back(), said);
            ASSERT_FALSE(f.form.dialogs().empty());
            EXPECT_EQ(f.form.dialogs().back().text, said);
            EXPECT_TRUE(f.form.all_buttons_enabled());
        }
        EXPECT_EQ(read_file(f.app / "amlinks.txt"), earlier);
        EXPECT_FALSE(fs::exists(f.app / "amlinksBluetooth-Headphones.txt"));
    }
}

TEST(HarvestLinks, SavedLinksAreCountedInTheLog)
{
    HarvestFixture f;
    f.form.set_text(qf::controls::AmazonStartUrl, Start + "&page=");
    f.browser.serve(Start + "&page=0", "page");
    // Product 1 is offered twice, so the logged count of 2 is of links kept, not links found.
    f.links.page("page", {product(1), product(2), product(1)});
    f.harvest.begin_run();
    f.harvest.harvest_links(true);
    f.harvest.save_link_table();
    EXPECT_EQ(f.list(), (std::vector<std::string>{product(1), product(2)}));
    EXPECT_THAT(f.form.log_messages(), Contains("2 links saved to amlinks.txt"));
    EXPECT_EQ(f.form.dialogs().back().text, "Links saved, links Completed..");
}

} // namespace
} // namespace qf
