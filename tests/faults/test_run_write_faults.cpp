// A Build Pages run whose working files the disk refuses, one file at a time: the whole program in the real
// window against the loopback store and completion API. Each refusal is followed to what the user sees: a
// message box and a log line that name the file and the cause, every harvested link still in amlinks.txt or on
// the record of the unfinished page (once), no product in two slots, no page counted or numbered that was not
// written, and the closing report counting only what was.
//
// The refusals are the system's own where the machine lets the test make them (a file made read-only, a small
// file system filled up, mounted by the test as root); otherwise a stand-in refuses the Nth write of one file
// with the error the system gives for a full disk or a read-only file.

#include "e2e/whole_run/whole_run.h"

#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "core/files/unfinished_page.h"
#include "core/text/strings.h"

#include "support/fixture_site.h"
#include "support/temp_folder.h"

#include "mounted_folder.h"

#include <QAction>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qf::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string Subject = "Bluetooth Speakers";
constexpr int Links = 5;

std::vector<std::string> lines_of(const fs::path& file)
{
    return read_lines(file).value_or(std::vector<std::string>{});
}

std::string field(WholeRun& run, controls::TextBox box)
{
    return run.window().findChild<QLineEdit*>(object_name(box))->text().toStdString();
}

FixtureSiteOptions five_products()
{
    FixtureSiteOptions options;
    options.best_seller_pages = 1;
    options.products_per_page = Links;
    return options;
}

void fill_in_settings(WholeRun& run, const FixtureSite& site)
{
    run.type(controls::AmazonStartUrl, site.best_seller_address());
    run.type(controls::AmazonCountry, site.store_host());
    run.type(controls::GeneralSubject, Subject);
    run.type(controls::PagesToBuild, "1");
    run.type(controls::ProductCount, "3");
    run.type(controls::WebsiteDomain, "https://reviews.example.org");
    run.type(controls::WebsiteImagesFolder, "https://reviews.example.org/wp-content/uploads/");
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
    run.type(controls::PostIdStart, "250");
    run.tick(controls::ChatGptApi, true);
}

// From the `nth` write of files named `name` on, every one is refused with `error`, as a file that has been made
// read-only, or a disk that has filled up, refuses them.
class RefusedFile
{
public:
    RefusedFile(std::string name, int nth, std::errc error) : m_name(std::move(name)), m_nth(nth), m_error(error)
    {
        set_write_refusal([this](const fs::path& file) {
            if (file.filename().string() != m_name || ++m_writes < m_nth) {
                return std::error_code();
            }
            return std::make_error_code(m_error);
        });
    }
    ~RefusedFile() { set_write_refusal(nullptr); }
    RefusedFile(const RefusedFile&) = delete;
    RefusedFile& operator=(const RefusedFile&) = delete;

private:
    std::string m_name;
    int m_nth;
    std::errc m_error;
    int m_writes = 0;
};

// What a user looks at after the run: every harvested link is in amlinks.txt, or on the record of the page that
// did not finish (which the next run puts back first), each exactly once, in the store's order; and no product
// went into two slots.
void expect_every_link_kept_once(const FixtureSite& site, const fs::path& app, const fs::path& page)
{
    std::vector<std::string> kept = UnfinishedPage(app).read().links;
    for (const auto& line : lines_of(app / "amlinks.txt")) {
        kept.push_back(line);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < Links; ++i) {
        expected.push_back(site.link(static_cast<std::size_t>(i)));
    }
    EXPECT_EQ(kept, expected) << "the record's links then amlinks.txt";
    std::set<std::string> in_slots;
    for (const auto& line : lines_of(page / "details.txt")) {
        if (line.starts_with("palinky")) {
            EXPECT_TRUE(in_slots.insert(line.substr(line.find('=') + 1)).second) << "a product in two slots: " << line;
        }
    }
}

