// The working files when the disk lets the program down: a folder where a file should be, a read-only
// AppFolder, a full disk. Nothing crashes, no file is left half written under its final name, and the
// import files that could not be saved are named in the log.

#include "core/assembly/import_files.h"
#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "core/files/write_failure.h"
#include "core/harvest/link_list.h"
#include "core/harvest/picture_download.h"
#include "core/settings/preferences.h"

#include "fakes/fake_http.h"
#include "fakes/fake_instance_lock.h"
#include "fakes/fake_key_store.h"
#include "fakes/fake_process_start.h"
#include "fakes/fake_secret_protection.h"
#include "fakes/fake_signature_check.h"
#include "fakes/fake_startup_window.h"
#include "support/assembly_page.h"

#include "mounted_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The ways the disk refuses a write.
enum class Refusal {
    FolderInTheWay, // the file's name is taken by a folder
    ReadOnly,       // the folder lies on a read-only mount
    Full,           // the folder lies on a full disk
};

const char* refusal_name(Refusal refusal)
{
    switch (refusal) {
    case Refusal::FolderInTheWay:
        return "a folder in the way";
    case Refusal::ReadOnly:
        return "read-only";
    case Refusal::Full:
        return "disk full";
    }
    return "?";
}

// Names of everything in `folder` (not below it), in order.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool any_temporary(const std::vector<std::string>& names)
{
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.find(".part") != std::string::npos; });
}

// A folder whose writes are refused the given way. `file` is the name that the folder in the way takes; it
// already holds `old_content` otherwise, so that a refused replacement can be seen to leave it whole.
struct RefusingFolder
{
    test::TempFolder root;
    test::MountedFolder disk{root / "disk", 256 * 1024};
    fs::path folder = disk.path();

    // Empty when the refusal is in place; otherwise why it could not be set up. A folder in the way needs
    // no disk of its own (nor the privilege to mount one).
    std::string refuse(Refusal refusal, const std::string& file, const std::string& old_content)
    {
        if (refusal == Refusal::FolderInTheWay) {
            fs::create_directories(folder / file / "inside");
            return "";
        }
        if (!disk.mounted()) {
            return disk.why_not();
        }
        if (!old_content.empty() && !write_file_atomic(folder / file, old_content)) {
            return "could not write the old content";
        }
        if (refusal == Refusal::ReadOnly ? !disk.make_read_only() : !disk.fill()) {
            return "could not make the disk refuse writes";
        }
        return "";
    }
};

TEST(FileFaults, LineFileWritesFailWholeAndLeaveNothingBehind)
{
    struct Operation
    {
        const char* name;
        std::function<bool(const fs::path&)> write;
    };
    const std::string big(64 * 1024, 'x'); // larger than what a full disk may still take in its last block
    const Operation operations[] = {
        {"write_file_atomic", [&](const fs::path& file) { return write_file_atomic(file, big); }},
        {"write_lines", [&](const fs::path& file) { return write_lines(file, {big, "second"}); }},
        {"write_snapshot", [&](const fs::path& file) { return write_snapshot(file, big); }},
        {"append_line", [&](const fs::path& file) { return append_line(file, big); }},
    };
    for (const Refusal refusal : {Refusal::FolderInTheWay, Refusal::ReadOnly, Refusal::Full}) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.name) + ", " + refusal_name(refusal));
            RefusingFolder disk;
            const std::string problem = disk.refuse(refusal, "prefs.txt", "-old line\r\n");
            if (!problem.empty() && !disk.disk.mounted()) {
                // The folder-in-the-way cases have run by now.
                GTEST_SKIP() << problem;
            }
            ASSERT_EQ(problem, "");
            const fs::path file = disk.folder / "prefs.txt";
            EXPECT_FALSE(operation.write(file));
            if (refusal == Refusal::FolderInTheWay) {
                EXPECT_TRUE(fs::is_directory(file / "inside"));
                EXPECT_EQ(read_file(file), std::nullopt) << "a folder reads as no file";
                EXPECT_EQ(read_lines(file), std::nullopt);
            } else {
                EXPECT_EQ(read_file(file), "-old line\r\n") << "the old file stays whole";
            }
            EXPECT_FALSE(any_temporary(names_in(disk.folder)));
        }
    }
}

// The page text the assembly leaves for the import files of page 1.
const char* const Template = "<?xml version=\"1.0\"?>\n<rss><channel>\n<title>Shop</title>\n<item>\n"
                             "<wp:post_id>**CHANGEPOSTID**</wp:post_id>\n</item>\n</channel></rss>\n";

