/*
 * Checks that settings.txt can be written, read back and repaired value by value. The tests go
 * through read_extra_settings and write_extra_settings with a fake protection that seals the
 * password, each in a temporary folder. A read returns the settings together with a list of
 * problems, so a bad value costs its own setting and is reported, without failing the read. The
 * tables give one line of text per case and check both halves of that result.
 */
#include "core/settings/extra_settings.h"

#include "core/files/line_file.h"
#include "fakes/fake_secret_protection.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(ExtraSettings, MissingFileGivesTodaysBehaviour)
{
    test::TempFolder folder;
    test::FakeProtection protection;
    const ExtraSettingsRead read = read_extra_settings(folder / "settings.txt", protection);
    EXPECT_EQ(read.settings, ExtraSettings{});
    EXPECT_TRUE(read.problems.empty());
    // model() gives a name although no model was set: the default one for the chosen endpoint,
    // which is Completions here.
    EXPECT_EQ(read.settings.model(), "gpt-3.5-turbo-instruct");
    EXPECT_EQ(read.settings.requests_at_a_time, 1);
    EXPECT_FALSE(read.settings.publish_after_each_page);
    EXPECT_EQ(read.settings.post_status, PostStatus::Draft);
}

TEST(ExtraSettings, EverySettingReadsBackAndThePasswordIsNeverInTheClear)
{
    test::TempFolder folder;
    test::FakeProtection protection;
    // The values differ from the defaults that the other tests show, so a setting lost on the way
    // would come back as its default and break the comparison.
    ExtraSettings s;
    s.api_endpoint = ApiEndpoint::ChatCompletions;
    s.api_model = "llama3";
    s.api_address = "http://127.0.0.1:11434";
    s.requests_at_a_time = 4;
    s.wordpress_site = "https://example.com/blog";
    s.wordpress_user = "editor";
    // Holds blanks and an equals sign, so the value has to survive a format that itself uses "="
    // between key and value.
    s.wordpress_password = "abcd EFGH 1234 ijkl=mnop";
    s.publish_after_each_page = true;
    s.post_status = PostStatus::Pending;
    s.schedule_on = true;
    s.schedule_first = "2027-01-04 09:30";
    s.schedule_every = 6;
    s.schedule_unit = ScheduleUnit::Hours;
    s.disclosure = "We earn from \"qualifying\" purchases & more.";
    s.picture_source = PictureSource::StoreAddress;
    const auto file = folder / "settings.txt";
    const ExtraSettingsWrite written = write_extra_settings(file, s, protection);
    ASSERT_TRUE(written.written);
    EXPECT_TRUE(written.problems.empty());
    const auto bytes = read_file(file);
    ASSERT_TRUE(bytes);
    // Part of the password is enough to search for: finding it would mean the text was written
    // unsealed.
    EXPECT_EQ(bytes->find("abcd EFGH"), std::string::npos);
    // The file is written with Windows line ends.
    EXPECT_NE(bytes->find("\r\n"), std::string::npos);

    const ExtraSettingsRead read = read_extra_settings(file, protection);
    // Compares the whole struct at once, the opened password included.
    EXPECT_EQ(read.settings, s);
    EXPECT_TRUE(read.problems.empty());
}

TEST(ExtraSettings, APasswordThatCannotBeSealedIsLeftOut)
{
    test::TempFolder folder;
    test::FakeProtection protection;
    // Makes sealing fail, which is the case where the writer must choose between losing the
    // password and writing it openly.
    protection.broken = true;
    ExtraSettings s;
    s.wordpress_password = "secret-pass";
    const auto file = folder / "settings.txt";
    const ExtraSettingsWrite written = write_extra_settings(file, s, protection);
    // The file still counts as written, as the other settings are kept. The single problem is how
    // the caller learns that the password is not in it.
    EXPECT_TRUE(written.written);
    ASSERT_EQ(written.problems.size(), 1u);
    EXPECT_EQ(read_file(file)->find("secret-pass"), std::string::npos);
}