struct Refusal
{
    const char* name;
    std::string file;
    int nth;
    std::errc error;
    std::string message;     // the message box
    bool product_facts;      // with "Product facts in prompts" on
    std::size_t prompts;     // the completion requests made (paid for) before the run stopped
    bool page_built = false; // the page's import files were all written before the refusal
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class RefusedWrite : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(RefusedWrite, StopsTheRunSaysWhatAndKeepsEveryLink)
{
    const Refusal& c = GetParam();
    FixtureSite site(five_products());
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site);
    if (c.product_facts) {
        for (QAction* action : run.window().findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("Product facts in prompts")) {
                action->trigger();
            }
        }
    }
    {
        const RefusedFile refused(c.file, c.nth, c.error);
        run.press(controls::BuildPages);
    }

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    const fs::path page = run_folder / replace_all(Subject, " ", "-") / "page-1";
    const fs::path final_folder = run_folder / "final-output-folder";
    const std::string report =
        "Completed Built " + std::string(c.page_built ? "1" : "0") + " Pages in " + run_folder.filename().string();
    EXPECT_THAT(run.dialogs(), ::testing::ElementsAre("PostId Number in wordpress will start at: 251 is this correct?",
                                                      c.message, report));
    EXPECT_THAT(run.log_messages(), Contains(HasSubstr(c.message)));
    EXPECT_THAT(run.log_messages(), Not(Contains("Completed building page")));
    EXPECT_EQ(site.completion_prompts().size(), c.prompts) << "nothing more is asked once a reply cannot be kept";

    if (c.page_built) {
        // The page is written whole; only its post id is not recorded: the record keeps it, and the next start
        // records it, so that the id is not handed out again.
        EXPECT_TRUE(fs::exists(final_folder / "awebpage_to_load-1.xml"));
        ASSERT_TRUE(UnfinishedPage(app.path()).read().writing);
        EXPECT_EQ(read_current_page(app.path()), 250);
        const SettledPage settled = settle_unfinished_page(app.path());
        ASSERT_TRUE(settled.finished);
        EXPECT_EQ(settled.finished->post_id, 251);
        EXPECT_EQ(read_current_page(app.path()), 251);
        EXPECT_TRUE(settled.links.empty()) << "its links are in the built page";
        return;
    }
    expect_every_link_kept_once(site, app.path(), page);
    EXPECT_FALSE(fs::exists(final_folder / "awebpage_to_load-1.xml"));
    EXPECT_FALSE(fs::exists(page / "awebpage_to_load.xml")) << "no file carries the id the page gives back";
    EXPECT_FALSE(UnfinishedPage(app.path()).read().writing);
    EXPECT_EQ(read_current_page(app.path()), 250);
    EXPECT_EQ(field(run, controls::PostIdStart), "250") << "the page's post id is given back";
    EXPECT_EQ(field(run, controls::CurrentPage), "0");
}

constexpr auto Full = std::errc::no_space_on_device;
constexpr auto ReadOnly = std::errc::permission_denied;

