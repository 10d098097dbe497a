/*
 * Checks the numbered activity log, the Stop and Continue controls and the reading of a recorded
 * post id, with a fake form standing in for the window. The log and the controls act on the same
 * form, so what a button does shows in its flags, its enabled controls and its log lines.
 */
#include "core/run/activity_log.h"
#include "core/run/run_controls.h"
#include "core/run/session_state.h"

#include "core/files/line_file.h"
#include "fakes/fake_form.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(ActivityLog, NumbersLinesAndKeepsTheNewestInView)
{
    test::FakeClock clock;
    test::FakeForm form(clock);
    ActivityLog log(form);
    log.lp1("first");
    EXPECT_EQ(form.log_items().front(), "1 first");
    for (int i = 2; i <= 5; ++i) {
        log.lp1("line");
    }
    EXPECT_EQ(form.top_index(), 0) << "five lines fit without scrolling";
    log.lp1("sixth");
    EXPECT_EQ(form.log_items().back(), "6 sixth");
    // Five lines show at once, so with six the view starts at index 1 and the newest is the last
    // one visible.
    EXPECT_EQ(form.top_index(), 1);
}

TEST(ActivityLog, StartsAgainAfterLine32001)
{
    test::FakeClock clock;
    test::FakeForm form(clock);
    ActivityLog log(form);
    for (int i = 1; i <= 32001; ++i) {
        log.lp1("x");
    }
    EXPECT_EQ(form.log_items().size(), 32001u);
    EXPECT_EQ(form.log_items().back(), "32001 x");
    log.lp1("after the reset");
    ASSERT_EQ(form.log_items().size(), 1u);
    EXPECT_EQ(form.log_items().front(), "1 after the reset");
    EXPECT_EQ(log.counter(), 1);
    EXPECT_EQ(form.top_index(), 0);
}

TEST(RunControls, StopWhileIdleSetsTheFlagLogsAndDisablesItself)
{
    test::FakeClock clock;
    test::FakeForm form(clock);
    ActivityLog log(form);
    RunControls controls(form, log);
    controls.stop_build();
    EXPECT_TRUE(form.flags().stop_requested);
    EXPECT_EQ(form.log_items().back(), "1 STOP BUILD HAS BEEN PRESSED..");
    EXPECT_FALSE(form.is_enabled(qf::controls::StopBuild));
    // Stopping must not lock the user out of starting a build.
    EXPECT_TRUE(form.is_enabled(qf::controls::BuildPages));

    controls.continue_build();
    EXPECT_TRUE(form.flags().continue_pressed);
    EXPECT_EQ(form.log_items().size(), 1u) << "Continue logs nothing";
}

TEST(RecordedPostId, IsLineTwoAsRecordedOrTheFieldAsItStands)
{
    struct Case
    {
        const char* content; // nullptr: no file
        long long expected;  // without a number in line 2, the field's 250 stands
    };
    // Blanks around the number are ignored, a bare line feed ends a line too, and leading digits
    // are enough: "12x" gives 12. A missing, empty or wordy second line leaves the 250 that the
    // form starts with.
    const Case cases[] = {
        {"1\r\n300\r\n", 300}, {" 2 \r\n 253 \r\n", 253}, {"0\r\n", 250},       {nullptr, 250},
        {"0\r\nabc\r\n", 250}, {"0\n77\n", 77},           {"0\r\n12x\r\n", 12}, {"0\r\n\r\n", 250},
    };
    for (const auto& c : cases) {
        test::TempFolder folder;
        if (c.content != nullptr) {
            ASSERT_TRUE(write_file_atomic(folder / "current-page.txt", c.content));
        }
        test::FakeClock clock;
        test::FakeForm form(clock);
        SessionState session{folder.path()};
        apply_recorded_post_id(form, session);
        EXPECT_EQ(session.post_id_counter, c.expected) << (c.content ? c.content : "(no file)");
        // The field and the session must agree afterwards, whichever of them the number came from.
        EXPECT_EQ(form.text(qf::controls::PostIdStart), std::to_string(c.expected));
    }
}

} // namespace
} // namespace qf
