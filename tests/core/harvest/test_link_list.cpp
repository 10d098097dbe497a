/*
 * Pins how an address found in a page becomes a product link, and how links are then taken from a
 * list file and put back. Addresses pass through normalise_link and is_product_link, and LinkTable
 * refuses duplicates and overflow. The remaining tests drive LinkFiles against a temporary folder,
 * where the list, its temporary copy and the record read through UnfinishedPage have to stay in
 * step. Taking a link moves it from the list to the record, and putting it back reverses that, so
 * the order of calls within a test matters.
 */
#include "core/harvest/link_list.h"

#include "core/files/line_file.h"
#include "core/files/unfinished_page.h"
#include "core/files/write_failure.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;

constexpr const char* Host = "www.amzn.com"; // 12 characters

// One address followed through both steps. The verdict belongs to the normalised text, not to the
// address as reported.
struct LinkCase
{
    const char* what;
    const char* address; // as the document reports it
    const char* normalised;
    bool accepted;
};

TEST(LinkFilter, NormaliseThenFilter)
{
    // Several rows hold a pointer into this string, so it has to outlive the table and stay
    // unchanged.
    const std::string descriptive = "https://www.amzn.com/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1";
    // 20 for scheme and host, 45 for the descriptive part and 14 for "/dp/B0EXAMPLE1". Rows built
    // on the same words are therefore long enough, and a refusal among them comes from another
    // rule than the length.
    ASSERT_EQ(descriptive.size(), 79u);
    const LinkCase cases[] = {
        {"relative, bare product address is too short", "about:/dp/B0EXAMPLE1/ref=zg_bs_1",
         "https://www.amzn.com/dp/B0EXAMPLE1", false},
        {"relative, descriptive", "about:/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1/ref=zg_bs_1",
         descriptive.c_str(), true},
        {"absolute, descriptive", "https://www.amzn.com/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1",
         descriptive.c_str(), true},
        {"long, but no product page", "about:/Wireless-Bluetooth-Headphones-Over-Ear-Black-Department/b/16700224031",
         "https://www.amzn.com/Wireless-Bluetooth-Headphones-Over-Ear-Black-Department/b/16700224031", false},
        {"account page", "about:/gp/css/homepage.html/Wireless-Bluetooth-Headphones-Over-Ear/dp/B0X",
         "https://www.amzn.com/gp/css/homepage.html/Wireless-Bluetooth-Headphones-Over-Ear/dp/B0X", false},
        {"reviews", "about:/product-reviews/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1",
         "https://www.amzn.com/product-reviews/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1", false},
        {"encoding", "about:/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1?_encoding=UTF8",
         "https://www.amzn.com/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1?_encoding=UTF8", false},
        {"best-seller page", "about:/Best-Sellers-Wireless-Bluetooth-Headphones-Over-Ear/dp/B0EXAMPLE1",
         "https://www.amzn.com/Best-Sellers-Wireless-Bluetooth-Headphones-Over-Ear/dp/B0EXAMPLE1", false},
        {"review anchor", "about:/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1#customerReviews",
         descriptive.c_str(), true},
        // The anchor's removal can join the path's letters "about" and a ":" behind the anchor: the link
        // stays the store's absolute address, "about:" in its path.
        {"review anchor between the path's letters about and a colon",
         "about:/Smart-Speaker-with-Alexa-Charcoal-Fabric-Chabout#customerReviews:/dp/B1EXAMPLE5",
         "https://www.amzn.com/Smart-Speaker-with-Alexa-Charcoal-Fabric-Chabout:/dp/B1EXAMPLE5", true},
        {"advert redirect",
         "https://aax-eu.amzn-adsystem.com/x/c/QkZ2/https://www.amzn.com/Wireless-Bluetooth-"
         "Headphones-Over-Ear-Black/dp/B0EXAMPLE1/ref=sspa_dk",
         descriptive.c_str(), true},
        {"advert redirect, host in other case",
         "https://aax-eu.amzn-adsystem.com/x/c/QkZ2/https://WWW.AMZN.COM/"
         "Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1",
         "https://WWW.AMZN.COM/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1", true},
        {"advert redirect, host only before character 20",
         "https://www.amzn.com/x/c/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1",
         "https://www.amzn.com/x/c/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1", true},
        {"javascript", "javascript:void(0)", "javascript:void(0)", false},
        {"empty", "about:", "https://www.amzn.com", false},
        {"65 characters", "about:/Wireless-Bluetooth-Headphones1/dp/B0EXAMPLE1",
         "https://www.amzn.com/Wireless-Bluetooth-Headphones1/dp/B0EXAMPLE1", false},
        {"66 characters", "about:/Wireless-Bluetooth-Headphones12/dp/B0EXAMPLE1",
         "https://www.amzn.com/Wireless-Bluetooth-Headphones12/dp/B0EXAMPLE1", true},
    };
    for (const auto& c : cases) {
        // The filter is given the result of this call because the length limit counts the
        // normalised characters: both "about:" rows at the limit are shorter as reported.
        const std::string link = normalise_link(c.address, Host);
        EXPECT_EQ(link, c.normalised) << c.what;
        EXPECT_EQ(is_product_link(link), c.accepted) << c.what << " (" << link.size() << " characters)";
    }
    // Checks the row's own label: the limit lies between 65 characters, refused, and 66, accepted,
    // so a miscounted literal would move the boundary unnoticed.
    EXPECT_EQ(std::string("https://www.amzn.com/Wireless-Bluetooth-Headphones1/dp/B0EXAMPLE1").size(), 65u);
}

