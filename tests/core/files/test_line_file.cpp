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
    EXPECT_TRUE(remove_file(folder / "absent"));
    EXPECT_TRUE(make_folder(folder / "a" / "b"));
    EXPECT_TRUE(make_folder(folder / "a" / "b"));
    ASSERT_TRUE(write_file_atomic(folder / "file", "x"));
    EXPECT_FALSE(make_folder(folder / "file"));
}

} // namespace
} // namespace qf
