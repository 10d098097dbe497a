/*
 * Checks the line and whole-file helpers against real files in a temporary folder. Reading accepts
 * both kinds of line ending, while the line writers end with CR LF, so the tests compare raw bytes
 * after writing and split lines after reading. Failures are expected as an empty or false result.
 * The write tests also count the folder's entries, which exposes a temporary file left beside the
 * target.
 */
#include "core/files/line_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace qf
