#include "core/net/busy_service.h"

#include "core/text/strings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace qf {

std::optional<std::string> HttpResponse::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (lower_ascii(key) == lower_ascii(name)) {
            return value;
        }
    }
    return std::nullopt;
}

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1 January 1970 becomes year 1969, era 4, year of era 369, day 306: 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool whole_number(std::string_view text, std::int64_t& value)
{
    if (text.empty()) {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12a" fails here, as do an empty text and a value too
    // large for 64 bits.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the form HTTP dates are sent in.
std::optional<std::int64_t> http_date(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> Months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto comma = text.find(", ");
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(comma + 2);
    // The length is tested first, so the fixed positions read below all exist.
    if (text.size() != 24 || text[2] != ' ' || text[6] != ' ' || text[11] != ' ' || text[14] != ':' ||
        text[17] != ':' || text.substr(20) != " GMT") {
        return std::nullopt;
    }
    std::int64_t day = 0;
    std::int64_t year = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    if (!whole_number(text.substr(0, 2), day) || !whole_number(text.substr(7, 4), year) ||
        !whole_number(text.substr(12, 2), hour) || !whole_number(text.substr(15, 2), minute) ||
        !whole_number(text.substr(18, 2), second)) {
        return std::nullopt;
    }
    const auto month = std::find(Months.begin(), Months.end(), text.substr(3, 3));
    // Second 60 is let through because a leap second is written that way.
    if (month == Months.end() || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    const auto m = static_cast<unsigned>(month - Months.begin() + 1);
    return days_from_civil(year, m, static_cast<unsigned>(day)) * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

std::optional<std::chrono::seconds> retry_after(const HttpResponse& response, std::time_t now)
{
    const auto value = response.header("Retry-After");
    if (!value) {
        return std::nullopt;
    }
    const std::string_view text = trim_blanks(*value);
    std::int64_t seconds = 0;
    if (whole_number(text, seconds)) {
        // A negative count is treated like a missing header, so next_wait falls back to its
        // back-off.
        if (seconds < 0) {
            return std::nullopt;
        }
        return std::chrono::seconds(seconds);
    }
    if (const auto when = http_date(text)) {
        return std::chrono::seconds(std::max<std::int64_t>(0, *when - static_cast<std::int64_t>(now)));
    }
    return std::nullopt;
}

bool BusyServiceWaits::is_busy(const HttpResponse& response) const
{
    // Without an answer there is no status to judge, so this case is settled before the codes.
    if (!response.received) {
        return m_limits.also_server_errors;
    }
    if (response.status == 429 || response.status == 503) {
        return true;
    }
    return m_limits.also_server_errors && response.status >= 500 && response.status <= 599;
}

// With the default limits and no Retry-After the waits are 2, 4, 8, 16, 32 and then 60 seconds, as
// 64 is over the cap; the eleventh call gives nullopt.
std::optional<std::chrono::seconds> BusyServiceWaits::next_wait(const HttpResponse& response, std::time_t now)
{
    if (!is_busy(response) || m_done >= m_limits.most_waits) {
        return std::nullopt;
    }
    // 2, 4, 8... without overflowing however many waits are allowed.
    const int doubling = std::min(m_done + 1, 30);
    std::chrono::seconds wait = std::chrono::seconds(std::int64_t{1} << doubling);
    if (const auto asked = retry_after(response, now)) {
        wait = *asked;
    }
    // Counted even when the service asked for 0 seconds, so immediate retries also come to an end.
    ++m_done;
    return std::min(wait, m_limits.longest);
}

} // namespace qf
