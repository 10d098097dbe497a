#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

// A minute of a wall clock (the site's), counted from 1970-01-01 00:00 of that clock.
using WallMinute = long long;

// "YYYY-MM-DD HH:MM" (as the settings and quillforge-inspect take it) and back; nullopt for any other text
// or a date that does not exist.
std::optional<WallMinute> parse_slot(std::string_view text);
std::string slot_text(WallMinute minute);
// The REST API's local dates: "YYYY-MM-DDTHH:MM:SS" (seconds ignored when read).
std::string rest_date(WallMinute minute);
std::optional<WallMinute> parse_rest_date(std::string_view text);

// The day after `now`'s at 09:00: the first slot when the user has chosen none.
WallMinute tomorrow_at_nine(WallMinute now);

// Posts spread over the days ahead: slots at `first`, then one every `every` minutes.
struct PostSchedule
{
    WallMinute first = 0;
    long long every = 24 * 60;
};

// The slot a newly scheduled post gets: the schedule's first slot that lies after `now` and after every
// slot of the schedule already `taken` (dates of other times are not the schedule's and are passed over).
WallMinute next_free_slot(const PostSchedule& schedule, const std::vector<WallMinute>& taken, WallMinute now);

} // namespace qf
