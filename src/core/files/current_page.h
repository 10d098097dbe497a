#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qf {

// current-page.txt: two CR LF lines, the number of the last completed page and the post id it got.
// The reader ignores line 1 and takes the leading number of line 2 (blanks around it accepted);
// 0 when the file or the line is missing or holds no number.
long long read_current_page(const std::filesystem::path& app_folder);

// The post id current-page.txt records: the leading number of line 2 (blanks around it accepted);
// nullopt when the file or the line is missing or the line does not begin with a number.
std::optional<long long> recorded_post_id(const std::filesystem::path& app_folder);

// Replaces current-page.txt with the two lines, as a whole. False when it could not be written.
bool write_current_page(const std::filesystem::path& app_folder, int page_number, long long post_id);
// The same with both lines as given: Save Prefs records the post id as the user typed it.
bool write_current_page(const std::filesystem::path& app_folder, std::string_view page_line,
                        std::string_view post_id_line);

} // namespace qf
