/*
 * Checks the progress text, the bar and the estimate of time left that a run shows. The calls
 * report what has just started, so the work done is what came before it: starting product 3 means
 * two are finished. From that share and the time gone by on the fake clock, RunProgress predicts
 * the rest in proportion. Each state has a long text and a short one for the form, and a bar value
 * in thousandths where -1 hides the bar.
 */
#include "core/run/run_progress.h"

#include "fakes/fake_form.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

struct ProgressFixture
{
    test::FakeClock clock;
    test::FakeForm form{clock};
    RunProgress progress;

    // The form and the clock are declared above progress, so both exist by the time they are
    // attached.
    ProgressFixture() { progress.attach(form, clock); }
    // Gives the latest state sent to the form, so progress must have reported at least once before
    // this is called.
    const test::FakeForm::ProgressShown& shown() const { return form.progress_shown().back(); }
};

TEST(RunProgress, SaysWhereAPageRunIsAndEstimatesTheTimeLeftFromTheRunSoFar)
{
    ProgressFixture f;
    f.progress.start_pages(2);
    f.progress.page_started(1);
    f.progress.product_started(1, 5);
    // Nothing done yet: no estimate.
    EXPECT_EQ(f.progress.text(), "Page 1 of 2, product 1 of 5");
    EXPECT_EQ(f.shown().text, "1/2");
    EXPECT_EQ(f.shown().per_mille, 0);

    // Two of five products read in 60 s: 6 % of the run, so 940 s are left.
    f.clock.advance_ms(60'000);
    // Products make up 0.3 of a page and a page is half of this run, so two of five give 0.3 * 2/5
    // / 2 = 0.06. The rest takes 60 s * 0.94 / 0.06 = 940 s, which rounds to 16 min.
    f.progress.product_started(3, 5);
    EXPECT_DOUBLE_EQ(f.progress.fraction(), 0.06);
    EXPECT_EQ(f.progress.seconds_left(), 940);
    EXPECT_EQ(f.progress.text(), "Page 1 of 2, product 3 of 5, about 16 min left");
    EXPECT_EQ(f.shown().text, "1/2, 16 min");
    EXPECT_EQ(f.shown().whole_text, f.progress.text());
    EXPECT_EQ(f.shown().per_mille, 60);

    // The texts take the rest of the page.
    f.progress.texts_started(22);
    f.progress.text_started();
    // The comparison stops at the comma, which shows that an estimate follows without fixing its
    // value.
    EXPECT_EQ(f.progress.text().substr(0, 27), "Page 1 of 2, texts 1 of 22,");
    // After this loop the twelfth text has started, so eleven count as done and the share is (0.3
    // + 0.35) / 2 = 0.325.
    for (int text = 2; text <= 12; ++text) {
        f.progress.text_started();
    }
    EXPECT_DOUBLE_EQ(f.progress.fraction(), (0.3 + 0.7 * 11 / 22) / 2);

    // The second page starts at half the run: the first page's 120 s predict 120 s more.
    f.clock.advance_ms(60'000);
    f.progress.page_started(2);
    EXPECT_EQ(f.progress.text(), "Page 2 of 2, about 2 min left");
    // Starting the first product finishes nothing, so the share stays at one half and the estimate
    // does not change.
    f.progress.product_started(1, 5);
    EXPECT_EQ(f.progress.text(), "Page 2 of 2, product 1 of 5, about 2 min left");
    EXPECT_EQ(f.shown().per_mille, 500);

    f.progress.finished();
    EXPECT_EQ(f.progress.text(), "");
    EXPECT_EQ(f.shown().per_mille, -1) << "the bar goes away";
}

TEST(RunProgress, AWaitIsSaidFirstAndGoesWithItsScope)
{
    ProgressFixture f;
    {
        // The wait lasts as long as this object, so it needs a name and its own braces; an unnamed
        // one would end within the statement.
        const RunProgress::Waiting waiting(f.progress, RunWait::Continue);
        EXPECT_EQ(f.progress.text(), "Waiting for Continue");
        EXPECT_EQ(f.shown().text, "Press Continue");
        EXPECT_GE(f.shown().per_mille, 0) << "shown before the page loop";
    }
    EXPECT_EQ(f.shown().per_mille, -1);

    f.progress.start_pages(3);
    f.progress.page_started(1);
    f.progress.texts_started(22);
    f.progress.text_started();
    {
        const RunProgress::Waiting waiting(f.progress, RunWait::ChatLimit);
        EXPECT_EQ(f.progress.text(), "Waiting for the chat limit: Page 1 of 3, texts 1 of 22");
        EXPECT_EQ(f.shown().text, "Chat limit wait");
    }
    // The clock has not moved since the run began, so no estimate follows the count.
    EXPECT_EQ(f.progress.text(), "Page 1 of 3, texts 1 of 22");
}

TEST(RunProgress, LinksOnlyCountsBestSellerPages)
{
    ProgressFixture f;
    f.progress.link_page_started(1, 4);
    EXPECT_EQ(f.progress.text(), "Best-seller page 1 of 4");
    f.clock.advance_ms(30'000);
    f.progress.link_page_started(2, 4);
    EXPECT_EQ(f.progress.text(), "Best-seller page 2 of 4, about 2 min left"); // 30 s a page, 90 s left
    EXPECT_EQ(f.shown().text, "list 2/4, 2 min");
    // One list page of four is finished, hence 250. The 90 s left are a minute and a half, which
    // rounds up to 2.
    EXPECT_EQ(f.shown().per_mille, 250);
}

TEST(RunProgress, WithoutAFormItOnlyCountsAndAChatRequestOutsideAPageChangesNothing)
{
    RunProgress progress;
    // No pages have been started yet, so this call must not leave a count behind for the run that
    // follows.
    progress.text_started(); // Test Chat API
    EXPECT_EQ(progress.text(), "");
    progress.start_pages(1);
    progress.page_started(1);
    progress.product_started(2, 5);
    EXPECT_EQ(progress.text(), "Page 1 of 1, product 2 of 5") << "no clock, no estimate";
}

TEST(RunProgress, TimeLeftReadsInMinutesAndHours)
{
    // From 60 s on, the time is rounded to the nearest minute, halves upward, and hours are split
    // off afterwards: 3569 s reads 59 min, while 3570 s is 59.5 min, becomes 60 and reads 1 h 00.
    // Below 60 s nothing is rounded, so 59 s does not become a minute.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "less than a minute left"},  {59, "less than a minute left"}, {60, "about 1 min left"},
        {89, "about 1 min left"},        {90, "about 2 min left"},        {3569, "about 59 min left"},
        {3570, "about 1 h 00 min left"}, {3900, "about 1 h 05 min left"}, {36000, "about 10 h 00 min left"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(RunProgress::time_left_text(seconds), text) << seconds;
    }
}

} // namespace
} // namespace qf
