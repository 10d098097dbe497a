#pragma once

#include "core/ports/clock.h"

#include <chrono>
#include <cstdio>

namespace qf::test {

// A virtual clock: time moves only when the test (or the fake form's delay) advances it. The
// formats are pinned to "HH:mm:ss" and "dd/MM/yyyy" unless a test gives its own.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(LocalDateTime start = {2023, 12, 14, 10, 35, 12}) : m_start(start) {}

    void advance_ms(std::int64_t ms) { m_ms += ms; }

    LocalDateTime now() const override
    {
        using namespace std::chrono;
        const sys_days day = year_month_day{year{m_start.year}, month{static_cast<unsigned>(m_start.month)},
                                            std::chrono::day{static_cast<unsigned>(m_start.day)}};
        const auto moment = sys_time<milliseconds>(day) + hours{m_start.hour} + minutes{m_start.minute} +
                            seconds{m_start.second} + milliseconds{m_ms};
        const auto date = year_month_day{floor<days>(moment)};
        const hh_mm_ss time{floor<seconds>(moment - floor<days>(moment))};
        return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
    }
    std::int64_t monotonic_ms() const override { return m_ms; }
    int utc_offset_seconds(const LocalDateTime&) const override { return m_utc_offset; }
    void set_utc_offset_seconds(int offset) { m_utc_offset = offset; }

    std::string time_text(const LocalDateTime& t) const override
    {
        char text[32];
        std::snprintf(text, sizeof text, m_time_pattern, t.hour, t.minute, t.second);
        return text;
    }
    std::string short_date_text(const LocalDateTime& t) const override
    {
        char text[32];
        std::snprintf(text, sizeof text, m_date_pattern, t.day, t.month, t.year);
        return text;
    }

    // printf patterns taking (hour, minute, second) and (day, month, year).
    void set_formats(const char* time_pattern, const char* date_pattern)
    {
        m_time_pattern = time_pattern;
        m_date_pattern = date_pattern;
    }

private:
    LocalDateTime m_start;
    std::int64_t m_ms = 0;
    int m_utc_offset = 0;
    const char* m_time_pattern = "%02d:%02d:%02d";
    const char* m_date_pattern = "%02d/%02d/%04d";
};

} // namespace qf::test
