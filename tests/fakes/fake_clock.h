#pragma once

#include "core/ports/clock.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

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
        return {static_cast<int>(date.year()),
                static_cast<int>(static_cast<unsigned>(date.month())),
                static_cast<int>(static_cast<unsigned>(date.day())),
                static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count())};
    }
    std::int64_t monotonic_ms() const override { return m_ms; }
    int utc_offset_seconds(const LocalDateTime&) const override { return m_utc_offset; }
    void set_utc_offset_seconds(int offset) { m_utc_offset = offset; }

    std::string time_text(const LocalDateTime& t) const override
    {
        return format(m_time_pattern, {t.hour, t.minute, t.second});
    }
    std::string short_date_text(const LocalDateTime& t) const override
    {
        return format(m_date_pattern, {t.day, t.month, t.year});
    }

    // printf patterns taking (hour, minute, second) and (day, month, year); "%2$d" names an argument by its
    // place, as in POSIX.
    void set_formats(const char* time_pattern, const char* date_pattern)
    {
        m_time_pattern = time_pattern;
        m_date_pattern = date_pattern;
    }

private:
    // printf of three ints with only %d conversions (flags and widths allowed) and "%%". The places ("%2$d")
    // are read here, not by the C library: not every one knows them (Windows' does not).
    static std::string format(const char* pattern, const std::array<int, 3>& values)
    {
        std::string text;
        std::size_t next = 0;
        for (const char* p = pattern; *p != '\0'; ++p) {
            if (*p != '%') {
                text += *p;
                continue;
            }
            if (p[1] == '%') {
                text += '%';
                ++p;
                continue;
            }
            std::string spec = "%";
            const char* q = p + 1;
            std::size_t place = 0;
            while (*q >= '0' && *q <= '9') {
                place = place * 10 + static_cast<std::size_t>(*q - '0');
                ++q;
            }
            if (*q == '$' && place > 0) {
                p = q;
            } else {
                place = ++next;
            }
            while (p[1] != '\0' && p[1] != 'd') {
                spec += *++p;
            }
            if (p[1] == 'd') {
                ++p;
            }
            spec += 'd';
            char number[32];
            std::snprintf(number, sizeof number, spec.c_str(), place <= values.size() ? values[place - 1] : 0);
            text += number;
        }
        return text;
    }

    LocalDateTime m_start;
    std::int64_t m_ms = 0;
    int m_utc_offset = 0;
    const char* m_time_pattern = "%02d:%02d:%02d";
    const char* m_date_pattern = "%02d/%02d/%04d";
};

} // namespace qf::test
