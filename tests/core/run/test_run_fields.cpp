/*
 * Checks how the typed fields of a run are read, and that a refusal stops Build Pages before it
 * changes anything. The first tests feed single values to the host and count helpers. The table
 * test fills a fake form, calls settle_run_fields, then looks at both the returned problem and the
 * text left in the boxes. The last two drive BuildRun::run, once with a bad page count and once
 * with an unreadable template, using step objects that fail the test if begin_run or save_settings
 * is called. Both then compare the dialogs, log, buttons, browser visits and products folder.
 */
#include "core/run/run_fields.h"

#include "core/run/activity_log.h"
#include "core/run/build_run.h"
#include "core/run/session_state.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "support/assembly_page.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;

TEST(RunFields, StoreHostAndAddressHost)
{
    // typed is the text as it could stand in the country box, host what store_host_of must make of
    // it.
    struct Case
    {
        const char* typed;
        const char* host;
    };
    const Case hosts[] = {
        {"www.amazon.in", "www.amazon.in"},
        {"https://www.amazon.in", "www.amazon.in"},
        {"https://www.amazon.in/", "www.amazon.in"},
        {"www.amazon.in/", "www.amazon.in"},
        {"  http://www.amazon.co.uk/gp/bestsellers?x=1 ", "www.amazon.co.uk"},
        {"127.0.0.1:8080/", "127.0.0.1:8080"},
        {"", ""},
    };
    for (const auto& c : hosts) {
        EXPECT_EQ(store_host_of(c.typed), c.host) << c.typed;
    }
    // address_host takes full addresses: it lowers the case of the host and ends it at the first
    // slash or question mark, keeping the port.
    EXPECT_EQ(address_host("https://WWW.Amazon.in/gp/bestsellers#top"), "www.amazon.in");
    EXPECT_EQ(address_host("http://127.0.0.1:8080?page=1"), "127.0.0.1:8080");
    // Without a scheme the answer is empty, unlike store_host_of, which takes the same text as a
    // host with a path.
    EXPECT_EQ(address_host("www.amazon.in/gp"), "");
    EXPECT_TRUE(same_store_host("www.amazon.in", "amazon.in"));
    EXPECT_TRUE(same_store_host("WWW.AMAZON.IN", "www.amazon.in"));
    EXPECT_FALSE(same_store_host("www.amazon.com", "www.amazon.in"));
    // Two empty hosts are not the same store, so a pair of blank fields cannot pass for a match.
    EXPECT_FALSE(same_store_host("", ""));
}

TEST(RunFields, WholeCountsFromOne)
{
    // Blanks around the number are allowed, but anything else beside the digits refuses the whole
    // text: "3 pages" gives no value, not 3. Zero is refused because counting starts at one.
    // 9999999999 would fit in a long long and is still refused, so whole_count has an upper limit
    // of its own.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"2", 2},
        {" 12 ", 12},
        {"0", std::nullopt},
        {"abc", std::nullopt},
        {"2.5", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"3 pages", std::nullopt},
        {"9999999999", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(whole_count(text), value) << text;
    }
}