TEST(FileFaults, ImportFilesAreWholeOrAbsentAndTheFirstNotSavedIsNamed)
{
    struct Case
    {
        const char* name;
        Refusal refusal;
        const char* refused_file; // the file that cannot be saved; in the final output folder unless "page:"
        bool master_before;       // the master file holds an earlier page already
    };
    const Case cases[] = {
        {"page file's name is a folder", Refusal::FolderInTheWay, "page:awebpage_to_load.xml", false},
        {"numbered file's name is a folder", Refusal::FolderInTheWay, "awebpage_to_load-1.xml", false},
        {"master file's name is a folder", Refusal::FolderInTheWay, "amasterwebpage_to_load.xml", false},
        {"final output folder read-only", Refusal::ReadOnly, "", false},
        {"final output folder full", Refusal::Full, "", false},
        {"final output folder full, master from an earlier page", Refusal::Full, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AssemblyPage page;
        page.write_template(Template);
        page.assembler.set_template_file(page.app / "template-1.xml");
        page.assembler.set_used_post_ids_file(page.app / "used-post-ids.txt");
        page.session.post_id_counter = 250;

        // For a read-only or full disk, the final output folder on a small disk of its own. (The cases of a
        // folder in the way come first and need none: they have run when a missing privilege skips the rest.)
        std::optional<test::MountedFolder> disk;
        if (c.refusal != Refusal::FolderInTheWay) {
            disk.emplace(page.final_folder, 256 * 1024);
            if (!disk->mounted()) {
                GTEST_SKIP() << disk->why_not();
            }
        }
        const std::string earlier_master = "<rss><item>page 0</item></rss>\r\n";
        if (c.master_before) {
            ASSERT_TRUE(write_file_atomic(page.final_folder / "amasterwebpage_to_load.xml", earlier_master));
        }
        std::string refused = c.refused_file;
        fs::path in_the_way;
        if (refused.rfind("page:", 0) == 0) {
            in_the_way = page.page_folder / refused.substr(5);
        } else if (!refused.empty()) {
            in_the_way = page.final_folder / refused;
        }
        if (!in_the_way.empty()) {
            fs::create_directories(in_the_way / "inside");
        }
        if (c.refusal == Refusal::ReadOnly) {
            ASSERT_TRUE(disk->make_read_only());
        } else if (c.refusal == Refusal::Full) {
            ASSERT_TRUE(disk->fill());
        }

        page.assembler.fill_page_template(page.page_folder);
        page.assembler.finish_page(1, page.page_folder, page.final_folder);
        const std::string whole = import_file_content(page.assembler.page_text());
        ASSERT_THAT(whole, HasSubstr("<wp:post_id>251</wp:post_id>"));

        // Written in this order; the first that cannot be saved is noted for the run, which stops there: the
        // files after it are not written for a page that is not built.
        const fs::path files[] = {page.page_folder / "awebpage_to_load.xml",
                                  page.final_folder / "awebpage_to_load-1.xml",
                                  page.final_folder / "amasterwebpage_to_load.xml"};
        const auto noted = take_write_failure();
        ASSERT_TRUE(noted);
        bool refused_before = false;
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.filename().string());
            const bool refused_here =
                file == in_the_way || (c.refusal != Refusal::FolderInTheWay && file.parent_path() == page.final_folder);
            if (file == in_the_way) {
                EXPECT_TRUE(fs::is_directory(file / "inside")) << "the folder in the way is left alone";
            } else if ((refused_here || refused_before) && c.master_before &&
                       file.filename() == "amasterwebpage_to_load.xml") {
                EXPECT_EQ(read_file(file), earlier_master) << "the master keeps what it had, whole";
            } else if (refused_here || refused_before) {
                EXPECT_FALSE(fs::exists(file));
            } else {
                EXPECT_EQ(read_file(file), whole) << "a file that could be saved holds the whole page";
            }
            if (refused_here && !refused_before) {
                EXPECT_EQ(noted->file, file) << "the first file that could not be saved is the one named";
            }
            refused_before = refused_before || refused_here;
        }
        const auto log = page.form.log_messages();
        EXPECT_FALSE(any_temporary(names_in(page.page_folder)));
        EXPECT_FALSE(any_temporary(names_in(page.final_folder)));
        EXPECT_THAT(log, Contains("New post id: 251"));
    }
}

// Working files whose names a folder has taken: the program reads them as missing, its writes fail, and the
// folder is left as it was.
TEST(FileFaults, WorkingFilesTakenByFolders)
{
    struct Case
    {
        const char* file;
        std::function<void(test::AssemblyPage&)> act;
        std::function<void(test::AssemblyPage&)> check;
    };
    const Case cases[] = {
        {"prefs.txt",
         [](test::AssemblyPage& p) {
             test::FakeProtection protection;
             Preferences preferences(p.form, p.log, protection, p.app.path());
             p.form.set_text(controls::PostIdStart, "700");
             preferences.load_at_startup();
             preferences.save_settings();
         },
         [](test::AssemblyPage& p) {
             EXPECT_EQ(read_lines(p.app / "current-page.txt"), (std::vector<std::string>{"0", "700"}));
             EXPECT_THAT(p.form.log_messages(), Contains("Could not save " + (p.app / "prefs.txt").string()));
         }},
        {"current-page.txt", [](test::AssemblyPage& p) { EXPECT_FALSE(write_current_page(p.app.path(), 3, 253)); },
         [](test::AssemblyPage& p) { EXPECT_EQ(read_current_page(p.app.path()), 0); }},
        {"amlinks.txt",
         [](test::AssemblyPage& p) {
             LinkFiles files{p.app.path()};
             EXPECT_EQ(files.take_next_link(), std::nullopt);
         },
         [](test::AssemblyPage&) {}},
        {"page-1/image-0.jpg",
         [](test::AssemblyPage& p) {
             test::FakeHttp http;
             http.respond("https://m.media-amazon.com/images/I/x.jpg", 200, "JPEG");
             PictureDownload download(http, "https://m.media-amazon.com");
             download.download_picture(
                 "<div class=\"aui-da-main-image-click\"><img src=\"https://m.media-amazon.com/images/I/x.jpg\">", 0,
                 p.app / "page-1");
         },
         [](test::AssemblyPage&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::AssemblyPage page;
        fs::create_directories(page.app / c.file / "inside");
        c.act(page);
        c.check(page);
        EXPECT_TRUE(fs::is_directory(page.app / c.file / "inside"));
        EXPECT_FALSE(any_temporary(names_in(page.app.path())));
        EXPECT_FALSE(any_temporary(names_in((page.app / c.file).parent_path())));
    }
}

} // namespace
} // namespace qf
