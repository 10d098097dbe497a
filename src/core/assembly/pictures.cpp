#include "core/assembly/pictures.h"
#include "core/assembly/page_assembler.h"

#include "core/ports/clock.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/text/number.h"
#include "core/text/strings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace qf {

namespace fs = std::filesystem;

namespace {

constexpr int MaxZoomSteps = 20;

} // namespace

PixelSize fit_to_height(PixelSize picture, long long target_height)
{
    // The width is scaled before the height at every step, as the picture box was; the fractions
    // are kept, so 500 high fitted to 300 is 295.245 after five steps and reported as 295.
    double width = picture.width;
    double height = picture.height;
    const auto target = static_cast<double>(target_height);
    if (height > target) {
        for (int step = 0; step < MaxZoomSteps; ++step) {
            width *= 0.9;
            height *= 0.9;
            if (height < target) {
                break;
            }
        }
    } else if (height < target) {
        for (int step = 0; step < MaxZoomSteps; ++step) {
            width *= 1.1;
            height *= 1.1;
            if (height >= target) {
                break;
            }
        }
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

std::string fit_picture(const PictureSize& pictures, const fs::path& picture, long long target_height)
{
    const auto size = pictures.pixel_size(picture);
    if (!size) {
        return {};
    }
    const PixelSize fitted = fit_to_height(*size, target_height);
    return std::to_string(fitted.width) + "=" + std::to_string(fitted.height);
}

long long target_height(std::string_view field_text)
{
    // nearbyint rounds in the default mode, to nearest with halves to the even neighbour.
    const double rounded = std::nearbyint(leading_number(field_text));
    constexpr auto largest = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<long long>(std::clamp(rounded, -largest, largest));
}

std::string picture_stamp(const Clock& clock)
{
    const LocalDateTime now = clock.now();
    std::string stamp = replace_all(clock.short_date_text(now), "/", "") + replace_all(clock.time_text(now), ":", "");
    for (const char* removed : {"PM", "AM", "pm", "am", " "}) {
        stamp = replace_all(std::move(stamp), removed, "");
    }
    return stamp;
}

namespace {

// "image-N.jpg" or "{stamp}-N.jpg": a name before a last "-", then digits, then ".jpg" ending the name.
bool is_page_picture_name(std::string_view name)
{
    constexpr std::string_view Ending = ".jpg";
    if (!name.ends_with(Ending)) {
        return false;
    }
    const std::string_view stem = name.substr(0, name.size() - Ending.size());
    const auto dash = stem.rfind('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 >= stem.size()) {
        return false;
    }
    return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dash) + 1, stem.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::vector<std::string> list_page_pictures(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_page_picture_name(name) && it->is_regular_file(ec)) {
            names.push_back(std::move(name));
        }
    }
    // The folder's own order differs between file systems; by name the pages come out the same.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qf
