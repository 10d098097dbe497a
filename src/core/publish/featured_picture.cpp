/*
 * Picks one file for each of a page's first products and has a PictureComposer join them into a
 * single JPEG in the page folder. The names the page gives lead to product numbers, and these lead
 * back to the best file on disk. Files are read whole and handed over in product order; a picture
 * that is already there ends the work before anything is read.
 */
#include "core/publish/featured_picture.h"

#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/picture_composer.h"
#include "core/publish/page_publisher.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace qf {

namespace fs = std::filesystem;

std::vector<fs::path> wide_featured_sources(const fs::path& page_folder, const std::vector<std::string>& pictures)
{
    std::vector<std::pair<int, std::string>> copies;
    for (const auto& name : pictures) {
        if (const int product = picture_product(name); product >= 0) {
            copies.emplace_back(product, name);
        }
    }
    // Sorting by number, then name, puts the copies of one product side by side, which the `last`
    // test below relies on: b-1.jpg, a-1.jpg, a-0.jpg become a-0, a-1, b-1, and b-1 is skipped.
    std::sort(copies.begin(), copies.end());
    std::vector<fs::path> sources;
    int last = -1;
    for (const auto& [product, copy] : copies) {
        if (product == last || static_cast<int>(sources.size()) == WideFeaturedProducts) {
            continue;
        }
        last = product;
        std::error_code ec;
        fs::path source = page_folder / files::largest_picture(product);
        if (!fs::is_regular_file(source, ec)) {
            source = page_folder / files::picture(product);
        }
        if (!fs::is_regular_file(source, ec)) {
            // Not tested for existence: make_wide_featured_picture leaves out a file it cannot
            // read.
            source = page_folder / copy;
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

bool make_wide_featured_picture(const fs::path& page_folder, const std::vector<std::string>& pictures,
                                const PictureComposer& composer, std::string& why)
{
    const fs::path target = page_folder / WideFeaturedPicture;
    std::error_code ec;
    if (fs::is_regular_file(target, ec)) {
        return true;
    }
    std::vector<std::string> read;
    for (const auto& source : wide_featured_sources(page_folder, pictures)) {
        if (auto bytes = read_file(source)) {
            read.push_back(std::move(*bytes));
        }
    }
    if (read.empty()) {
        why = "the page has no product picture to make it from";
        return false;
    }
    const auto composed = composer.side_by_side(read, WideFeaturedWidth, WideFeaturedHeight);
    if (!composed) {
        why = "the product pictures could not be read as pictures";
        return false;
    }
    if (!write_file_atomic(target, *composed)) {
        why = target.string() + " could not be written";
        return false;
    }
    return true;
}

} // namespace qf
