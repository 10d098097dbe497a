/*
 * Exercises the on-disk record of a page still being made, and how the next run settles it. The
 * tests note the post id before the page, the links as they are taken, then the import files about
 * to be written with the master file's size at that time. Settling reads this back from the app
 * folder. A page that never reached the master gives back its links and id and loses its files;
 * one that did counts as finished, and current-page.txt is brought up to it.
 */
#include "core/files/unfinished_page.h"

#include "core/files/current_page.h"
#include "core/files/line_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;

using Links = std::vector<std::string>;

const std::string L1 = "https://store.example/First-Product-With-A-Long-Descriptive-Path/dp/B0EXAMPLE1";
const std::string L2 = "https://store.example/Second-Product-With-A-Long-Descriptive-Path/dp/B0EXAMPLE2";
// The escaped bytes are a UTF-8 "é", so a link outside ASCII has to come back from the file byte
// for byte.
const std::string L3 = "https://store.example/Third-Product-With-A-Long-Descriptive-Path-\xC3\xA9/dp/B0EXAMPLE3";

TEST(UnfinishedPage, KeepsTheTakenLinksInOrderAndDropsOneAtATime)
{
    test::TempFolder app;
    const UnfinishedPage record(app.path());
    EXPECT_TRUE(record.read().empty());
    // 253 is the id in use before the page; the page itself gets 254, as in the writing noted
    // further down.
    ASSERT_TRUE(record.begin_page(253));
    ASSERT_TRUE(record.add_link(L1));
    ASSERT_TRUE(record.add_link(L2));
    ASSERT_TRUE(record.add_link(L3));
    // A repeated link is recorded again, not merged. From L1, L2, L3, L2 one drop_link(L2) takes
    // out the earlier entry only and leaves L1, L3, L2.
    ASSERT_TRUE(record.add_link(L2));
    EXPECT_EQ(record.read().links, (Links{L1, L2, L3, L2}));
    EXPECT_EQ(record.read().post_id_before, 253);
    ASSERT_TRUE(record.drop_link(L2));
    EXPECT_EQ(record.read().links, (Links{L1, L3, L2})) << "the first record of the link goes";
    // Dropping a link that is not on record succeeds and leaves the list as it was.
    ASSERT_TRUE(record.drop_link("https://store.example/never-taken"));
    EXPECT_EQ(record.read().links, (Links{L1, L3, L2}));

    // The values are given by position: page, post id, page file, numbered file, master file,
    // master size. None of these files exists here; the record merely stores the paths and the
    // number.
    const PageWriting writing{4,
                              254,
                              app / "run" / "page-4" / "awebpage_to_load.xml",
                              app / "run" / "final" / "awebpage_to_load-4.xml",
                              app / "run" / "final" / "master.xml",
                              1234};
    ASSERT_TRUE(record.mark_writing(writing));
    // Noting the writing must leave the links already on record untouched, so both are read back
    // together.
    const auto read = record.read();
    EXPECT_EQ(read.links, (Links{L1, L3, L2}));
    // This has to be an ASSERT, since the lines after it reach through writing and could not go on
    // without it.
    ASSERT_TRUE(read.writing);
    EXPECT_EQ(read.writing->page, 4);
    EXPECT_EQ(read.writing->post_id, 254);
    EXPECT_EQ(read.writing->page_file, writing.page_file);
    EXPECT_EQ(read.writing->numbered_file, writing.numbered_file);
    EXPECT_EQ(read.writing->master_file, writing.master_file);
    EXPECT_EQ(read.writing->master_size, 1234);

    for (const auto& link : {L1, L3, L2}) {
        ASSERT_TRUE(record.drop_link(link));
    }
    EXPECT_TRUE(record.read().links.empty());
    EXPECT_TRUE(record.read().writing) << "the page's writing stays on record without links";
    ASSERT_TRUE(record.clear());
    EXPECT_FALSE(fs::exists(record.file()));
    EXPECT_TRUE(record.read().empty());
}