TEST(LinkTable, DropsDuplicatesAndEverythingPastItsSize)
{
    LinkTable table;
    EXPECT_TRUE(table.add("a"));
    EXPECT_FALSE(table.add("a"));
    EXPECT_TRUE(table.add("A")) << "the comparison is case-sensitive";
    // Starts at 2, since "a" and "A" are already in, and fills the table to its last place. The
    // numbered names are all different, so a refusal here could not be a duplicate.
    for (std::size_t i = table.links().size(); i < LinkTable::Capacity; ++i) {
        ASSERT_TRUE(table.add("link-" + std::to_string(i)));
    }
    EXPECT_EQ(table.links().size(), 2001u);
    // A text the table has not seen, so only the lack of room can refuse it.
    EXPECT_FALSE(table.add("one more"));
    EXPECT_EQ(table.links().size(), 2001u);
    table.clear();
    // Clearing has to forget the earlier entries for the duplicate check as well, or "a" would
    // still be refused.
    EXPECT_TRUE(table.add("a"));
}

// A line is taken without its line end but with its blanks, and the rest is written back with CR
// LF whatever it had before: " spaced \n\nlast\n" gives " spaced " and leaves "\r\nlast\r\n".
TEST(TakeNextLink, TakesTheFirstLineOff)
{
    struct Case
    {
        const char* what;
        const char* content; // nullptr: no file
        // nullopt means there was no line to take. An empty first line is a line, and is handed
        // out as "".
        std::optional<std::string> taken;
        const char* left; // nullptr: the list is left as it was (missing)
    };
    const Case cases[] = {
        {"two lines", "one\r\ntwo\r\n", "one", "two\r\n"},
        {"one line", "one\r\n", "one", ""},
        {"no line end", "one", "one", ""},
        {"empty file", "", std::nullopt, ""},
        {"missing file", nullptr, std::nullopt, nullptr},
        {"first line empty", "\r\nnext\r\n", "", "next\r\n"},
        {"edited by hand with LF and blanks", " spaced \n\nlast\n", " spaced ", "\r\nlast\r\n"},
    };
    for (const auto& c : cases) {
        test::TempFolder app;
        LinkFiles files{app.path()};
        if (c.content != nullptr) {
            ASSERT_TRUE(write_file_atomic(files.list(), c.content));
        }
        // Taking from a missing list must neither fail nor create the file, which the last branch
        // below checks.
        EXPECT_EQ(files.take_next_link(), c.taken) << c.what;
        if (c.left != nullptr) {
            EXPECT_EQ(read_file(files.list()), std::string(c.left)) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(files.list())) << c.what;
        }
        // Tests whether a line was taken, not whether it has text, so the empty first line is
        // included. After a successful take the temporary file holds the same bytes as the list.
        if (c.taken) {
            EXPECT_EQ(read_file(files.temp()), read_file(files.list())) << c.what;
        }
    }
}

