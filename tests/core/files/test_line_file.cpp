#include "core/files/line_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qf {
namespace {

namespace fs = std::filesystem;

struct LinesCase
{
    const char* content;
    std::vector<std::string> lines;
};

TEST(ReadLines, AcceptsCrLfAndLf)
{
    test::TempFolder folder;
    // A final line break closes the last line and opens no empty one, so "a\nb\n" and "a\r\nb"
    // both give two lines. A CR without an LF after it stays part of its line.
    const LinesCase cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"\r\n\r\nx\r\n", {"", "", "x"}},
        {"", {}},
        {"one", {"one"}},
        {"mixed\nends\r\n", {"mixed", "ends"}},
        {"cr\rinside\r\n", {"cr\rinside"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write_file_atomic(folder / "f.txt", c.content));
        // An optional without a value never equals a vector, so the empty file must give an empty
        // list, unlike the missing file and the folder below, which give no value.
        EXPECT_EQ(read_lines(folder / "f.txt"), c.lines) << c.content;
    }
    EXPECT_FALSE(read_lines(folder / "missing.txt"));
    EXPECT_FALSE(read_lines(folder.path()));
}

TEST(WriteLines, EndsEveryLineWithCrLfAndLeavesNoTemporaryFile)
{
    test::TempFolder folder;
    ASSERT_TRUE(write_lines(folder / "current-page.txt", {"3", "253"}));
    EXPECT_EQ(read_file(folder / "current-page.txt"), "3\r\n253\r\n");
    // The first append also creates the file; appending an empty text still adds a bare CR LF.
    ASSERT_TRUE(append_line(folder / "list.txt", "x"));
    ASSERT_TRUE(append_line(folder / "list.txt", ""));
    EXPECT_EQ(read_file(folder / "list.txt"), "x\r\n\r\n");
    ASSERT_TRUE(write_snapshot(folder / "page.html", "<p>"));
    EXPECT_EQ(read_file(folder / "page.html"), "<p>\r\n");

    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        (void)entry;
        ++entries;
    }
    // One entry for each of current-page.txt, list.txt and page.html.
    EXPECT_EQ(entries, 3);
}

TEST(WriteFileAtomic, KeepsTheOldFileWhenTheNewOneCannotBeWritten)
{
    test::TempFolder folder;
    ASSERT_TRUE(write_file_atomic(folder / "keep.txt", "old"));
    // A folder where the temporary file would go makes the write fail.
    EXPECT_FALSE(write_file_atomic(folder / "no-such-folder" / "keep.txt", "new"));
    // A folder standing at the final name cannot be replaced by a file.
    fs::create_directory(folder / "taken");
    EXPECT_FALSE(write_file_atomic(folder / "taken", "new"));
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
    EXPECT_EQ(read_file(folder / "keep.txt"), "old");
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        (void)entry;
        ++entries;
    }
    // Only keep.txt and the folder "taken" may remain after both failed writes.
    EXPECT_EQ(entries, 2) << "a temporary file was left behind";
}

TEST(AddLines, AddsAtTheEndWithWholeWritesAndEndsALastLineFirst)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> before; // nullopt: no file
        std::vector<std::string> lines;
        std::string after;
    };
    const Case cases[] = {
        {"no file yet", std::nullopt, {"a", ""}, "a\r\n\r\n"},
        {"an empty file", std::string(), {"a"}, "a\r\n"},
        {"ended lines", std::string("x\r\n"), {"a", "b"}, "x\r\na\r\nb\r\n"},
        {"a user's LF lines", std::string("x\n"), {"a"}, "x\na\r\n"},
        {"a last line without its end", std::string("x"), {"a"}, "x\r\na\r\n"},
        {"nothing to add", std::string("x\r\n"), {}, "x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const fs::path file = folder / "a-output.txt";
        if (c.before) {
            ASSERT_TRUE(write_file_atomic(file, *c.before));
        }
        ASSERT_TRUE(add_lines(file, c.lines));
        EXPECT_EQ(read_file(file), c.after);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
            << "no temporary file is left";
    }
    test::TempFolder folder;
    fs::create_directory(folder / "taken");
    EXPECT_FALSE(add_lines(folder / "taken", {"a"}));
    EXPECT_FALSE(add_lines(folder / "no-such-folder" / "f.txt", {"a"}));
}

// The record rule of the page's files: the first line that holds the key, wherever it stands, gives the line
// without every occurrence of the key.
TEST(KeyLines, TheFirstLineThatHoldsTheKeyGivesItsValue)
{
    const std::vector<std::string> lines = {"patitle0=Quiet-Buds", "pdtitle0=Quiet Buds",   "pdtitle1=Loud",
                                            "x-pdtitle2=Inside",   "pdtitle3=a pdtitle3=b", "pdtitle0=Second"};
    struct Case
    {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"pdtitle0=", "Quiet Buds"}, {"pdtitle1=", "Loud"}, {"pdtitle2=", "x-Inside"},
        {"pdtitle3=", "a b"},        {"pdtitle4=", ""},     {"patitle0=", "Quiet-Buds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_value(lines, c.key), c.value) << c.key;
    }
    EXPECT_TRUE(holds_key("x-pdtitle2=Inside", "pdtitle2="));
    EXPECT_FALSE(holds_key("pdtitle2 =Inside", "pdtitle2="));
}

TEST(FileHelpers, RemoveAndMakeFolder)
{
    test::TempFolder folder;
    // A file that is already absent counts as removed.
    EXPECT_TRUE(remove_file(folder / "absent"));
    EXPECT_TRUE(make_folder(folder / "a" / "b"));
    // Repeated on purpose: an existing folder is a success, whereas a file standing at the name,
    // as below, is a failure.
    EXPECT_TRUE(make_folder(folder / "a" / "b"));
    ASSERT_TRUE(write_file_atomic(folder / "file", "x"));
    EXPECT_FALSE(make_folder(folder / "file"));
}

