/*
 * Checks the clock adapter from two sides. Fixed locales and one fixed moment test the time format
 * and the run name that make_run_name builds through the clock, so those results don't depend on
 * the machine. The last test reads the real clock and can only check bounds.
 */
#include "adapters/qt/system_clock.h"

#include "core/run/build_run.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(SystemClock, TimeFormatKeepsSecondsAndDropsTheZone)
{
    struct Case
    {
        QLocale locale;
        const char* format;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "HH:mm:ss"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "h:mm:ss AP"},
        {QLocale(QLocale::German, QLocale::Germany), "HH:mm:ss"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemClock::time_format(c.locale).toStdString(), c.format) << c.locale.name().toStdString();
    }
}

TEST(SystemClock, RunNameFromTheLocalesFormats)
{
    const LocalDateTime when{2023, 12, 14, 10, 35, 12};
    EXPECT_EQ(make_run_name(SystemClock(QLocale(QLocale::English, QLocale::UnitedKingdom)), when), "10351214122023");
    // The separators go and AM stays: 10:35:12 gives 103512AM, then month, day and two-digit year
    // give 121423.
    EXPECT_EQ(make_run_name(SystemClock(QLocale(QLocale::English, QLocale::UnitedStates)), when), "103512AM121423");
    // No language set: the C locale's short date spells the month, which a run name never holds.
    EXPECT_EQ(make_run_name(SystemClock(QLocale::c()), when), "10351214122023");
}

TEST(SystemClock, MonotonicClockNeverGoesBack)
{
    SystemClock clock;
    const auto first = clock.monotonic_ms();
    const auto second = clock.monotonic_ms();
    // Equal readings pass, as both calls may fall in the same millisecond.
    EXPECT_GE(second, first);
    const LocalDateTime now = clock.now();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}

} // namespace
} // namespace qf