TEST(TakeNextLink, OneLineThenUsedUp)
{
    test::TempFolder app;
    LinkFiles files{app.path()};
    ASSERT_TRUE(write_file_atomic(files.list(), "only\r\n"));
    EXPECT_EQ(files.take_next_link(), "only");
    // A used-up list stays as a file of zero bytes; it is not deleted.
    EXPECT_EQ(fs::file_size(files.list()), 0u);
    EXPECT_EQ(files.take_next_link(), std::nullopt);
}

// A link taken and put back leaves the list as it was, whether it held more links, none, or was gone.
TEST(TakeNextLink, PutBackMakesItFirstAgain)
{
    test::TempFolder app;
    LinkFiles files{app.path()};
    ASSERT_TRUE(write_file_atomic(files.list(), "a\r\nb\r\n"));
    ASSERT_EQ(files.take_next_link(), "a");
    ASSERT_TRUE(files.put_back("a"));
    EXPECT_EQ(read_file(files.list()), "a\r\nb\r\n");
    ASSERT_EQ(files.take_next_link(), "a");
    ASSERT_EQ(files.take_next_link(), "b");
    // "a" is still taken at this point, so the list holds "b" alone and not the two lines it began
    // with.
    ASSERT_TRUE(files.put_back("b"));
    EXPECT_EQ(read_file(files.list()), "b\r\n");
    // Putting a link back has to create the list again when the file is gone.
    fs::remove(files.list());
    ASSERT_TRUE(files.put_back("c"));
    EXPECT_EQ(files.take_next_link(), "c");
}

// Every link taken stays on record for its page until the page is written: taken links are in the record,
// a link put back leaves it, and no empty line is recorded.
TEST(TakeNextLink, TakenLinksStayOnRecordUntilPutBack)
{
    using Links = std::vector<std::string>;
    test::TempFolder app;
    LinkFiles files{app.path()};
    // Reads the record from the same folder independently of LinkFiles, so the checks see what
    // reached the disk.
    const UnfinishedPage record(app.path());
    ASSERT_TRUE(write_file_atomic(files.list(), "a\r\nb\r\n\r\nc\r\n"));
    ASSERT_EQ(files.take_next_link(), "a");
    ASSERT_EQ(files.take_next_link(), "b");
    EXPECT_EQ(record.read().links, (Links{"a", "b"}));
    ASSERT_TRUE(files.put_back("b"));
    // Only the link put back leaves the record; "a", taken before it, stays.
    EXPECT_EQ(record.read().links, Links{"a"});
    EXPECT_EQ(read_file(files.list()), "b\r\n\r\nc\r\n");
    ASSERT_EQ(files.take_next_link(), "b");
    ASSERT_EQ(files.take_next_link(), "");
    EXPECT_EQ(record.read().links, (Links{"a", "b"})) << "an empty line is no link";
}

// A link is handed out only once the record holds it and the list no longer does: when either file cannot be
// written, nothing is handed out, the link is still first in the list and off the record, and the failure is
// noted with its cause.
TEST(TakeNextLink, AFileThatCannotBeWrittenHandsOutNothing)
{
    using Links = std::vector<std::string>;
    // One round for each file that taking a link writes, so a failure is tried at every one of
    // them.
    for (const char* refused : {"unfinished-page.txt", "amlinks-temp.txt", "amlinks.txt"}) {
        SCOPED_TRACE(refused);
        test::TempFolder app;
        LinkFiles files{app.path()};
        const UnfinishedPage record(app.path());
        ASSERT_TRUE(write_file_atomic(files.list(), "a\r\nb\r\n"));
        // Taken while writing still works, so the record already holds a link that the failed
        // attempt must not disturb.
        ASSERT_EQ(files.take_next_link(), "a");
        // Discards a failure noted earlier, so that the one read below can only come from the
        // refusal.
        take_write_failure();
        // Refuses by file name alone; an empty error code lets the other files be written as
        // usual.
        set_write_refusal([refused](const fs::path& file) {
            return file.filename() == refused ? std::make_error_code(std::errc::no_space_on_device) : std::error_code();
        });
        EXPECT_EQ(files.take_next_link(), std::nullopt);
        // The refusal is set through a free function and outlives this round's objects, so it is
        // lifted before anything else is written. The check above is an EXPECT, which lets the
        // test reach this line even when it fails.
        set_write_refusal(nullptr);
        EXPECT_EQ(read_file(files.list()), "b\r\n") << "b is still first";
        EXPECT_EQ(record.read().links, Links{"a"});
        const auto failure = take_write_failure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), std::string("Could not save ") + refused + ": the disk is full");
        EXPECT_EQ(files.take_next_link(), "b") << "and handed out once the disk lets it";
    }
}

