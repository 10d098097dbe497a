/*
 * Builds the text of WordPress import files and keeps one master file that gathers a run's pages.
 * Page text gets uniform line ends, and a page's item is spliced into the master text, which is
 * then written back to disk whole. Other functions choose a free post id, format a moment as the
 * dates an import item carries, and read such dates back to find the latest. They share no state:
 * each works from its arguments and the files named there.
 */
#include "core/assembly/import_files.h"
#include "core/assembly/page_assembler.h"

#include "core/files/line_file.h"
#include "core/ports/form.h"
#include "core/ports/xml_check.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/number.h"
#include "core/text/strings.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <set>
#include <system_error>

namespace qf {

namespace fs = std::filesystem;

namespace {

} // namespace

long long next_post_id(long long current, const fs::path& used_post_ids)
{
    // The set copes with ids in any order and listed twice. With current 7 and the ids 8, 9 and 11
    // listed, the search below tries 8 and 9 and returns 10.
    std::set<long long> used;
    for (const auto& line : read_lines(used_post_ids).value_or(std::vector<std::string>{})) {
        // A line without a number lists no id (it is not id 0).
        const std::string_view text = trim_blanks(line);
        // The cast is needed because isdigit is undefined for negative char values, which bytes
        // beyond ASCII can be.
        if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) != 0 || text.front() == '-' ||
                              text.front() == '+')) {
            used.insert(leading_integer(text));
        }
    }
    // The file is finite, so this ends after at most one step per listed id.
    long long id = current + 1;
    while (used.count(id) != 0) {
        ++id;
    }
    return id;
}

std::string link_title(std::string_view page_title)
{
    return replace_all(std::string(page_title), " ", "-");
}

std::string import_file_content(std::string_view page_text)
{
    std::string content;
    content.reserve(page_text.size() + page_text.size() / 16);
    // Each pass takes one line and writes it with CR LF, so "a\r\nb" becomes "a\r\nb\r\n". Text
    // that already ends in a line feed gains no blank line, since start then equals the size, and
    // empty text stays empty.
    std::size_t start = 0;
    while (start < page_text.size()) {
        std::size_t end = page_text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = page_text.size();
        }
        std::size_t stop = end;
        // One CR before the line feed is dropped, or a line that already ended in CR LF would get
        // a second CR.
        if (stop > start && page_text[stop - 1] == '\r') {
            --stop;
        }
        content.append(page_text.substr(start, stop - start));
        content.append("\r\n");
        start = last ? end : end + 1;
    }
    return content;
}

std::string master_with_page(const std::optional<std::string>& master, std::string_view page)
{
    if (!master) {
        return std::string(page);
    }
    const std::size_t item = page.find("<item>");
    if (item == std::string_view::npos) {
        return *master;
    }
    // Backing up to the start of the line keeps the item's indentation. Without an earlier line
    // feed the page is taken from its first character.
    const std::size_t line_start = page.rfind('\n', item);
    const std::size_t item_start = line_start == std::string_view::npos ? 0 : line_start + 1;
    const std::size_t closing = master->rfind("</item>");
    if (closing == std::string::npos) {
        return *master + std::string(page.substr(item_start));
    }
    // The last closing tag is used, so a page with several items is added whole. When none follows
    // the first "<item>", everything to the page's end is taken.
    const std::size_t page_closing = page.rfind("</item>");
    const std::size_t item_end = page_closing == std::string_view::npos || page_closing < item
                                     ? page.size()
                                     : page_closing + std::string_view("</item>").size();
    const std::size_t insert_at = closing + std::string_view("</item>").size();
    std::string joined;
    joined.reserve(master->size() + item_end - item_start + 2);
    joined.append(*master, 0, insert_at);
    // The line break goes before the new item only: what follows insert_at in the master begins
    // with the break that already stood after its last item.
    joined.append("\r\n");
    joined.append(page.substr(item_start, item_end - item_start));
    joined.append(*master, insert_at, std::string::npos);
    return joined;
}