// The record a cut-off run leaves, by where the cut fell, and what the next run makes of it.
TEST(SettleUnfinishedPage, ByWhereTheRunWasCutOff)
{
    // The order of the values matters: the setup below compares with >=, so a later cut also gets
    // the files written for the earlier ones. A new value belongs at its place in time.
    enum class Cut {
        WhileTakingLinks,     // no import file begun
        BeforeAnyImportFile,  // the writing noted, no file written
        AfterTheNumberedCopy, // the page's own file and its numbered copy written, not the master
        AfterTheMaster,       // every import file written, current-page.txt not yet
        AfterTheFirstMaster,  // the run's first page: the master did not exist before
        AfterCurrentPage,     // current-page.txt written already, only the record left
    };
    struct Case
    {
        const char* name;
        Cut cut;
        Links links_back;
        bool finished;
        long long current_page_id; // after settling
        // Also false for the cuts at which neither file was ever written; the check is then simply
        // that none appears.
        bool page_files_stay;
    };
    const Case cases[] = {
        {"while taking links", Cut::WhileTakingLinks, {L1, L2}, false, 253, false},
        {"before any import file", Cut::BeforeAnyImportFile, {L1, L2}, false, 253, false},
        {"after the numbered copy", Cut::AfterTheNumberedCopy, {L1, L2}, false, 253, false},
        {"after the master", Cut::AfterTheMaster, {}, true, 254, true},
        {"after the run's first master", Cut::AfterTheFirstMaster, {}, true, 254, true},
        {"after current-page.txt", Cut::AfterCurrentPage, {}, true, 254, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder app;
        const fs::path final_folder = app / "products" / "run" / "final-output-folder";
        const fs::path page_folder = app / "products" / "run" / "Subject" / "page-2";
        fs::create_directories(final_folder);
        fs::create_directories(page_folder);
        // The state before the page under test: page 1 is done and 253 is the last id. Page 2 with
        // id 254 is the one cut off.
        ASSERT_TRUE(write_current_page(app.path(), 1, 253));
        const fs::path master = final_folder / "amasterwebpage_to_load.xml";
        if (c.cut != Cut::AfterTheFirstMaster) {
            ASSERT_TRUE(write_file_atomic(master, "<rss><channel><item>1</item></channel></rss>\r\n"));
        }
        const UnfinishedPage record(app.path());
        ASSERT_TRUE(record.begin_page(253));
        ASSERT_TRUE(record.add_link(L1));
        ASSERT_TRUE(record.add_link(L2));
        ASSERT_TRUE(record.add_link(L1)) << "a link taken twice goes back once";
        // The master's length is taken here, before the setup below rewrites that file, so the
        // record holds the length from before the page.
        const PageWriting writing{2,
                                  254,
                                  page_folder / "awebpage_to_load.xml",
                                  final_folder / "awebpage_to_load-2.xml",
                                  master,
                                  file_length(master)};
        if (c.cut != Cut::WhileTakingLinks) {
            ASSERT_TRUE(record.mark_writing(writing));
        }
        if (c.cut >= Cut::AfterTheNumberedCopy) {
            ASSERT_TRUE(write_file_atomic(writing.page_file, "<item>2</item>\r\n"));
            ASSERT_TRUE(write_file_atomic(writing.numbered_file, "<item>2</item>\r\n"));
        }
        // The cuts after the numbered copy and after the master differ in this write alone, so the
        // master decides whether the page is given back or counts as finished.
        if (c.cut >= Cut::AfterTheMaster) {
            ASSERT_TRUE(
                write_file_atomic(master, "<rss><channel><item>1</item>\r\n<item>2</item></channel></rss>\r\n"));
        }
        // current-page.txt already says page 2 and id 254 here, and settling must leave it so
        // instead of counting the page twice.
        if (c.cut == Cut::AfterCurrentPage) {
            ASSERT_TRUE(write_current_page(app.path(), 2, 254));
        }

        const SettledPage settled = settle_unfinished_page(app.path());
        EXPECT_EQ(settled.links, c.links_back);
        EXPECT_EQ(settled.post_id_before.has_value(), !c.finished) << "only a page cut off gives its id back";
        EXPECT_EQ(settled.finished.has_value(), c.finished);
        if (settled.finished) {
            EXPECT_EQ(settled.finished->post_id, 254);
        }
        EXPECT_EQ(read_current_page(app.path()), c.current_page_id);
        // The first line of current-page.txt is the page number, and it has to move together with
        // the id: "2" goes with 254, "1" with 253.
        EXPECT_EQ(read_lines(app / "current-page.txt")->front(), c.current_page_id == 254 ? "2" : "1");
        EXPECT_EQ(fs::exists(writing.page_file), c.page_files_stay);
        EXPECT_EQ(fs::exists(writing.numbered_file), c.page_files_stay)
            << "a page cut off before its master leaves no file with the id it gives back";
        EXPECT_TRUE(fs::exists(record.file())) << "the caller clears the record once the links are back";
        // The record is still there after the first settling, so a run that stops before clearing
        // it gets the same links the next time.
        EXPECT_EQ(settle_unfinished_page(app.path()).links, c.links_back) << "settling again changes nothing";
    }
}

TEST(SettleUnfinishedPage, ALaterPageOnRecordDoesNotMoveCurrentPageBack)
{
    test::TempFolder app;
    // The current id, 300, is already past the 254 on record. The page still counts as finished,
    // yet the higher id must stay.
    ASSERT_TRUE(write_current_page(app.path(), 7, 300));
    const fs::path master = app / "master.xml";
    const UnfinishedPage record(app.path());
    // No begin_page or add_link comes first: a record holding only a writing can be settled too.
    ASSERT_TRUE(record.mark_writing({2, 254, app / "page.xml", app / "numbered.xml", master, -1}));
    ASSERT_TRUE(write_file_atomic(app / "page.xml", "<item><wp:post_id>254</wp:post_id></item>\r\n"));
    ASSERT_TRUE(write_file_atomic(master, "<item><wp:post_id>254</wp:post_id></item>\r\n"));
    EXPECT_TRUE(settle_unfinished_page(app.path()).finished);
    EXPECT_EQ(read_current_page(app.path()), 300);
}

// The record is a file a user can edit: the files it names are removed only when they are a page's import
// files inside the products folder.
TEST(SettleUnfinishedPage, RemovesNothingButAPagesImportFilesInTheProductsFolder)
{
    test::TempFolder app;
    // Each path breaks the rule in its own way. The first has neither the name nor the folder; the
    // second has the right name and starts in products, but ".." leads out again; the third has
    // the right name in another folder; the last lies inside products but is the master, not a
    // page's own file.
    const std::vector<fs::path> kept = {
        app / "prefs.txt",
        app / "products" / ".." / "awebpage_to_load.xml",
        app / "elsewhere" / "awebpage_to_load-1.xml",
        app / "products" / "run" / "final-output-folder" / "amasterwebpage_to_load.xml",
    };
    for (const auto& file : kept) {
        SCOPED_TRACE(file.string());
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(write_file_atomic(file, "keep\r\n"));
        const UnfinishedPage record(app.path());
        // The same path stands as page file and numbered file, so both are tried for removal. The
        // master is never written, which makes this a page cut off, the case in which files are
        // removed.
        ASSERT_TRUE(record.mark_writing({1, 251, file, file, app / "master.xml", -1}));
        settle_unfinished_page(app.path());
        EXPECT_TRUE(fs::exists(file));
        // The app folder serves every round of the loop, so the record is cleared before the next
        // path is noted.
        ASSERT_TRUE(record.clear());
    }
}

} // namespace
} // namespace qf
