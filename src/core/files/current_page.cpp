#include "core/files/current_page.h"

#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/text/number.h"
#include "core/text/strings.h"

#include <string>

namespace qf {

namespace {
constexpr const char* FileName = files::CurrentPage;
}

// A recorded 0 and a missing number both give 0 here; recorded_post_id tells them apart.
long long read_current_page(const std::filesystem::path& app_folder)
{
    const auto lines = read_lines(app_folder / FileName);
    if (!lines || lines->size() < 2) {
        return 0;
    }
    return leading_integer((*lines)[1]);
}

std::optional<long long> recorded_post_id(const std::filesystem::path& app_folder)
{
    const auto lines = read_lines(app_folder / FileName);
    if (!lines || lines->size() < 2) {
        return std::nullopt;
    }
    const std::string_view line = trim_blanks((*lines)[1]);
    // One sign may precede the digits: "+12" is tested at index 1 and accepted, while "-" alone
    // has nothing there and gives nullopt.
    const std::size_t digit = !line.empty() && (line[0] == '-' || line[0] == '+') ? 1 : 0;
    if (digit >= line.size() || line[digit] < '0' || line[digit] > '9') {
        return std::nullopt;
    }
    return leading_integer(line);
}

bool write_current_page(const std::filesystem::path& app_folder, int page_number, long long post_id)
{
    return write_current_page(app_folder, std::to_string(page_number), std::to_string(post_id));
}

bool write_current_page(const std::filesystem::path& app_folder, std::string_view page_line,
                        std::string_view post_id_line)
{
    return write_lines(app_folder / FileName, {std::string(page_line), std::string(post_id_line)});
}

} // namespace qf
