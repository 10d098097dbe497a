/*
 * Checks how log messages end up on disk, using a fake clock and a fake form so that times and
 * window items are exact. A message enters through the activity log, which numbers it and shows it
 * in the form's window, and the attached record writes it with its time to a file. That file is
 * the program log, except between begin_run and end_run, when it is the run's own log. Each test
 * builds a fresh fixture, so numbering starts at 1 and no files carry over.
 */
#include "core/run/log_record.h"

#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "fakes/fake_form.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;

// Members are built in declaration order: the form needs the clock, the log needs the form, and
// the record needs both the clock and the folder. The log is given only the record's address, so
// the two must stay together in one fixture.
struct RecordFixture
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    LogRecord record{clock, app / "quillforge.log"};

    RecordFixture() { log.set_record(&record); }

    // A file that can't be read comes back as an empty list, so a missing log fails the comparison
    // instead of stopping the test.
    std::vector<std::string> lines(const fs::path& file) const
    {
        return read_lines(file).value_or(std::vector<std::string>{});
    }
};

TEST(LogRecord, EveryLineGoesWithItsTimeToTheProgramLogOrTheRunsLog)
{
    RecordFixture f;
    const fs::path run_folder = f.app / "products" / "10351214122023";
    // The folder must exist before the run begins, since the record does not create it.
    fs::create_directories(run_folder);

    f.log.lp1("Program started");
    f.record.begin_run(run_folder);
    EXPECT_EQ(f.record.target(), run_folder / "run-log.txt");
    f.log.lp1("10351214122023");
    // 61 seconds takes the clock from 10:35:12 to 10:36:13, which shows that the time is read for
    // each message.
    f.clock.advance_ms(61'000);
    f.log.lp1("Completed building Amazon Links..");
    f.record.end_run();
    f.log.lp1("after the run");

    // One counter serves both files: the run's log takes 2 and 3, so the program log goes from 1
    // to 4.
    EXPECT_EQ(f.lines(f.app / "quillforge.log"),
              (std::vector<std::string>{"10:35:12 1 Program started", "10:36:13 4 after the run"}));
    EXPECT_EQ(f.lines(run_folder / "run-log.txt"),
              (std::vector<std::string>{"10:35:12 2 10351214122023", "10:36:13 3 Completed building Amazon Links.."}));
    // Each line ends in CR LF, like every working file.
    EXPECT_EQ(read_file(f.app / "quillforge.log").value().substr(0, 28), "10:35:12 1 Program started\r\n");
}

// A message of a whole page keeps its first 4000 characters, and says how many went, in the window and on
// disk alike; a character of several bytes is never split.
TEST(LogRecord, ALongMessageIsCutAndSaysHowManyCharactersWent)
{
    struct Case
    {
        std::string message;
        std::string logged;
    };
    const std::string e_acute = "\xC3\xA9";
    std::string accents;
    for (int i = 0; i < 4001; ++i) {
        accents += e_acute;
    }
    std::string kept_accents;
    for (int i = 0; i < 4000; ++i) {
        kept_accents += e_acute;
    }
    // The prefix "alinky: " is 8 characters, so 3992 more reach the limit of 4000 exactly and 3993
    // pass it by one.
    const Case cases[] = {
        {"alinky: " + std::string(3992, 'x'), "alinky: " + std::string(3992, 'x')},
        {"alinky: " + std::string(3993, 'x'), "alinky: " + std::string(3992, 'x') + " ... (1 characters cut)"},
        {std::string(6'300'000, 'z'), std::string(4000, 'z') + " ... (6296000 characters cut)"},
        // 8002 bytes but only 4001 characters.
        {accents, kept_accents + " ... (1 characters cut)"},
        // 4000 letters of two bytes each: nothing cut.
        {kept_accents, kept_accents},
    };
    for (const auto& c : cases) {
        RecordFixture f;
        f.log.lp1(c.message);
        // The window item has the number but no time; the line on disk has both.
        EXPECT_EQ(f.form.log_items().back(), "1 " + c.logged);
        EXPECT_EQ(f.lines(f.app / "quillforge.log"), std::vector<std::string>{"10:35:12 1 " + c.logged});
    }
}

TEST(LogRecord, LineBreaksInsideALineAreIndentedSoEveryLineAtTheMarginIsALogLine)
{
    RecordFixture f;
    // Covers all three kinds of break. CR LF counts as one, so no blank line appears between
    // "first" and "second".
    f.log.lp1("1Cresp= first\r\nsecond\nthird\rfourth");
    EXPECT_EQ(f.lines(f.app / "quillforge.log"),
              (std::vector<std::string>{"10:35:12 1 1Cresp= first", "    second", "    third", "    fourth"}));
}

TEST(LogRecord, AMissingRunFolderLosesTheLinesButNotTheRun)
{
    RecordFixture f;
    f.record.begin_run(f.app / "no-such-folder");
    f.log.lp1("lost");
    f.record.end_run();
    f.log.lp1("kept");
    EXPECT_FALSE(fs::exists(f.app / "no-such-folder"));
    // The lost message still used number 1, so the kept one is 2.
    EXPECT_EQ(f.lines(f.app / "quillforge.log"), (std::vector<std::string>{"10:35:12 2 kept"}));
    EXPECT_EQ(f.form.log_items().size(), 2u) << "the window shows both";
}

TEST(LogRecord, TheProgramLogKeepsTheLastFewStarts)
{
    struct Case
    {
        int starts_before;
        int headings_after;
    };
    // The new start counts towards the limit of five: 4 before gives 5 with nothing dropped, while
    // 5 before also gives 5 because the oldest goes.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{4, 5}, Case{5, 5}, Case{9, 5}}) {
        SCOPED_TRACE(c.starts_before);
        RecordFixture f;
        std::vector<std::string> before{"a line from before any heading"};
        for (int start = 1; start <= c.starts_before; ++start) {
            before.push_back(std::string(LogRecord::StartHeading) + "start " + std::to_string(start));
            before.push_back("10:00:00 1 line of start " + std::to_string(start));
        }
        ASSERT_TRUE(write_lines(f.app / "quillforge.log", before));

        // Must come before the first message, so that the heading stands above it as the second
        // last line.
        f.record.start_program();
        f.log.lp1("Program started");

        const auto after = f.lines(f.app / "quillforge.log");
        int headings = 0;
        for (const auto& line : after) {
            headings += line.starts_with(LogRecord::StartHeading) ? 1 : 0;
        }
        EXPECT_EQ(headings, c.headings_after);
        EXPECT_EQ(after[after.size() - 2], std::string(LogRecord::StartHeading) + "2023-12-14 10:35:12");
        EXPECT_EQ(after.back(), "10:35:12 1 Program started");
        // With 9 starts before, 6 to 9 stay beside the new one, so the file opens at start 6.
        // Lines ahead of the oldest kept heading go too, including the one before any heading.
        if (c.starts_before >= 5) {
            // The oldest start kept is the fourth last of those before.
            const int oldest = c.starts_before - 3;
            EXPECT_EQ(after.front(), std::string(LogRecord::StartHeading) + "start " + std::to_string(oldest));
        } else {
            EXPECT_EQ(after.front(), "a line from before any heading");
        }
    }
}

} // namespace
} // namespace qf