// The 16 requests of a page of 3 products: 7 for the page, 3 for each product.
INSTANTIATE_TEST_SUITE_P(
    EachFileOfTheRun, RefusedWrite,
    ::testing::Values(
        // amlinks.txt is written once by the harvest, then at every link taken.
        Refusal{"LinkListAtTheFirstLink", "amlinks.txt", 2, ReadOnly,
                "Could not save amlinks.txt: the file is read-only", false, 0},
        Refusal{"LinkListAtTheSecondLink", "amlinks.txt", 3, Full, "Could not save amlinks.txt: the disk is full",
                false, 0},
        Refusal{"LinkListCopy", "amlinks-temp.txt", 2, Full, "Could not save amlinks-temp.txt: the disk is full", false,
                0},
        // The record: once as the page begins, then at every link taken.
        Refusal{"RecordAtTheSecondLink", "unfinished-page.txt", 3, Full,
                "Could not save unfinished-page.txt: the disk is full", false, 0},
        Refusal{"RecordAsThePageBegins", "unfinished-page.txt", 1, ReadOnly,
                "Could not save unfinished-page.txt: the file is read-only", false, 0},
        Refusal{"Details", "details.txt", 2, Full, "Could not save details.txt: the disk is full", false, 0},
        Refusal{"ProductFacts", "product-facts.txt", 3, Full, "Could not save product-facts.txt: the disk is full",
                true, 0},
        Refusal{"Picture", "image-1.jpg", 1, Full, "Could not save image-1.jpg: the disk is full", false, 0},
        Refusal{"ThirdReply", "a-output.txt", 3, Full, "Could not save a-output.txt: the disk is full", false, 3},
        Refusal{"PageImportFile", "awebpage_to_load.xml", 1, Full,
                "Could not save awebpage_to_load.xml: the disk is full", false, 16},
        Refusal{"NumberedImportFile", "awebpage_to_load-1.xml", 1, ReadOnly,
                "Could not save awebpage_to_load-1.xml: the file is read-only", false, 16},
        Refusal{"MasterImportFile", "amasterwebpage_to_load.xml", 1, Full,
                "Could not save amasterwebpage_to_load.xml: the disk is full", false, 16},
        // current-page.txt is written by the settings save at the start, then after the page.
        Refusal{"CurrentPage", "current-page.txt", 2, Full, "Could not save current-page.txt: the disk is full", false,
                16, true}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// The system's own refusals. A Continue build from an amlinks.txt the user made read-only: nothing is taken.
TEST(RefusedBySystem, ALinkListMadeReadOnly)
{
    FixtureSite site(five_products());
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site);
    run.tick(controls::ContinueBuild, true);
    std::vector<std::string> links;
    for (int i = 0; i < Links; ++i) {
        links.push_back(site.link(static_cast<std::size_t>(i)));
    }
    ASSERT_TRUE(write_lines(app / "amlinks.txt", links));
    fs::permissions(app / "amlinks.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    run.press(controls::BuildPages);

    EXPECT_THAT(run.dialogs(), Contains("Could not save amlinks.txt: the file is read-only"));
    EXPECT_THAT(run.dialogs().back(), HasSubstr("Completed Built 0 Pages in "));
    EXPECT_EQ(lines_of(app / "amlinks.txt"), links);
    EXPECT_TRUE(UnfinishedPage(app.path()).read().links.empty());
    const fs::path run_folder = run.newest_run_folder();
    EXPECT_FALSE(fs::exists(run_folder / "final-output-folder" / "awebpage_to_load-1.xml"));
    EXPECT_EQ(site.completion_prompts().size(), 0u);
}

// The products folder on a small file system that fills up in the middle of the page's first product, and
// one that is read-only: the run stops on the first file it cannot write.
TEST(RefusedBySystem, AProductsFolderOnAFullOrReadOnlyDisk)
{
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "read-only" : "full");
        FixtureSite site(five_products());
        TempFolder app;
        WholeRun run(site, app.path());
        MountedFolder disk(app / "products", 512 * 1024);
        if (!disk.mounted()) {
            GTEST_SKIP() << disk.why_not();
        }
        ASSERT_TRUE(run.start());
        fill_in_settings(run, site);
        run.on_look([&disk, read_only, done = false]() mutable {
            // Once the page's folder is there, the disk goes: the product's files cannot be written.
            std::error_code ec;
            if (done) {
                return;
            }
            for (const auto& entry : fs::recursive_directory_iterator(disk.path(), ec)) {
                if (entry.path().filename() == "page-1") {
                    done = read_only ? disk.make_read_only() : disk.fill();
                    return;
                }
            }
        });
        run.press(controls::BuildPages);

        const std::string cause = read_only ? ": the disk is read-only" : ": the disk is full";
        ASSERT_GE(run.dialogs().size(), 3u);
        EXPECT_THAT(run.dialogs()[1], HasSubstr("Could not save "));
        EXPECT_THAT(run.dialogs()[1], HasSubstr(cause));
        EXPECT_THAT(run.dialogs().back(), HasSubstr("Completed Built 0 Pages in "));
        const fs::path run_folder = run.newest_run_folder();
        expect_every_link_kept_once(site, app.path(), run_folder / replace_all(Subject, " ", "-") / "page-1");
        EXPECT_EQ(site.completion_prompts().size(), 0u);
        EXPECT_EQ(read_current_page(app.path()), 250);
    }
}

} // namespace
} // namespace qf::test