// What Build Pages does with the fields as typed: the values it goes on with, or the field it names and
// focuses before anything starts.
TEST(RunFields, BuildPagesTakesTheFieldsAsMeantOrStopsBeforeStarting)
{
    const std::string Start = "https://www.amazon.in/gp/bestsellers/electronics";
    struct Case
    {
        // name labels the row in a failure, and the next five members are what is put into the
        // form before the call.
        const char* name;
        std::string country;
        std::string start;
        std::string subject;
        std::string pages;
        bool links_only;
        // Expected: the field named (empty when the run starts), then the fields as the run reads them.
        std::string refused_field;
        // Only the start of the message is compared, so a hint that follows it may be reworded
        // without touching the table.
        std::string message_start;
        std::string country_after;
        std::string start_after;
        // The default lets rows that are not about the product count leave out their last value.
        // It must stay the last member, since the rows are filled by position.
        std::string products = "5"; // "Product no: ... of"
    };
    const Case cases[] = {
        {"as typed", "www.amazon.in", Start, "Headphones", "2", false, "", "", "www.amazon.in", Start},
        {"country with a scheme", "https://www.amazon.in", Start, "Headphones", "2", false, "", "", "www.amazon.in",
         Start},
        {"country with a path and slash", "https://www.amazon.in/gp/", Start, "Headphones", "2", false, "", "",
         "www.amazon.in", Start},
        {"start without a scheme", "www.amazon.in", "www.amazon.in/gp/bestsellers/electronics", "Headphones", "2",
         false, "", "", "www.amazon.in", Start},
        {"start on another store", "www.amazon.com", Start, "Headphones", "2", false, "Text25",
         "Amazon Start URL: is on www.amazon.in, not on the store in Amazon Country: (www.amazon.com).",
         "www.amazon.com", Start},
        {"empty country", " ", Start, "Headphones", "2", false, "Text7", "Amazon Country: is empty.", "", Start},
        {"empty start", "www.amazon.in", "", "Headphones", "2", false, "Text25", "Amazon Start URL: is empty.",
         "www.amazon.in", ""},
        {"empty subject", "www.amazon.in", Start, "  ", "2", false, "Text22", "General Subject: is empty.",
         "www.amazon.in", Start},
        {"pages not a number", "www.amazon.in", Start, "Headphones", "abc", false, "Text4",
         "No of pages to build: \"abc\" is not a whole number from 1.", "www.amazon.in", Start},
        {"no pages", "www.amazon.in", Start, "Headphones", "0", false, "Text4",
         "No of pages to build: \"0\" is not a whole number from 1.", "www.amazon.in", Start},
        {"links-only pages not a number", "www.amazon.in", Start, "Headphones", "x", true, "Text32",
         "Get Links Only: the number of best-seller pages, \"x\", is not a whole number from 1.", "www.amazon.in",
         Start},
        // The products of a page: one to the template's five places.
        {"one product a page", "www.amazon.in", Start, "Headphones", "2", false, "", "", "www.amazon.in", Start, "1"},
        {"five products with blanks", "www.amazon.in", Start, "Headphones", "2", false, "", "", "www.amazon.in", Start,
         " 5 "},
        {"no products", "www.amazon.in", Start, "Headphones", "2", false, "Text20",
         "Product no: of \"0\" is not a whole number from 1 to 5.", "www.amazon.in", Start, "0"},
        {"products not a number", "www.amazon.in", Start, "Headphones", "2", false, "Text20",
         "Product no: of \"abc\" is not a whole number from 1 to 5.", "www.amazon.in", Start, "abc"},
        {"more products than places", "www.amazon.in", Start, "Headphones", "2", false, "Text20",
         "Product no: of \"8\" is not a whole number from 1 to 5.", "www.amazon.in", Start, "8"},
        {"a product count and a fraction", "www.amazon.in", Start, "Headphones", "2", false, "Text20",
         "Product no: of \"2.5\" is not a whole number from 1 to 5.", "www.amazon.in", Start, "2.5"},
        {"links only reads no products", "www.amazon.in", Start, "Headphones", "3", true, "", "", "www.amazon.in",
         Start, "abc"},
    };
    for (const auto& c : cases) {
        // Puts the row's name on each failure below, as the checks are the same lines for every
        // row.
        SCOPED_TRACE(c.name);
        test::TempFolder app;
        test::FakeClock clock;
        test::FakeForm form{clock};
        ActivityLog log{form};
        form.set_text(controls::AmazonCountry, c.country);
        form.set_text(controls::AmazonStartUrl, c.start);
        form.set_text(controls::GeneralSubject, c.subject);
        form.set_checked(controls::GetLinksOnly, c.links_only);
        // The page count has two boxes, one for each kind of run. The row's text goes into the box
        // that the chosen kind reads, so a bad value there is refused as Text32 for links only and
        // as Text4 otherwise.
        form.set_text(c.links_only ? controls::LinkPageLimit : controls::PagesToBuild, c.pages);
        form.set_text(controls::ProductCount, c.products);

        // The call reports a problem and also writes the tidied values back into the form, so the
        // boxes are read after it.
        const auto problem = settle_run_fields(form);

        // Checked before the split below, because a refused row has its boxes tidied too: a
        // country of " " is refused as empty and the box then holds "".
        EXPECT_EQ(form.text(controls::AmazonCountry), c.country_after);
        EXPECT_EQ(form.text(controls::AmazonStartUrl), c.start_after);
        if (c.refused_field.empty()) {
            EXPECT_FALSE(problem.has_value()) << problem->message;
            continue;
        }
        // An ASSERT, since the lines below dereference the optional. It ends the whole test, so
        // rows after a failing one are not run.
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->field.name, c.refused_field);
        EXPECT_THAT(problem->message, ::testing::StartsWith(c.message_start));
    }
}

// The steps of a run that must not begin: starting one is a failure, and none gives anything.
struct NoRunSteps : LinkHarvest, ProductReader, PageTexts, SettingsSave
{
    // begin_run and save_settings are the two calls that report a failure. The others answer with
    // plain values so that the class can be created, and a call to one of them does not fail a
    // test by itself.
    void begin_run() override { ADD_FAILURE(); }
    bool check_store_login() override { return false; }
    void harvest_links(bool) override {}
    std::size_t links_harvested() const override { return 0; }
    bool hold_link_for_user(StoreAsk, const std::string&) override { return false; }
    int robot_checks() const override { return 0; }
    // The 0 becomes an optional that holds zero, which differs from the nullopt that
    // take_next_link gives for "no link".
    std::optional<std::size_t> put_back_first(const std::vector<std::string>&) override { return 0; }
    void link_rejected(const std::string&) override {}
    bool put_back_later(const std::string&, std::size_t) override { return true; }
    bool wait_before_product() override { return true; }
    bool advance_link_page() override { return true; }
    void save_link_table() override {}
    std::optional<std::string> take_next_link() override { return std::nullopt; }
    bool read_product(int, const std::string&, const fs::path&) override { return false; }
    PageTextsOutcome generate_page_texts(const fs::path&, const std::string&) override
    {
        return PageTextsOutcome::Complete;
    }
    void save_settings() override { ADD_FAILURE(); }
};