// Why a write failed, in the words that follow "Could not save NAME: ", for each way the disk refuses it.
TEST(WriteFileAtomic, SaysWhyItFailed)
{
    test::TempFolder folder;
    ASSERT_TRUE(write_file_atomic(folder / "locked.txt", "old"));
    fs::permissions(folder / "locked.txt", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(folder / "taken");
    struct Case
    {
        const char* what;
        fs::path file;
        std::string reason;
    };
    for (const Case& c : {Case{"a file made read-only", folder / "locked.txt", "the file is read-only"},
                          Case{"a folder at its name", folder / "taken", "a folder has its name"},
                          Case{"no folder", folder / "gone" / "x.txt", "its folder is missing"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(write_file_atomic(c.file, "new"));
        EXPECT_EQ(write_failure_reason(last_write_error()), c.reason);
        EXPECT_FALSE(add_lines(c.file, {"new"}));
        EXPECT_EQ(write_failure_reason(last_write_error()), c.reason);
    }
    EXPECT_EQ(read_file(folder / "locked.txt"), "old") << "a read-only file is not replaced, not even by root";
    EXPECT_TRUE(write_file_atomic(folder / "fine.txt", "new"));
    EXPECT_FALSE(last_write_error()) << "a write that succeeds clears the cause";
    EXPECT_EQ(write_failure_reason(std::make_error_code(std::errc::no_space_on_device)), "the disk is full");
    EXPECT_EQ(write_failure_reason(std::make_error_code(std::errc::read_only_file_system)), "the disk is read-only");
}

// A file held for a moment by another program is written once it is let go; one held for good fails with that
// cause after a few tries. A full disk is not tried again.
TEST(WriteFileAtomic, TriesAgainWhileAnotherProgramHoldsTheFile)
{
    test::TempFolder folder;
    for (const auto& [held, error, written, tries] : {std::tuple{2, std::errc::device_or_resource_busy, true, 3},
                                                      std::tuple{99, std::errc::text_file_busy, false, 4},
                                                      std::tuple{99, std::errc::no_space_on_device, false, 1}}) {
        int attempts = 0;
        set_write_refusal([&, held = held, error = error](const fs::path&) {
            return ++attempts <= held ? std::make_error_code(error) : std::error_code();
        });
        EXPECT_EQ(write_file_atomic(folder / "held.txt", "text"), written);
        set_write_refusal(nullptr);
        EXPECT_EQ(attempts, tries);
        if (!written && error != std::errc::no_space_on_device) {
            EXPECT_EQ(write_failure_reason(last_write_error()), "the file is held by another program");
        }
    }
    EXPECT_EQ(read_file(folder / "held.txt"), "text");
}

// A working file kept elsewhere through a symbolic link (prefs.txt in a synced folder) stays a link: the new
// content goes to its target.
TEST(WriteFileAtomic, WritesThroughASymbolicLinkToItsTarget)
{
    test::TempFolder folder;
    fs::create_directory(folder / "synced");
    ASSERT_TRUE(write_lines(folder / "synced" / "prefs.txt", {"old"}));
    std::error_code linked;
    fs::create_symlink(fs::path("synced") / "prefs.txt", folder / "prefs.txt", linked);
    if (linked) {
        // Wine has no symbolic links, and Windows makes them only with a privilege.
        GTEST_SKIP() << "no symbolic link can be made here: " << linked.message();
    }
    ASSERT_TRUE(write_lines(folder / "prefs.txt", {"new"}));
    ASSERT_TRUE(add_lines(folder / "prefs.txt", {"more"}));
    EXPECT_TRUE(fs::is_symlink(folder / "prefs.txt"));
    EXPECT_EQ(read_file(folder / "synced" / "prefs.txt"), "new\r\nmore\r\n");
}

// What a cut inside a write leaves, its temporary file, goes; the files themselves stay, and so do folders,
// files below the depth asked for and whatever a link leads to.
TEST(RemovePartFiles, RemovesOnlyTheTemporaryFilesOfWrites)
{
    test::TempFolder folder;
    const fs::path deep = folder / "run" / "subject" / "page-1";
    fs::create_directories(deep);
    fs::create_directories(folder / "elsewhere");
    for (const fs::path& file :
         {folder / "amlinks.txt", folder / "amlinks.txt.part-0123-1", deep / "details.txt",
          deep / "details.txt.part-0123-2", deep / "image-0.jpg.part-0123-3", folder / "elsewhere" / "x.part-0123-4"}) {
        ASSERT_TRUE(write_file_atomic(file, "x"));
    }
    // Where the system makes no symbolic links (Wine), the rest holds without one.
    std::error_code linked;
    fs::create_directory_symlink(folder / "elsewhere", folder / "run" / "link", linked);
    EXPECT_EQ(remove_part_files(folder / "run", 1), 0u) << "page-1 lies 2 levels below";
    EXPECT_EQ(remove_part_files(folder / "run", 3), 2u);
    EXPECT_EQ(remove_part_files(folder.path()), 1u);
    EXPECT_TRUE(fs::exists(folder / "amlinks.txt"));
    EXPECT_TRUE(fs::exists(deep / "details.txt"));
    EXPECT_FALSE(fs::exists(deep / "details.txt.part-0123-2"));
    EXPECT_TRUE(fs::exists(folder / "elsewhere" / "x.part-0123-4"));
}

} // namespace
} // namespace qf
