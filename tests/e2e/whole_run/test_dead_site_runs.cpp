// Publishing to a WordPress site that is down, in the real window: after each page of a run (the closing
// message counts what failed), then from Publish pending pages, which Stop Build ends at once.

#include "e2e/whole_run/whole_run.h"

#include "core/publish/page_publisher.h"
#include "gui/wordpress_dialog.h"

#include "support/loopback_server.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Looks the command up by its exact text and triggers the first match. trigger() runs the
// connected code before it returns, so a caller can read the outcome right after this call. A
// caption that matches nothing is recorded as a failure, but the test goes on.
void choose(WholeRun& run, const QString& caption)
{
    for (QAction* action : run.window().findChildren<QAction*>()) {
        if (action->text() == caption) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no menu command " << caption.toStdString();
}

QPushButton* button(WholeRun& run, controls::CommandButton which)
{
    return run.window().findChild<QPushButton*>(object_name(which));
}

// The user types the settings, sets up publishing after each page to a site that is down, and builds two pages.
void build_two_pages_publishing_to_a_dead_site(WholeRun& run, const FixtureSite& site)
{
    run.type(controls::AmazonStartUrl, site.best_seller_address());
    run.type(controls::AmazonCountry, site.store_host());
    run.type(controls::GeneralSubject, "Bluetooth Speakers");
    run.type(controls::PagesToBuild, "2");
    run.type(controls::ProductCount, "3");
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
    run.tick(controls::ChatGptApi, true);
    const std::string dead_site = "http://127.0.0.1:" + std::to_string(closed_port());
    // Armed before the menu command is chosen, because choose() does not come back while the
    // dialog is open: the timer fires inside that wait, fills the fields in and accepts, which
    // lets choose() return. The captured locals are still alive then. The ASSERT leaves only this
    // lambda, not the test.
    QTimer::singleShot(50, [&] {
        auto* dialog = run.window().findChild<WordPressDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("WordPressSite")->setText(QString::fromStdString(dead_site));
        dialog->findChild<QLineEdit*>("WordPressUser")->setText(QStringLiteral("anna"));
        dialog->findChild<QLineEdit*>("WordPressPassword")->setText(QStringLiteral("abcd efgh ijkl mnop qrst uvwx"));
        dialog->findChild<QCheckBox*>("PublishAfterEachPage")->setChecked(true);
        dialog->accept();
    });
    choose(run, "WordPress...");
    run.press(controls::BuildPages);
}

TEST(DeadSite, TheClosingMessageCountsThePagesThatFailedToPublish)
{
    FixtureSiteOptions options;
    // One list of six products matches what the run asks for: 2 pages of 3 products each.
    options.best_seller_pages = 1;
    options.products_per_page = 6;
    FixtureSite site(options);
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    build_two_pages_publishing_to_a_dead_site(run, site);

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    const std::string built = "Completed Built 2 Pages in " + run_folder.filename().string();
    // Matched by its beginning only, as the text goes on with the publishing counts and a reason
    // that is checked piece by piece below.
    const auto closing = std::find_if(run.dialogs().begin(), run.dialogs().end(),
                                      [&](const std::string& box) { return box.starts_with(built); });
    ASSERT_NE(closing, run.dialogs().end());
    EXPECT_THAT(*closing, HasSubstr("\n\nPublished to WordPress: 0 of 2 pages\nPublishing failed for 2 pages, the "
                                    "first: "));
    EXPECT_THAT(*closing, HasSubstr("the site could not be reached: "));
    ASSERT_EQ(pending_pages(run_folder).size(), 2u);
}

// Publish pending pages against the dead site, with the program's own tick: the user presses Stop Build while
// it waits to try the first page again.
TEST(DeadSite, StopBuildEndsPublishPendingPagesWithinASecond)
{
    FixtureSiteOptions options;
    options.best_seller_pages = 1;
    options.products_per_page = 6;
    FixtureSite site(options);
    TempFolder app;
    // Declared outside the block so that the path outlives the first window.
    fs::path run_folder;
    {
        // The first window is gone at the end of this block, before the second opens on the same
        // program folder. The second run types no settings and builds nothing: it works from what
        // this one left there.
        WholeRun first(site, app.path());
        ASSERT_TRUE(first.start());
        build_two_pages_publishing_to_a_dead_site(first, site);
        run_folder = first.newest_run_folder();
    }
    ASSERT_EQ(pending_pages(run_folder).size(), 2u);
    WholeRun run(site, app.path(), 10, false);
    ASSERT_TRUE(run.start());
    using Clock = std::chrono::steady_clock;
    // The clock's zero value doubles as "not pressed yet", both in the timer below and in the
    // check after it.
    Clock::time_point stop_pressed;
    bool stop_was_enabled = false;
    bool quit_was_enabled = false;
    QString progress_seen;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* bar = run.window().findChild<QProgressBar*>(QStringLiteral("runProgress"));
        // Waits until the progress bar shows, then acts a single time: once stop_pressed is set,
        // later ticks return here.
        if (stop_pressed != Clock::time_point{} || !bar->isVisible()) {
            return;
        }
        // The window's state is read before the click, since stopping changes it.
        progress_seen = bar->format();
        stop_was_enabled = button(run, controls::StopBuild)->isEnabled();
        quit_was_enabled = button(run, controls::Quit)->isEnabled();
        EXPECT_FALSE(button(run, controls::BuildPages)->isEnabled());
        // Taken before the click, so that whatever the click itself does counts towards the
        // measured second.
        stop_pressed = Clock::now();
        button(run, controls::StopBuild)->click();
    });
    user.start();
    const std::size_t boxes_before = run.dialogs().size();
    // Returns when the publishing has ended; the user timer ticks during this call.
    choose(run, "Publish pending pages");
    const Clock::time_point ended = Clock::now();
    user.stop();

    // Checked first: without a press, the time below would be counted from the clock's zero and
    // mean nothing.
    ASSERT_NE(stop_pressed, Clock::time_point{}) << "the publishing went by without a wait";
    EXPECT_TRUE(stop_was_enabled);
    EXPECT_TRUE(quit_was_enabled);
    EXPECT_LT(ended - stop_pressed, 1s);
    EXPECT_EQ(progress_seen, QStringLiteral("Publishing page 1 of 2"));
    ASSERT_EQ(run.dialogs().size(), boxes_before + 1);
    // The page being tried when the stop came counts as waiting too: 0 published and 2 waiting
    // make up the 2 pending.
    EXPECT_EQ(run.dialogs().back(),
              "Published 0 of 2 pending pages. Stopped by Stop Build: 2 pages wait to be published.");
    EXPECT_EQ(pending_pages(run_folder).size(), 2u);
    EXPECT_TRUE(button(run, controls::BuildPages)->isEnabled());
    EXPECT_FALSE(run.window().findChild<QProgressBar*>(QStringLiteral("runProgress"))->isVisible());
}

} // namespace
} // namespace qf::test
