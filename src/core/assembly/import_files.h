#pragma once

#include "core/ports/clock.h"
#include "core/ports/xml_check.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

// The next post id after `current`: one more, then on past every id listed in `used_post_ids`
// (one number a line, in any order). A missing, empty or unreadable file changes nothing.
long long next_post_id(long long current, const std::filesystem::path& used_post_ids);

// The page title as the last part of the page's address: every blank turned into "-".
std::string link_title(std::string_view page_title);

// The page text as an import file: its lines, each ended by CR LF.
std::string import_file_content(std::string_view page_text);

// The run's master import file with one more page: everything of the master up to and including its last
// "</item>", then the page's item (from the start of the line holding its first "<item>" to its last
// "</item>"), then the rest of the master (the closing of channel and rss). So the master holds the first
// page's head, the item of every page in order and the first page's closing, one complete document at
// every moment. Without a master the page is the master; a page without "<item>" adds nothing; a master
// without "</item>" gets the page's lines from its "<item>" line on at its end.
std::string master_with_page(const std::optional<std::string>& master, std::string_view page);

// Adds `page` to the master import file `master` (master_with_page), making it when missing; the file is
// written whole under a temporary name and renamed. The master's new text, or nullopt when the file could
// not be read or written (it is then left as it was).
std::optional<std::string> add_to_master_file(const std::filesystem::path& master, std::string_view page);

// The log line for an import file that a strict XML reader refuses.
std::string not_well_formed_line(const std::filesystem::path& file, const XmlProblem& problem);

// The dates of a page finished at `utc_seconds` (seconds since 1970 in UTC), where the user's clock is
// `utc_offset_seconds` ahead of UTC: WordPress's "YYYY-MM-DD HH:MM:SS" in local time and in UTC, and
// RSS's RFC 2822 date in UTC ("Wed, 16 Dec 2026 04:54:15 +0000").
struct PageDates
{
    std::string post_date;
    std::string post_date_gmt;
    std::string pub_date;
};
PageDates page_dates(long long utc_seconds, int utc_offset_seconds);

// The latest wp:post_date_gmt of an import file ("YYYY-MM-DD HH:MM:SS", in a CDATA section or not), as
// seconds since 1970; nullopt when it has none.
std::optional<long long> latest_post_date_gmt(std::string_view import_file);

// A local date and time as seconds since 1970, read as if it were UTC.
long long seconds_since_1970(const LocalDateTime& t);

} // namespace qf
