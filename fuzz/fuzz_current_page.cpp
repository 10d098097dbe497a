// current-page.txt through its reader: the post id is the leading number of line 2 (blanks before it
// allowed), 0 without one; and whatever id the build run records reads back as itself.

#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "support/fuzz_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The digits that line 2 begins with after blanks, when it is a plain unsigned number of up to 15 digits.
std::optional<long long> plain_leading_digits(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    std::size_t end = at;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) {
        ++end;
    }
    if (end == at || end - at > 15 || (end < line.size() && line[end] == '.')) {
        return std::nullopt;
    }
    return std::stoll(std::string(line.substr(at, end - at)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    const std::filesystem::path app_folder = qf::fuzz::fresh_work_folder();
    const std::string_view content = qf::fuzz::as_text(data, size);
    qf::fuzz::put_file(app_folder / "current-page.txt", content);

    const long long post_id = qf::read_current_page(app_folder);
    const auto recorded_id = qf::recorded_post_id(app_folder);
    require(!recorded_id || *recorded_id == post_id, "a recorded post id is the one the reader takes");
    const auto lines = qf::read_lines(app_folder / "current-page.txt");
    require(lines.has_value(), "the file just written reads");
    if (lines->size() < 2) {
        require(post_id == 0, "without a second line the post id is 0");
        require(!recorded_id, "without a second line no post id is recorded");
    } else {
        const std::string& line = (*lines)[1];
        if (const auto digits = plain_leading_digits(line)) {
            require(post_id == *digits, "a plain number on line 2 is the post id");
            require(recorded_id == *digits, "a plain number on line 2 is the recorded post id");
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || std::strchr("+-.0123456789", line[first]) == nullptr) {
            require(post_id == 0, "a line 2 that does not begin with a number gives 0");
        }
    }
    require(post_id <= 9000000000000000000LL && post_id >= -9000000000000000000LL, "the post id is clamped");

    // What the run writes reads back: any id up to 2^53 and any page number.
    if (size >= 12) {
        long long recorded = 0;
        int page = 0;
        std::memcpy(&recorded, data, sizeof recorded);
        std::memcpy(&page, data + 8, sizeof page);
        recorded %= 9007199254740992LL;
        require(qf::write_current_page(app_folder, page, recorded), "current-page.txt is written");
        require(qf::read_current_page(app_folder) == recorded, "a recorded post id reads back as itself");
        require(qf::recorded_post_id(app_folder) == recorded, "a written post id is recorded as itself");
    }
    return 0;
}
