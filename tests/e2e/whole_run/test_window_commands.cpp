// Commands of the window as the user meets them in the whole program: Reset Prefs answered No and Yes, and
// "Product no: ... of" that a Continue build refuses, at its start and when it is changed during the run.

#include "e2e/whole_run/whole_run.h"

#include "core/files/line_file.h"
#include "core/settings/preferences.h"

#include "support/temp_folder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string field(WholeRun& run, controls::TextBox box)
{
    return run.window().findChild<QLineEdit*>(object_name(box))->text().toStdString();
}

TEST(ResetPrefsInTheProgram, NoKeepsEveryFieldAndYesKeepsThePostIdOfTheLastPage)
{
    FixtureSite site;
    TempFolder app;
    ASSERT_TRUE(site.lay_out_app_folder(app.path()));
    // Pages up to 253 exist.
    ASSERT_TRUE(write_file_atomic(app / "current-page.txt", "2\r\n253\r\n"));
    WholeRun run(site, app.path(), 1, false);
    ASSERT_TRUE(run.start());
    const std::string post_id_at_start = field(run, controls::PostIdStart);
    run.type(controls::GeneralSubject, "Garden Hoses");
    run.type(controls::ApiKey, "sk-typed-0123456789");

    run.answer_next(false);
    run.press(controls::ResetPrefs);
    EXPECT_THAT(run.dialogs(), ElementsAre(Preferences::ResetQuestion));
    EXPECT_EQ(field(run, controls::GeneralSubject), "Garden Hoses");
    EXPECT_EQ(field(run, controls::ApiKey), "sk-typed-0123456789");
    EXPECT_EQ(field(run, controls::PostIdStart), post_id_at_start);
    EXPECT_THAT(run.log_messages(), Contains("Reset Prefs: nothing was changed"));

    run.answer_next(true);
    run.press(controls::ResetPrefs);
    EXPECT_THAT(run.dialogs(),
                ElementsAre(Preferences::ResetQuestion, Preferences::ResetQuestion, "Prefernces have been reset"));
    EXPECT_EQ(field(run, controls::GeneralSubject), "Bluetooth Headphones");
    EXPECT_EQ(field(run, controls::ApiKey), "");
    // The shipped default is 250: the next run would offer ids that pages carry already.
    EXPECT_EQ(field(run, controls::PostIdStart), "253");
    EXPECT_FALSE(fs::exists(app / "prefs.txt")) << "Reset Prefs writes nothing";
}

// A Continue build with the links of an earlier run in amlinks.txt.
struct ContinueBuild
{
    FixtureSite site{[] {
        FixtureSiteOptions options;
        options.best_seller_pages = 1;
        options.products_per_page = 6;
        return options;
    }()};
    TempFolder app;
    std::vector<std::string> links;
    std::unique_ptr<WholeRun> run;

    ContinueBuild()
    {
        EXPECT_TRUE(site.lay_out_app_folder(app.path()));
        for (std::size_t i = 0; i < 6; ++i) {
            links.push_back(site.link(i));
        }
        EXPECT_TRUE(write_lines(app / "amlinks.txt", links));
        EXPECT_TRUE(write_file_atomic(app / "current-page.txt", "1\r\n260\r\n"));
        run = std::make_unique<WholeRun>(site, app.path(), 1, false);
        EXPECT_TRUE(run->start());
        run->type(controls::AmazonStartUrl, site.best_seller_address());
        run->type(controls::AmazonCountry, site.store_host());
        run->type(controls::GeneralSubject, "Bluetooth Speakers");
        run->type(controls::PagesToBuild, "2");
        run->type(controls::ApiKey, "sk-fixture-key-0123456789");
        run->tick(controls::ChatGptApi, true);
        run->tick(controls::ContinueBuild, true);
    }
};

std::string refusal(const std::string& typed)
{
    return "Product no: of \"" + typed +
           "\" is not a whole number from 1 to 5. Type how many products each page shows, such as 5.";
}

