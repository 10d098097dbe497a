// The harvest in the real window and the real browser against a store on loopback.

#include "adapters/curl/curl_http.h"
#include "adapters/gumbo/gumbo_links.h"
#include "adapters/qt/system_clock.h"
#include "adapters/webengine/web_browser.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/harvest/picture_download.h"
#include "core/harvest/product_reader.h"
#include "core/harvest/store_harvest.h"
#include "core/run/activity_log.h"
#include "core/run/build_run.h"
#include "core/run/run_controls.h"
#include "core/run/session_state.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"

#include "support/fixture_store.h"
#include "support/temp_folder.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;
using Product = test::FixtureStore::Product;

// The tests pick products by their position here, so keep the order. Positions 0, 2, 5 and 6 are
// ordinary products; 1 is gone, 3 may not be linked to and 4 lacks the bar that gives the link.
// Each picture is a short text of its own, which shows whose picture ended up in which file.
std::vector<Product> catalogue()
{
    return {
        {"Wireless-Bluetooth-Headphones-Over-Ear-Black", "B0EXAMPLE1", "Brand X Headphones, Black", "JPEG-1"},
        {"Page-That-Is-Gone-From-The-Store-Catalogue", "B0EXAMPLE2", "Gone", "JPEG-2", Product::Kind::NotFound},
        {"Rugged-Bluetooth-Speaker-With-Deep-Bass-And-Battery", "B0EXAMPLE3", "Rugged Speaker", "JPEG-3"},
        {"Product-The-Store-Does-Not-Allow-Linking-To-At-All", "B0EXAMPLE4", "Excluded", "JPEG-4",
         Product::Kind::Excluded},
        {"Speaker-Without-The-Affiliate-Bar-Shown-On-Its-Page", "B0EXAMPLE5", "No Bar", "JPEG-5",
         Product::Kind::NoSiteStripe},
        {"Mini-Shower-Speaker-With-Suction-Cup-Red-Waterproof", "B0EXAMPLE6", "Mini Speaker", "JPEG-6"},
        {"Smart-Speaker-With-Room-Filling-Sound-Charcoal-Grey", "B0EXAMPLE7", "Smart Speaker", "JPEG-7"},
    };
}

// The page's texts, assembly and the settings save are left out here: these tests are about the
// harvest. The stand-in counts the pages that would have been assembled.
struct NoPageWork final : PageTexts, PageAssembly, SettingsSave
{
    // Goes up once for each finished page; the full run expects 1 for its one page.
    int pages = 0;
    PageTextsOutcome generate_page_texts(const fs::path&, const std::string&) override
    {
        // Reports complete texts, so that the run goes on to the next step.
        return PageTextsOutcome::Complete;
    }
    void fill_page_template(const fs::path&) override {}
    void place_pictures(const fs::path&, const fs::path&) override {}
    FinishedPage finish_page(int, const fs::path&, const fs::path&) override
    {
        ++pages;
        return {};
    }
    void save_settings() override {}
};

// The program's parts as the program's root wires them, with a 1 ms tick and a browser that gives
// up waiting for a page after a second, so that slow pages are watched while they load.
struct Program
{
    // The order matters: session takes the folder, form the window, and log the form. The parts
    // held by pointer are made in the constructor, and since they are declared after the browser
    // they are destroyed before it.
    test::TempFolder app;
    test::FixtureStore store{catalogue()};
    MainWindow window{QStringLiteral("test")};
    QtForm form{window, 1};
    ActivityLog log{form};
    SessionState session{app.path()};
    SystemClock clock;
    // Inside this struct the name hides the namespace of the same name, so the control names are
    // written as qf::controls here.
    RunControls controls{form, log};
    std::unique_ptr<WebBrowser> browser;
    CurlHttp http;
    GumboLinks parser;
    std::unique_ptr<StoreHarvest> harvest;
    std::unique_ptr<PictureDownload> pictures;
    std::unique_ptr<StoreProductReader> products;
    NoPageWork page_work;
    std::vector<std::string> dialogs;

