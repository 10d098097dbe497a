#pragma once

#include <filesystem>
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

} // namespace qf