std::optional<std::string> add_to_master_file(const fs::path& master, std::string_view page)
{
    std::error_code ec;
    // A failed existence check counts as "exists". The read then decides, and a master that can't
    // be reached isn't mistaken for a missing one and replaced by a single page.
    const bool exists = fs::exists(master, ec) || ec;
    const auto earlier = exists ? read_file(master) : std::optional<std::string>();
    if (exists && !earlier) {
        return std::nullopt;
    }
    std::string joined = master_with_page(earlier, page);
    if (!write_file_atomic(master, joined)) {
        return std::nullopt;
    }
    return joined;
}

std::string not_well_formed_line(const fs::path& file, const XmlProblem& problem)
{
    return "Not well-formed XML: " + file.string() + " line " + std::to_string(problem.line) + " column " +
           std::to_string(problem.column) + ": " + problem.message;
}

std::optional<long long> latest_post_date_gmt(std::string_view import_file)
{
    constexpr std::string_view Open = "<wp:post_date_gmt>";
    std::optional<long long> latest;
    for (auto at = import_file.find(Open); at != std::string_view::npos; at = import_file.find(Open, at + 1)) {
        std::string_view value = import_file.substr(at + Open.size());
        // The opening CDATA mark is 9 characters long; without it the date starts right after the
        // tag.
        if (value.starts_with("<![CDATA[")) {
            value.remove_prefix(9);
        }
        LocalDateTime t;
        // Receives the twentieth character, which must be '<' for a plain value or ']' where a
        // CDATA section closes. "2026-12-16 04:54:15]]>" passes with ']', while a value with more
        // text after the seconds is skipped.
        char tail = 0;
        // "YYYY-MM-DD HH:MM:SS" followed by the end of the value.
        if (value.size() < 20 ||
            std::sscanf(std::string(value.substr(0, 20)).c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month,
                        &t.day, &t.hour, &t.minute, &t.second, &tail) != 7 ||
            (tail != '<' && tail != ']') || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) {
            continue;
        }
        const long long seconds = seconds_since_1970(t);
        // Items may stand in any date order, so the maximum is kept rather than the last one read.
        latest = latest ? std::max(*latest, seconds) : seconds;
    }
    return latest;
}

long long seconds_since_1970(const LocalDateTime& t)
{
    using namespace std::chrono;
    // The month must be 1 to 12 here. A day past the month's end counts on into the next month, so
    // 30 February 2026 is taken as 2 March.
    const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                        std::chrono::day{static_cast<unsigned>(t.day)}};
    // Dividing by one second turns the duration into a plain count: 1970-01-02 00:00:10 gives
    // 86410.
    return (day.time_since_epoch() + hours{t.hour} + minutes{t.minute} + seconds{t.second}) / seconds{1};
}

PageDates page_dates(long long utc_seconds, int utc_offset_seconds)
{
    using namespace std::chrono;
    const auto split = [](long long since_1970) {
        const sys_seconds moment{seconds{since_1970}};
        // floor rounds towards the past, so a moment before 1970 still gets a time of day from
        // 00:00:00 up: -1 is 23:59:59 on 31 December 1969.
        const sys_days day = floor<days>(moment);
        return std::pair{year_month_day{day}, hh_mm_ss{moment - day}};
    };
    const auto wordpress = [&split](long long since_1970) {
        const auto [date, time] = split(since_1970);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
        return std::string(text);
    };
    // Fixed English names, as the mail date format requires whatever the locale; the order matches
    // c_encoding(), where Sunday is 0.
    static constexpr const char* DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto [date, time] = split(utc_seconds);
    const weekday day_of_week{sys_days{date}};
    char rfc2822[48];
    std::snprintf(rfc2822, sizeof rfc2822, "%s, %02u %s %04d %02d:%02d:%02d +0000", DayNames[day_of_week.c_encoding()],
                  static_cast<unsigned>(date.day()), MonthNames[static_cast<unsigned>(date.month()) - 1],
                  static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    // Local time is made by shifting the seconds before splitting them, so the date rolls over
    // with the clock. For 0 and an offset of -3600 the local date is "1969-12-31 23:00:00" and the
    // UTC one "1970-01-01 00:00:00".
    return {wordpress(utc_seconds + utc_offset_seconds), wordpress(utc_seconds), rfc2822};
}

} // namespace qf