// A refused field ends Build Pages before it locks a button, makes a folder or loads a page.
TEST(RunFields, RefusedFieldEndsTheRunBeforeAnythingStarts)
{
    test::TempFolder app;
    // Made empty beforehand, so that the is_empty check at the end shows that the run added
    // nothing to it.
    fs::create_directory(app / "products");
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    // The browser is given a pointer to the form's flags, so the form is declared first and
    // outlives it.
    test::FakeBrowser browser{&form.flags()};
    SessionState session{app.path()};
    form.set_text(controls::PagesToBuild, "abc");
    // Adds the page assembly to the other steps, so that one object can fill all five step places
    // of BuildRunParts.
    struct NoSteps final : NoRunSteps, PageAssembly
    {
        void fill_page_template(const fs::path&) override {}
        void place_pictures(const fs::path&, const fs::path&) override {}
        FinishedPage finish_page(int, const fs::path&, const fs::path&) override { return {}; }
    } steps;
    BuildRun run(BuildRunParts{form, log, browser, clock, session, steps, steps, steps, steps, steps, "x",
                               [](std::string_view) { return true; }});

    EXPECT_EQ(run.run(), RunEnd::FieldRefused);
    ASSERT_EQ(form.dialogs().size(), 1u);
    // The full text is compared here, including the hint that the table test leaves open.
    EXPECT_EQ(form.dialogs()[0].text, "No of pages to build: \"abc\" is not a whole number from 1. Type how many "
                                      "pages to build, such as 2.");
    // The log holds the dialog's text word for word and nothing else, so no earlier step has
    // written a message.
    EXPECT_EQ(form.log_messages(), std::vector<std::string>{form.dialogs()[0].text});
    EXPECT_EQ(form.focused(), "Text4");
    EXPECT_TRUE(form.all_buttons_enabled());
    EXPECT_TRUE(browser.visited().empty());
    EXPECT_TRUE(fs::is_empty(app / "products"));
}

// A template that cannot be read as the text it is ends Build Pages before it takes a link: the user is told
// which line to mend, and amlinks.txt and the products folder are as they were.
TEST(RunFields, ATemplateThatCannotBeReadEndsTheRunBeforeALinkIsTaken)
{
    test::AssemblyPage page;
    // Counts everything below products at any depth, files as well as folders. The default-made
    // iterator is the end of the walk.
    const auto folders = [&page] {
        return std::distance(fs::recursive_directory_iterator(page.app / "products"),
                             fs::recursive_directory_iterator());
    };
    // Taken before the run and compared as a number afterwards, because AssemblyPage may already
    // have put something there.
    const auto folders_before = folders();
    write_lines(page.app / "amlinks.txt", {"https://www.amazon.in/dp/B0EXAMPLE1"});
    page.write_template("<rss>\n<p>Gr\xF6\xDF"
                        "e</p>\n</rss>\n");
    test::FakeForm& form = page.form;
    // All four fields are valid, so the run gets past the field check and the template is what
    // stops it.
    form.set_text(controls::AmazonCountry, "www.amazon.in");
    form.set_text(controls::AmazonStartUrl, "https://www.amazon.in/gp/bestsellers/electronics");
    form.set_text(controls::GeneralSubject, "Headphones");
    form.set_text(controls::PagesToBuild, "2");
    test::FakeBrowser browser{&form.flags()};
    NoRunSteps steps;
    BuildRun run(BuildRunParts{form, page.log, browser, page.clock, page.session, steps, steps, steps, page.assembler,
                               steps, "x", [](std::string_view) { return true; }});

    EXPECT_EQ(run.run(), RunEnd::TemplateRefused);
    ASSERT_EQ(form.dialogs().size(), 1u);
    EXPECT_THAT(form.dialogs()[0].text,
                ::testing::StartsWith("template-1.xml is not UTF-8 and names no encoding: line 2 holds bytes"));
    EXPECT_THAT(form.log_messages(), ::testing::Contains(form.dialogs()[0].text));
    EXPECT_TRUE(form.all_buttons_enabled());
    EXPECT_TRUE(browser.visited().empty());
    // read_lines gives an optional, and a missing file would compare unequal here, so this also
    // proves that the file still exists.
    EXPECT_EQ(read_lines(page.app / "amlinks.txt"), std::vector<std::string>{"https://www.amazon.in/dp/B0EXAMPLE1"});
    EXPECT_EQ(folders(), folders_before) << "no run folder was made";
}

} // namespace
} // namespace qf