TEST(ProductCountInAContinueBuild, AbcAndZeroAreRefusedBeforeAnyLinkIsTaken)
{
    ContinueBuild c;
    for (const std::string typed : {"abc", "0"}) {
        SCOPED_TRACE(typed);
        c.run->type(controls::ProductCount, typed);
        c.run->press(controls::BuildPages);
        EXPECT_EQ(c.run->dialogs().back(), refusal(typed));
        EXPECT_EQ(read_lines(c.app / "amlinks.txt").value_or(std::vector<std::string>{}), c.links);
        EXPECT_EQ(read_file(c.app / "current-page.txt"), "1\r\n260\r\n");
        EXPECT_EQ(QApplication::focusWidget(),
                  c.run->window().findChild<QLineEdit*>(object_name(controls::ProductCount)));
    }
    EXPECT_TRUE(fs::is_empty(c.app / "products")) << "no page, no run folder";
    EXPECT_TRUE(c.site.completion_prompts().empty());
}

// The count is the run's: changed to "abc" while the first page is written, the run goes on with the count it
// started with and says so, and the change waits for the next run (0 or "abc" would build pages without
// products).
TEST(ProductCountInAContinueBuild, ChangedDuringTheRunTheRunKeepsItsCountAndSaysSo)
{
    ContinueBuild c;
    c.run->type(controls::ProductCount, "3");
    bool changed = false;
    c.run->on_look([&] {
        const auto messages = c.run->log_messages();
        if (!changed &&
            std::find(messages.begin(), messages.end(), "Completed building Amazon Links..") != messages.end()) {
            c.run->type(controls::ProductCount, "abc");
            changed = true;
        }
    });
    c.run->press(controls::BuildPages);
    ASSERT_TRUE(changed);
    EXPECT_THAT(c.run->log_messages(), Contains("Product no: changed to \"abc\" during the run: this run goes on with "
                                                "3 products a page; the change counts from the next run"));
    EXPECT_THAT(c.run->dialogs().back(), HasSubstr("Completed Built 2 Pages"));
    EXPECT_EQ(read_lines(c.app / "amlinks.txt").value_or(std::vector<std::string>{}), std::vector<std::string>{});
    const fs::path run_folder = c.run->newest_run_folder();
    EXPECT_TRUE(fs::exists(run_folder / "final-output-folder" / "awebpage_to_load-1.xml"));
    EXPECT_TRUE(fs::exists(run_folder / "final-output-folder" / "awebpage_to_load-2.xml"));
    EXPECT_TRUE(c.run->window().findChild<QPushButton*>(object_name(controls::BuildPages))->isEnabled());
}

// Report Bug and Open run folder when the desktop takes nothing: the log and a box name the address and the
// folder, so that the user can open them by hand.
TEST(DesktopHandOff, AFailureNamesTheAddressOrTheFolder)
{
    FixtureSiteOptions options;
    options.best_seller_pages = 1;
    options.products_per_page = 1;
    FixtureSite site(options);
    TempFolder app;
    ASSERT_TRUE(site.lay_out_app_folder(app.path()));
    std::vector<std::string> handed;
    ProgramOptions program = whole_run_options(app.path(), 1);
    program.open_on_desktop = [&](const std::string& address) {
        handed.push_back(address);
        return false;
    };
    WholeRun run(program);
    ASSERT_TRUE(run.start());
    const std::string contact = site.addresses().contact_page();

    run.press(controls::ReportBug);
    EXPECT_THAT(handed, ElementsAre(contact));
    EXPECT_THAT(run.log_messages(), Contains("The desktop could not open " + contact));
    EXPECT_THAT(run.dialogs(), ElementsAre("The desktop could not open " + contact +
                                           ": no web browser took the address. Open it yourself in your web browser."));

    run.type(controls::AmazonStartUrl, site.best_seller_address());
    run.type(controls::AmazonCountry, site.store_host());
    run.type(controls::GeneralSubject, "Bluetooth Speakers");
    run.type(controls::PagesToBuild, "1");
    run.type(controls::ProductCount, "1");
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
    run.tick(controls::ChatGptApi, true);
    run.press(controls::BuildPages);
    const fs::path run_folder = run.newest_run_folder();
    auto* open_folder = run.window().findChild<QToolButton*>(QStringLiteral("openRunFolder"));
    ASSERT_NE(open_folder, nullptr);
    ASSERT_TRUE(open_folder->isVisible()) << "the pages built are listed";
    open_folder->click();
    EXPECT_EQ(handed.back(), run_folder.string());
    EXPECT_THAT(run.log_messages(), Contains("The desktop could not open " + run_folder.string()));
    EXPECT_EQ(run.dialogs().back(), "The desktop could not open " + run_folder.string() +
                                        ": no file manager took the folder. Open it yourself in your file manager.");
}

} // namespace
} // namespace qf::test
