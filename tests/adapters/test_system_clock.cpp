#include "adapters/qt/system_clock.h"

#include "core/run/build_run.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(SystemClock, TimeFormatKeepsSecondsAndDropsTheZone)
{
    // The texts, not the format strings: newer Qt spells the same en_US format "h:mm:ss Ap".
    struct Case
    {
        QLocale locale;
        const char* morning;
        const char* evening;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "10:35:12", "22:05:09"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "10:35:12 AM", "10:05:09 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "10:35:12", "22:05:09"},
    };
    for (const auto& c : cases) {
        const SystemClock clock(c.locale);
        EXPECT_EQ(clock.time_text({2023, 12, 14, 10, 35, 12}), c.morning) << c.locale.name().toStdString();
        EXPECT_EQ(clock.time_text({2023, 12, 14, 22, 5, 9}), c.evening) << c.locale.name().toStdString();
        EXPECT_FALSE(SystemClock::time_format(c.locale).contains(QLatin1Char('t'))) << c.locale.name().toStdString();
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

TEST(SystemClock, SpecialBlanksBecomePlainSpaces)
{
    // Qt 6.8's en_US long time format is "h:mm:ss\u202Fa t"; older data has a plain space there.
    EXPECT_EQ(SystemClock::plain_blanks(QStringLiteral("h:mm:ss\u202FAP")).toStdString(), "h:mm:ss AP");
    EXPECT_EQ(SystemClock::plain_blanks(QStringLiteral("HH\u00A0mm\u2009ss\u2007d")).toStdString(), "HH mm ss d");
    // Whatever the locale data, the texts that names are made of hold only plain spaces.
    const LocalDateTime when{2023, 12, 14, 22, 5, 9};
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::English, QLocale::India), QLocale(QLocale::Spanish, QLocale::Mexico)}) {
        const SystemClock clock(locale);
        for (const std::string& text : {clock.time_text(when), clock.short_date_text(when)}) {
            EXPECT_EQ(text.find_first_of("\xC2\xE2"), std::string::npos) << locale.name().toStdString() << ": " << text;
        }
    }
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