    Program()
    {
        // The window is shown first, and the browser is then built inside its host.
        window.show();
        WebBrowserOptions options;
        options.host = window.browser_host();
        options.navigate_timeout_ms = 1000;
        // A quit request ends a wait in the browser early.
        options.abort_wait = [this] { return form.quit_requested(); };
        browser = std::make_unique<WebBrowser>(
            options, form.flags(), [this](const std::string& line) { log.lp1(line); },
            [this](const std::string& text) { dialogs.push_back(text); });
        harvest = std::make_unique<StoreHarvest>(form, log, *browser, parser, app.path());
        pictures = std::make_unique<PictureDownload>(http, store.url(""));
        products = std::make_unique<StoreProductReader>(form, log, *browser, *pictures, app.path());
        // Each dialog is noted and answered with yes, so the run never stops at one; the browser's
        // dialogs join the same list.
        form.set_dialog_answerer([this](const std::string& text, bool) {
            dialogs.push_back(text);
            return true;
        });
        // Without the Continue handler the user's click in the full run would not reach the run
        // that waits for it.
        form.set_command_handler(qf::controls::StopBuild, [this] { controls.stop_build(); });
        form.set_command_handler(qf::controls::Continue, [this] { controls.continue_build(); });
        // The country field takes the loopback store's host and the start address its bestseller
        // page, which keeps the harvest on the test's own server.
        form.set_text(qf::controls::AmazonCountry, store.host());
        form.set_text(qf::controls::AmazonStartUrl, store.url("/bestseller"));
        form.set_checked(qf::controls::ChatGptApi, true);
        // Run folders are created below this one, and it is there before the first run.
        fs::create_directory(app / "products");
    }

    // The log's messages without the first word of each item. An item with no space is kept whole,
    // as npos + 1 is 0.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> lines;
        for (const auto& item : form_items()) {
            lines.push_back(item.substr(item.find(' ') + 1));
        }
        return lines;
    }

    // The items as the list in the window shows them, oldest position first.
    std::vector<std::string> form_items() const
    {
        std::vector<std::string> items;
        auto* list = window.findChild<QListWidget*>(object_name(qf::controls::ActivityLog));
        for (int i = 0; i < list->count(); ++i) {
            items.push_back(list->item(i)->text().toStdString());
        }
        return items;
    }
};

TEST(ReadProductInTheBrowser, AcceptedAndRejectedProducts)
{
    Program p;
    const fs::path page = p.app / "page-1";
    fs::create_directories(page);
    const auto& catalogue = p.store.products();

    struct Case
    {
        std::size_t product;
        bool accepted;
        const char* logged; // a line the reader must have logged, or nullptr
    };
    const Case cases[] = {
        {0, true, "atitle=Wireless-Bluetooth-Headphones-Over-Ear-Black"},
        {1, false, "Bad link 1"},
        {3, false, "Bad link 2"},
        {4, false, "No link received, Click, try again.."},
        {2, true, "Amazon link is: https://amzn.to/B0EXAMPLE3"},
    };
    int slot = 0;
    for (const auto& c : cases) {
        const Product& product = catalogue[c.product];
        p.form.run_command([&] {
            EXPECT_EQ(p.products->read_product(slot, p.store.link(product), page), c.accepted) << product.name;
        });
        EXPECT_THAT(p.messages(), Contains(c.logged)) << product.name;
        if (c.accepted) {
            EXPECT_EQ(read_file(page / ("image-" + std::to_string(slot) + ".jpg")), product.picture);
            ++slot;
        }
    }
    // The title element stands in the head, which the reader does not get: the visible title.
    EXPECT_EQ(read_lines(page / "details.txt"),
              (std::vector<std::string>{"patitle0=Wireless-Bluetooth-Headphones-Over-Ear-Black",
                                        "pdtitle0=Brand X Headphones", "palinky0=https://amzn.to/B0EXAMPLE1",
                                        "patitle1=Rugged-Bluetooth-Speaker-With-Deep-Bass-And-Battery",
                                        "pdtitle1=Rugged Speaker", "palinky1=https://amzn.to/B0EXAMPLE3"}));
    EXPECT_FALSE(fs::exists(page / "image-2.jpg"));
    EXPECT_TRUE(fs::exists(p.app / "ancheck.html"));
    EXPECT_TRUE(fs::exists(p.app / "amazon-a.html"));
    EXPECT_TRUE(fs::exists(p.app / "amazon-link.html"));
}

TEST(ReadProductInTheBrowser, LinkWithoutThePathSlashesHasNoPathName)
{
    Program p;
    const Product product = p.store.products()[0];
    // Serves the first product's page again under a path of one part, which has no product name in
    // front of the id.
    p.store.server().page("/B0NOSLASH", p.store.product_page(product, 0));
    const fs::path page = p.app / "page-1";
    fs::create_directories(page);
    // The product is still accepted. Only its patitle line is missing, as that title is taken from
    // the link and not from the page.
    p.form.run_command([&] { EXPECT_TRUE(p.products->read_product(0, p.store.url("/B0NOSLASH"), page)); });
    EXPECT_EQ(read_lines(page / "details.txt"),
              (std::vector<std::string>{"pdtitle0=Brand X Headphones", "palinky0=https://amzn.to/B0EXAMPLE1"}));
}

