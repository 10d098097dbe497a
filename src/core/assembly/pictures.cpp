#include "assembly/pictures.h"
#include "assembly/page_assembly.h"

#include "ports/clock.h"
#include "ports/form.h"
#include "shell/activity_log.h"
#include "text/number.h"
#include "text/strings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace qf {

namespace fs = std::filesystem;

namespace {

constexpr int MaxZoomSteps = 20;
constexpr int ProductSlots = 5;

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

std::vector<std::string> list_page_pictures(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (contains(name, ".jpg") && it->is_regular_file(ec)) {
            names.push_back(std::move(name));
        }
    }
    // The folder's own order differs between file systems; by name the pages come out the same.
    std::sort(names.begin(), names.end());
    return names;
}

void PageAssembler::place_pictures(const fs::path& page_folder, const fs::path& final_output_folder)
{
    place_pictures_with_stamp(page_folder, final_output_folder, picture_stamp(m.clock));
}

void PageAssembler::place_pictures_with_stamp(const fs::path& page_folder, const fs::path& final_output_folder,
                                              const std::string& stamp)
{
    for (const auto& name : list_page_pictures(page_folder)) {
        m.log.lp1("\\" + name);
        for (int n = 0; n < ProductSlots; ++n) {
            const std::string index = std::to_string(n);
            if (!contains(name, "image-" + index)) {
                continue;
            }
            const std::string k = std::to_string(n + 1);
            const fs::path original = page_folder / ("image-" + index + ".jpg");
            const std::string copy_name = stamp + "-" + index + ".jpg";
            // The copies are what the user uploads; a copy that fails is passed over.
            std::error_code ec;
            fs::copy_file(original, page_folder / copy_name, fs::copy_options::overwrite_existing, ec);
            fs::copy_file(original, final_output_folder / copy_name, fs::copy_options::overwrite_existing, ec);

            const std::string address = m.form.text("Text37") + copy_name;
            replace_token("image-" + k + "-small", address);
            replace_token("image-" + k + "-big", address);
            place_picture_sizes(page_folder / name, n + 1);
        }
    }
    show_page_text();
}

void PageAssembler::place_picture_sizes(const fs::path& picture, int k)
{
    struct Size
    {
        const char* field;
        const char* width_token;
        const char* height_token;
    };
    const std::string number = std::to_string(k);
    for (const Size& size : {Size{"Text2", "ww300-", "hh169-"}, Size{"Text3", "ww522-", "hh260-"}}) {
        const std::string result = fit_picture(m.pictures, picture, target_height(m.form.text(size.field)));
        m.log.lp1("Image CheckSize: " + result);
        const auto equals = result.find('=');
        if (equals != std::string::npos) {
            replace_token(size.width_token + number, result.substr(0, equals));
            replace_token(size.height_token + number, result.substr(equals + 1));
        }
    }
}

} // namespace qf