TEST(ExtraSettings, HandWrittenAndDamagedValues)
{
    struct Case
    {
        const char* name;
        const char* line;
        bool problem;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*check)(const ExtraSettings&);
    };
    // Too large a number is lowered without a problem: 50 requests become 8. Zero, or digits
    // followed by letters, is a problem and leaves the default of 1. Switches take 1 and refuse
    // "yes". A password without the seal mark is taken as typed, so it can be entered by hand,
    // while one sealed for another user reads as empty with a problem. An unknown key is passed
    // over silently.
    const Case cases[] = {
        {"chat endpoint", "api-endpoint=chat-completions", false,
         [](const ExtraSettings& s) {
             EXPECT_EQ(s.api_endpoint, ApiEndpoint::ChatCompletions);
             // The default model follows the endpoint, so changing this one line also changes what
             // model() gives.
             EXPECT_EQ(s.model(), "gpt-4o-mini");
         }},
        {"unknown endpoint", "api-endpoint=responses", true,
         [](const ExtraSettings& s) { EXPECT_EQ(s.api_endpoint, ApiEndpoint::Completions); }},
        {"too many requests at a time", "requests-at-a-time=50", false,
         [](const ExtraSettings& s) { EXPECT_EQ(s.requests_at_a_time, 8); }},
        {"no requests at a time", "requests-at-a-time=0", true,
         [](const ExtraSettings& s) { EXPECT_EQ(s.requests_at_a_time, 1); }},
        {"requests not a number", "requests-at-a-time=4x", true,
         [](const ExtraSettings& s) { EXPECT_EQ(s.requests_at_a_time, 1); }},
        {"blanks around", "  post-status =  publish ", false,
         [](const ExtraSettings& s) { EXPECT_EQ(s.post_status, PostStatus::Publish); }},
        {"unknown status", "post-status=private", true,
         [](const ExtraSettings& s) { EXPECT_EQ(s.post_status, PostStatus::Draft); }},
        {"publishing on", "publish-after-each-page=1", false,
         [](const ExtraSettings& s) { EXPECT_TRUE(s.publish_after_each_page); }},
        {"publishing yes", "publish-after-each-page=yes", true,
         [](const ExtraSettings& s) { EXPECT_FALSE(s.publish_after_each_page); }},
        {"password typed in the clear", "wordpress-application-password=plain text", false,
         [](const ExtraSettings& s) { EXPECT_EQ(s.wordpress_password, "plain text"); }},
        {"another user's password", "wordpress-application-password=SEALED:other:xyz", true,
         [](const ExtraSettings& s) { EXPECT_EQ(s.wordpress_password, ""); }},
        {"empty value is the default", "api-model=", false,
         [](const ExtraSettings& s) { EXPECT_EQ(s.model(), "gpt-3.5-turbo-instruct"); }},
        {"largest pictures on", "largest-pictures=1", false,
         [](const ExtraSettings& s) { EXPECT_TRUE(s.largest_pictures); }},
        {"largest pictures yes", "largest-pictures=yes", true,
         [](const ExtraSettings& s) { EXPECT_FALSE(s.largest_pictures); }},
        {"product facts on", "product-facts=1", false, [](const ExtraSettings& s) { EXPECT_TRUE(s.product_facts); }},
        {"product facts yes", "product-facts=yes", true, [](const ExtraSettings& s) { EXPECT_FALSE(s.product_facts); }},
        {"schedule off by default, on by 1", "schedule=1", false,
         [](const ExtraSettings& s) {
             // Turning the schedule on alone is enough: the step stays at its default of one day.
             EXPECT_TRUE(s.schedule_on);
             EXPECT_EQ(s.schedule_every, 1);
             EXPECT_EQ(s.schedule_unit, ScheduleUnit::Days);
         }},
        {"no step between posts", "schedule-every=0", true,
         [](const ExtraSettings& s) { EXPECT_EQ(s.schedule_every, 1); }},
        {"unknown step", "schedule-unit=weeks", true,
         [](const ExtraSettings& s) { EXPECT_EQ(s.schedule_unit, ScheduleUnit::Days); }},
        {"empty disclosure is the default one", "disclosure=", false,
         [](const ExtraSettings& s) { EXPECT_EQ(s.disclosure, ExtraSettings::DefaultDisclosure); }},
        {"pictures none", "product-pictures=none", false,
         [](const ExtraSettings& s) { EXPECT_EQ(s.picture_source, PictureSource::None); }},
        {"unknown picture source", "product-pictures=hotlink", true,
         [](const ExtraSettings& s) { EXPECT_EQ(s.picture_source, PictureSource::Copies); }},
        {"a newer version's key", "colour=blue", false, [](const ExtraSettings& s) { EXPECT_EQ(s, ExtraSettings{}); }},
    };
    for (const auto& c : cases) {
        // A new folder for each row, so no value from the row before can be read.
        test::TempFolder folder;
        test::FakeProtection protection;
        const auto file = folder / "settings.txt";
        ASSERT_TRUE(write_lines(file, {c.line}));
        const ExtraSettingsRead read = read_extra_settings(file, protection);
        // Set before the check function runs, because a failure inside a lambda would otherwise
        // not say which row it belongs to.
        SCOPED_TRACE(c.name);
        // Compares whether there were problems, not how many or how they are worded.
        EXPECT_EQ(!read.problems.empty(), c.problem);
        c.check(read.settings);
    }
}

// The wait before each product page only ever adds to the fixed waits.
TEST(ExtraSettings, ProductPageWaitIsOnlyEverLonger)
{
    // A negative or non-numeric wait falls back to 0 with a problem, so it cannot shorten
    // anything. 99999 is cut to MaxProductPageWait without one, and a plain 0 is a valid choice.
    const struct
    {
        const char* line;
        int seconds;
        bool problem;
    } cases[] = {
        {"product-page-wait-seconds=20", 20, false},
        {"product-page-wait-seconds=0", 0, false},
        {"product-page-wait-seconds=-5", 0, true},
        {"product-page-wait-seconds=ten", 0, true},
        {"product-page-wait-seconds=99999", ExtraSettings::MaxProductPageWait, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        test::TempFolder folder;
        test::FakeProtection protection;
        const auto file = folder / "settings.txt";
        ASSERT_TRUE(write_lines(file, {c.line}));
        const ExtraSettingsRead read = read_extra_settings(file, protection);
        EXPECT_EQ(read.settings.product_page_wait_seconds, c.seconds);
        EXPECT_EQ(!read.problems.empty(), c.problem);
    }
    test::TempFolder folder;
    test::FakeProtection protection;
    ExtraSettings s;
    // A value inside the limits must come back unchanged after a write and a read.
    s.product_page_wait_seconds = 45;
    ASSERT_TRUE(write_extra_settings(folder / "settings.txt", s, protection).written);
    EXPECT_EQ(read_extra_settings(folder / "settings.txt", protection).settings.product_page_wait_seconds, 45);
}

} // namespace
} // namespace qf
