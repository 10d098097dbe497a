#include "core/files/current_page.h"

#include "core/files/line_file.h"
#include "core/text/number.h"

#include <string>

namespace qf {

namespace {
constexpr const char* FileName = "current-page.txt";
}

long long read_current_page(const std::filesystem::path& app_folder)
{
    const auto lines = read_lines(app_folder / FileName);
    if (!lines || lines->size() < 2) {
        return 0;
    }
    return leading_integer((*lines)[1]);
}

bool write_current_page(const std::filesystem::path& app_folder, int page_number, long long post_id)
{
    return write_lines(app_folder / FileName, {std::to_string(page_number), std::to_string(post_id)});
}

} // namespace qf
