#include "core/settings/addresses.h"
#include "core/text/safe_name.h"
#include "core/text/strings.h"

#include "core/files/line_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(ReplaceAll, ReplacesEveryOccurrenceWithoutRescanning)
{
    EXPECT_EQ(replace_all("a-b-c", "-", ""), "abc");
    EXPECT_EQ(replace_all("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replace_all("abab", "ab", "b"), "bb");
    EXPECT_EQ(replace_all("none", "x", "y"), "none");
    EXPECT_EQ(replace_all("text", "", "y"), "text");
}

TEST(StripNonAscii, DropsEveryByteAbove127)
{
    EXPECT_EQ(strip_non_ascii("Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"), "Caf quoted");
    EXPECT_EQ(strip_non_ascii("plain <ascii> & 123"), "plain <ascii> & 123");
}

struct SafeNameCase
{
    const char* subject;
    const char* name;
};

TEST(SafeNamePart, KeepsNamesInsideTheirFolder)
{
    const SafeNameCase cases[] = {
        {"Bluetooth Headphones", "Bluetooth-Headphones"},
        {"Smart  TV", "Smart--TV"},
        {"../../etc", "______etc"},
        {"..", "__"},
        {".", "_"},
        {"...", "__."},
        {"a/b\\c", "a_b_c"},
        {"Q: what? <best> \"deal\" | *", "Q_-what_-_best_-_deal_-_-_"},
        {"tab\there", "tab_here"},
        {"v1.2 cables", "v1.2-cables"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe_name_part(c.subject), c.name) << c.subject;
    }
}

TEST(Records, KeyEndsAtTheFirstEquals)
{
    auto record = parse_record("pdtitle0=A = B");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->key, "pdtitle0");
    EXPECT_EQ(record->value, "A = B");
    EXPECT_FALSE(parse_record("no equals sign"));
    auto empty = parse_record("key=");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->value, "");
}

TEST(Addresses, MissingFileKeyOrEmptyValueGiveTheDefaults)
{
    test::TempFolder folder;
    EXPECT_EQ(Addresses::load(folder / "absent.txt").chat_app_address(), "https://chatgpt.com/");

    ASSERT_TRUE(write_file_atomic(folder / "addresses.txt", "chat-app-address=http://127.0.0.1:8080/chat\r\n"
                                                            "product-image-host=\r\n"
                                                            "# not a record\n"
                                                            " completion-api-host = http://127.0.0.1:9 \n"));
    const auto addresses = Addresses::load(folder / "addresses.txt");
    EXPECT_EQ(addresses.chat_app_address(), "http://127.0.0.1:8080/chat");
    EXPECT_EQ(addresses.product_image_host(), "https://m.media-amazon.com");
    EXPECT_EQ(addresses.completion_api_host(), "http://127.0.0.1:9");
    EXPECT_EQ(addresses.maker_public_key(), "");
}

} // namespace
} // namespace qf
