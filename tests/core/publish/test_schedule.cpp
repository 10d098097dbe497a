/*
 * Checks the date arithmetic behind scheduled posts, the texts that go with pictures, and the step
 * from settings to publishing options. Slots are whole minutes of the site's own wall clock, so
 * text, REST dates and intervals can be compared and added as plain numbers. A schedule is a first
 * slot and an interval, and the next slot follows from these, the posts already planned and the
 * current time.
 */
#include "core/publish/page_publisher.h"
#include "core/publish/schedule.h"

#include "core/files/line_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

// For texts that must be valid. A bad one is reported as a test failure and gives 0, so the rest
// of the test still runs.
WallMinute at(const char* text)
{
    const auto minute = parse_slot(text);
    EXPECT_TRUE(minute) << text;
    return minute.value_or(0);
}

TEST(Slots, ReadAndWrittenAsTheSiteShowsThem)
{
    EXPECT_EQ(slot_text(at("2026-12-17 09:00")), "2026-12-17 09:00");
    EXPECT_EQ(rest_date(at("2028-02-29 23:59")), "2028-02-29T23:59:00");
    // The seconds of a REST date are dropped, not rounded: 00:05:31 becomes 00:05.
    EXPECT_EQ(parse_rest_date("2027-01-01T00:05:31"), at("2027-01-01 00:05"));
    // Minutes are counted from the start of 1970: one day is 1440, plus one minute.
    EXPECT_EQ(at("1970-01-02 00:01"), 24 * 60 + 1);
    // The form is strict: 2027 has no 29 February, hours end at 23 and need two digits, and
    // neither a "T" nor a trailing space is accepted.
    for (const char* bad : {"", "2027-02-29 09:00", "2027-13-01 09:00", "2027-01-01 24:00", "2027-01-01 9:00",
                            "2027-01-01T09:00", "2027-01-01 09:00 ", "tomorrow"}) {
        EXPECT_FALSE(parse_slot(bad)) << bad;
    }
    // Tomorrow goes by the calendar date. One minute before midnight it is nine hours away, and at
    // midnight it is 33 hours away.
    EXPECT_EQ(tomorrow_at_nine(at("2026-12-31 23:59")), at("2027-01-01 09:00"));
    EXPECT_EQ(tomorrow_at_nine(at("2026-12-16 00:00")), at("2026-12-17 09:00"));
}

TEST(Slots, TheNextFreeSlotComesAfterTheScheduledPostsAndNow)
{
    const PostSchedule daily{at("2026-12-17 09:00"), 24 * 60};
    const PostSchedule six_hours{at("2026-12-17 09:00"), 6 * 60};
    // Only posts exactly on the schedule's steps count, and the latest of them decides, so with
    // the 19th taken the 20th follows although the 17th and 18th are free. A post at 10:00 is off
    // the daily steps and is ignored. The slot must lie after now: at 09:00 on the 19th that day's
    // slot has gone.
    struct Case
    {
        const char* name;
        PostSchedule schedule;
        std::vector<WallMinute> taken;
        const char* now;
        const char* slot;
    } cases[] = {
        {"nothing scheduled yet", daily, {}, "2026-12-16 18:00", "2026-12-17 09:00"},
        {"after the last scheduled one",
         daily,
         {at("2026-12-17 09:00"), at("2026-12-18 09:00")},
         "2026-12-16 18:00",
         "2026-12-19 09:00"},
        {"gaps are not filled", daily, {at("2026-12-19 09:00")}, "2026-12-16 18:00", "2026-12-20 09:00"},
        {"posts at other times are not the schedule's",
         daily,
         {at("2026-12-20 10:00"), at("2026-12-16 09:00")},
         "2026-12-16 18:00",
         "2026-12-17 09:00"},
        {"a first slot in the past moves to the next in the future", daily, {}, "2026-12-19 09:00", "2026-12-20 09:00"},
        {"a slot just past now", daily, {}, "2026-12-18 08:59", "2026-12-18 09:00"},
        {"hours", six_hours, {at("2026-12-17 15:00")}, "2026-12-16 18:00", "2026-12-17 21:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slot_text(next_free_slot(c.schedule, c.taken, at(c.now))), c.slot) << c.name;
    }
}

TEST(PictureTexts, FromThePagesFilesByProduct)
{
    EXPECT_EQ(picture_product("1734337632-0.jpg"), 0);
    EXPECT_EQ(picture_product("1734337632-4.jpg"), 4);
    // The last number must be 0 to 4 and the part before the dash must be a number too, so other
    // pictures in the folder get no product.
    for (const char* other : {"featured.jpg", "image-0.jpg", "1734337632-5.jpg", "1734337632-12.jpg", "-1.jpg"}) {
        EXPECT_EQ(picture_product(other), -1) << other;
    }
    test::TempFolder page;
    // The short title holds a backslash and an "n" as two characters, which become a space. The
    // second short title is empty, so the alt text of product 1 falls back to its title in the
    // details file.
    write_lines(page / "a-output.txt", {"pshorttitle0=Buds\\nPro", "pshorttitle1=", "H1-title=x"});
    write_lines(page / "details.txt", {"patitle0=Brand-Buds", "pdtitle0=Brand Buds Pro &amp; Case", "pdtitle1=Mill"});
    const auto first = picture_texts(page.path(), 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->alt_text, "Buds Pro");
    EXPECT_EQ(first->caption, "Brand Buds Pro & Case");
    const auto second = picture_texts(page.path(), 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->alt_text, "Mill");
    EXPECT_EQ(second->caption, "Mill");
    // Neither file has a line for this product, so there is no value at all.
    EXPECT_FALSE(picture_texts(page.path(), 2));
}

TEST(PublishOptions, FromTheSettings)
{
    ExtraSettings settings;
    PublishOptions options = publish_options(settings);
    EXPECT_FALSE(options.schedule);
    EXPECT_EQ(options.status, PostStatus::Draft);
    settings.schedule_on = true;
    settings.schedule_every = 3;
    settings.schedule_unit = ScheduleUnit::Hours;
    options = publish_options(settings);
    ASSERT_TRUE(options.schedule);
    EXPECT_LT(options.schedule->first, 0) << "no first slot chosen: tomorrow at 09:00 of the site";
    // The interval is kept in minutes: 3 hours are 180, and with days as the unit below, 3 days
    // are 4320.
    EXPECT_EQ(options.schedule->every, 180);
    settings.schedule_first = "2027-03-01 07:15";
    settings.schedule_unit = ScheduleUnit::Days;
    options = publish_options(settings);
    EXPECT_EQ(options.schedule->first, at("2027-03-01 07:15"));
    EXPECT_EQ(options.schedule->every, 3 * 24 * 60);
}

} // namespace
} // namespace qf
