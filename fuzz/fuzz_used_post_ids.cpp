// used-post-ids.txt through the post id step: the next id is above the current one, is none of the
// ids the file lists, and passes over no more ids than the file has lines.

#include "core/assembly/import_files.h"
#include "core/files/line_file.h"
#include "support/fuzz_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    if (size < 4) {
        return 0;
    }
    // The current id: the first four bytes, as the run holds it (a number a user typed, or one read back).
    std::int32_t current32 = 0;
    std::memcpy(&current32, data, sizeof current32);
    const long long current = current32;
    const std::filesystem::path app_folder = qf::fuzz::fresh_work_folder();
    const std::filesystem::path file = app_folder / "used-post-ids.txt";
    qf::fuzz::put_file(file, qf::fuzz::as_text(data + 4, size - 4));

    const long long next = qf::next_post_id(current, file);
    const auto lines = qf::read_lines(file).value_or(std::vector<std::string>{});
    require(next > current, "the post id advances");
    require(next - current - 1 <= static_cast<long long>(lines.size()), "each line passes over at most one id");
    for (const auto& line : lines) {
        // A line that is a plain number, blanks around it allowed, lists that id.
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t");
        if (first == std::string::npos || last - first + 1 > 15) {
            continue;
        }
        const std::string digits = line.substr(first, last - first + 1);
        if (std::all_of(digits.begin(), digits.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            require(next != std::stoll(digits), "the next id is not a listed one");
        }
    }
    // Without the file nothing is passed over.
    require(qf::next_post_id(current, app_folder / "missing.txt") == current + 1, "no file: one more");
    return 0;
}