// A link whose page may come whole later goes back after the links the page takes first.
TEST(PutBackAfter, AfterTheGivenLinesAndOffTheRecord)
{
    test::TempFolder app;
    LinkFiles files{app.path()};
    const UnfinishedPage record(app.path());
    ASSERT_TRUE(write_file_atomic(files.list(), "a\r\nb\r\nc\r\n"));
    ASSERT_EQ(files.take_next_link(), "a");
    // The number counts the lines that stay in front: with "b" and "c" left, 1 puts "a" between
    // them.
    ASSERT_TRUE(files.put_back_after("a", 1));
    EXPECT_EQ(read_file(files.list()), "b\r\na\r\nc\r\n");
    EXPECT_TRUE(record.read().links.empty());
    ASSERT_EQ(files.take_next_link(), "b");
    // Only "a" and "c" are left, so 9 lies past the end and "b" becomes the last line.
    ASSERT_TRUE(files.put_back_after("b", 9));
    EXPECT_EQ(read_file(files.list()), "a\r\nc\r\nb\r\n") << "at the end of a shorter list";
}

// Links already in the list are skipped, and so are repeats among those given. With "b", "c" in
// the list and "a", "b" to go back, only "a" is added in front and the count is 1.
TEST(PutBackFirst, InTheirOrderAndNeverTwice)
{
    struct Case
    {
        const char* what;
        const char* list; // nullptr: no list
        std::vector<std::string> back;
        // How many lines were really added, not how many were given.
        std::size_t count;
        std::string after;
    };
    const Case cases[] = {
        {"before the list", "c\r\nd\r\n", {"a", "b"}, 2, "a\r\nb\r\nc\r\nd\r\n"},
        {"no list", nullptr, {"a", "b"}, 2, "a\r\nb\r\n"},
        {"an empty list", "", {"a"}, 1, "a\r\n"},
        {"one still in the list (cut between the record and the list)", "b\r\nc\r\n", {"a", "b"}, 1, "a\r\nb\r\nc\r\n"},
        {"all still in the list", "a\r\nb\r\n", {"a", "b"}, 0, "a\r\nb\r\n"},
        {"twice in the record", "c\r\n", {"a", "b", "a"}, 2, "a\r\nb\r\nc\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder app;
        LinkFiles files{app.path()};
        if (c.list != nullptr) {
            ASSERT_TRUE(write_file_atomic(files.list(), c.list));
        }
        EXPECT_EQ(files.put_back_first(c.back), c.count);
        EXPECT_EQ(read_file(files.list()).value_or("(none)"), c.list == nullptr && c.count == 0 ? "(none)" : c.after);
    }
}

// A blank in the subject becomes a hyphen, while each dot and slash becomes an underscore, so the
// three characters "../" turn into "___" and the name stays inside the folder.
TEST(LinkFiles, ArchiveNameIsSafe)
{
    LinkFiles files{"/app"};
    EXPECT_EQ(files.archive("Bluetooth Headphones"), fs::path("/app/amlinksBluetooth-Headphones.txt"));
    EXPECT_EQ(files.archive("../x"), fs::path("/app/amlinks___x.txt"));
    EXPECT_NE(files.archive(""), files.list()) << "an empty subject must not append to the link list itself";
}

} // namespace
} // namespace qf
