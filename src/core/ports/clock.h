#pragma once

#include <cstdint>
#include <string>

namespace qf {

// A local calendar time, as the user's clock shows it.
struct LocalDateTime
{
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Time of day, the elapsed clock and the user's formats.
class Clock
{
public:
    virtual ~Clock() = default;
    // Current local date and time.
    virtual LocalDateTime now() const = 0;
    // How far the user's local time is ahead of UTC at local time `t`, in seconds (negative west of
    // Greenwich), daylight saving time included.
    virtual int utc_offset_seconds(const LocalDateTime& t) const = 0;
    // Monotonic milliseconds since an arbitrary origin; never goes back.
    virtual std::int64_t monotonic_ms() const = 0;
    // The time in the user's time format (e.g. "10:35:12").
    virtual std::string time_text(const LocalDateTime& t) const = 0;
    // The date in the user's short date format (e.g. "14/12/2023").
    virtual std::string short_date_text(const LocalDateTime& t) const = 0;
};

} // namespace qf