TEST(BuildPagesInTheRealWindow, HarvestsTakesLinksAndReadsEverySlot)
{
    Program p;
    p.form.set_text(qf::controls::ProductCount, "3");
    p.form.set_text(qf::controls::PagesToBuild, "1");
    bool continue_was_green = false;
    // The user: scrolls and presses Continue when it is offered.
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* button = p.window.findChild<QPushButton*>(object_name(qf::controls::Continue));
        if (button->isEnabled()) {
            continue_was_green = button->palette().color(QPalette::Button) == QColor(0, 255, 0) ||
                                 button->styleSheet().contains(QStringLiteral("0, 255, 0")) ||
                                 button->styleSheet().contains(QStringLiteral("#00ff00"));
            button->click();
        }
    });
    user.start();
    RunEnd end{};
    p.form.set_command_handler(qf::controls::BuildPages, [&] {
        BuildRun run(BuildRunParts{p.form, p.log, *p.browser, p.clock, p.session, *p.harvest, *p.products, p.page_work,
                                   p.page_work, p.page_work, p.store.url("/chat"),
                                   [](std::string_view markup) { return find_chat_markers(markup).start_page; }});
        end = run.run();
    });
    p.window.findChild<QPushButton*>(object_name(qf::controls::BuildPages))->click();
    user.stop();

    EXPECT_EQ(end, RunEnd::AllPagesBuilt);
    EXPECT_TRUE(continue_was_green);
    const auto& all = p.store.products();
    // Accepted in page order; the gone, excluded and bar-less products were taken and dropped.
    EXPECT_EQ(read_lines(p.app / "amlinks.txt"), (std::vector<std::string>{p.store.link(all[6])}));
    EXPECT_EQ(read_lines(p.app / "amlinksBluetooth-Headphones.txt")->size(), all.size());
    ASSERT_EQ(p.dialogs.size(), 2u);
    EXPECT_EQ(p.dialogs[0], "PostId Number in wordpress will start at: 251 is this correct?");
    EXPECT_EQ(p.dialogs[1].rfind("Completed Built 1 Pages in ", 0), 0u) << p.dialogs[1];

    fs::path page;
    for (const auto& run : fs::directory_iterator(p.app / "products")) {
        page = run.path() / "Bluetooth-Headphones" / "page-1";
    }
    const auto details = read_lines(page / "details.txt");
    ASSERT_TRUE(details);
    EXPECT_EQ(details->size(), 9u);
    EXPECT_EQ(details->at(2), "palinky0=https://amzn.to/B0EXAMPLE1");
    EXPECT_EQ(details->at(5), "palinky1=https://amzn.to/B0EXAMPLE3");
    EXPECT_EQ(details->at(8), "palinky2=https://amzn.to/B0EXAMPLE6");
    EXPECT_EQ(read_file(page / "image-0.jpg"), "JPEG-1");
    EXPECT_EQ(read_file(page / "image-1.jpg"), "JPEG-3");
    EXPECT_EQ(read_file(page / "image-2.jpg"), "JPEG-6");
    const auto messages = p.messages();
    EXPECT_THAT(messages, Contains("Log in detected"));
    EXPECT_THAT(messages, Contains("Then press Continue"));
    EXPECT_THAT(messages, Contains("Completed building Amazon Links.."));
    EXPECT_THAT(messages, Contains("Completed"));
    EXPECT_EQ(p.page_work.pages, 1);
    EXPECT_TRUE(p.form.is_enabled(qf::controls::BuildPages));
}

TEST(BuildPagesInTheRealWindow, SignedOutStoreEndsTheRun)
{
    Program p;
    p.form.set_text(qf::controls::AmazonStartUrl, p.store.url("/signed-out"));
    RunEnd end{};
    p.form.run_command([&] {
        BuildRun run(BuildRunParts{p.form, p.log, *p.browser, p.clock, p.session, *p.harvest, *p.products, p.page_work,
                                   p.page_work, p.page_work, p.store.url("/chat"),
                                   [](std::string_view markup) { return find_chat_markers(markup).start_page; }});
        end = run.run();
    });
    EXPECT_EQ(end, RunEnd::StoreNotLoggedIn);
    EXPECT_EQ(p.dialogs.back(), "You're not logged in, please log in now");
    EXPECT_THAT(p.messages(), Not(Contains("Log in detected")));
    EXPECT_FALSE(fs::exists(p.app / "amlinks.txt"));
}

} // namespace
} // namespace qf
