/*
 * Turns date texts into minutes of the site's clock and back, and picks posting slots by
 * whole-number arithmetic on those minutes. No time zone or daylight saving enters into it, so
 * `now`, the schedule and the taken dates must all be times of that one clock. The two readers
 * share one parser and the two writers one formatter.
 */
#include "core/publish/schedule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace qf {

namespace {

constexpr long long MinutesPerDay = 24 * 60;

// Reads exactly `digits` decimal digits at `at`.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t digits)
{
    if (at + digits > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYY-MM-DD?HH:MM" with `separator` between date and time.
std::optional<WallMinute> parse_date_time(std::string_view text, char separator)
{
    // The length is tested first because the tests after it index the text. Longer text passes,
    // which is how the seconds of a REST date are ignored; parse_slot checks for exactly 16
    // characters itself.
    if (text.size() < 16 || text[4] != '-' || text[7] != '-' || text[10] != separator || text[13] != ':') {
        return std::nullopt;
    }
    const auto year = digits_at(text, 0, 4);
    const auto month = digits_at(text, 5, 2);
    const auto day = digits_at(text, 8, 2);
    const auto hour = digits_at(text, 11, 2);
    const auto minute = digits_at(text, 14, 2);
    if (!year || !month || !day || !hour || !minute || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // The digits alone would let month 13 or 30 February through: 2023-02-29 is refused here,
    // 2024-02-29 passes.
    if (!date.ok()) {
        return std::nullopt;
    }
    const long long days = std::chrono::sys_days(date).time_since_epoch().count();
    // For example 1970-01-02 09:30 is 1 * 1440 + 9 * 60 + 30 = 2010.
    return days * MinutesPerDay + *hour * 60 + *minute;
}

std::string format(WallMinute minute, const char* pattern)
{
    // Rounds down for minutes before 1970 too, where plain division would round towards zero: -1
    // gives day -1 and minute 1439 of it, 1969-12-31 23:59.
    const long long days = minute >= 0 ? minute / MinutesPerDay : -((-minute + MinutesPerDay - 1) / MinutesPerDay);
    const long long in_day = minute - days * MinutesPerDay;
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
    char text[40];
    std::snprintf(text, sizeof text, pattern, static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(in_day / 60), static_cast<int>(in_day % 60));
    return text;
}

} // namespace

std::optional<WallMinute> parse_slot(std::string_view text)
{
    if (text.size() != 16) {
        return std::nullopt;
    }
    return parse_date_time(text, ' ');
}

std::string slot_text(WallMinute minute)
{
    return format(minute, "%04d-%02u-%02u %02d:%02d");
}

std::string rest_date(WallMinute minute)
{
    return format(minute, "%04d-%02u-%02uT%02d:%02d:00");
}

std::optional<WallMinute> parse_rest_date(std::string_view text)
{
    return parse_date_time(text, 'T');
}

WallMinute tomorrow_at_nine(WallMinute now)
{
    const long long today = now >= 0 ? now / MinutesPerDay : -((-now + MinutesPerDay - 1) / MinutesPerDay);
    return (today + 1) * MinutesPerDay + 9 * 60;
}

WallMinute next_free_slot(const PostSchedule& schedule, const std::vector<WallMinute>& taken, WallMinute now)
{
    // A step of zero would divide by zero below and a negative one would run backwards, so the
    // smallest step is 1 minute.
    const long long every = std::max<long long>(schedule.every, 1);
    // The first slot strictly after `bound`.
    const auto slot_after = [&](WallMinute bound) {
        if (bound < schedule.first) {
            return schedule.first;
        }
        // A bound that is itself a slot gives the one after it: with first 540 and every 1440,
        // bound 540 gives 540 + (0 + 1) * 1440 = 1980.
        return schedule.first + ((bound - schedule.first) / every + 1) * every;
    };
    WallMinute slot = slot_after(now);
    // `taken` may be in any order and hold duplicates, since the slot only moves forward. Gaps are
    // not filled: with first 540, every 1440 and now 0, taken slots 540 and 3420 give 4860,
    // although 1980 is free.
    for (const WallMinute date : taken) {
        const bool on_schedule = date >= schedule.first && (date - schedule.first) % every == 0;
        if (on_schedule && date >= slot) {
            slot = slot_after(date);
        }
    }
    return slot;
}

} // namespace qf
