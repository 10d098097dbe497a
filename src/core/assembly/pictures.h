#pragma once

#include "core/ports/picture_size.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

class Clock;

// The display size of a picture fitted to a target height: scaled by 0.9 while taller than the target
// (until just below it) or by 1.1 while shorter (until it reaches it), 20 steps at most, fractions
// kept until the end and then truncated. A picture as high as the target keeps its size.
PixelSize fit_to_height(PixelSize picture, long long target_height);

// "width=height" of the picture fitted to the target height, or "" when the picture cannot be read.
std::string fit_picture(const PictureSize& pictures, const std::filesystem::path& picture, long long target_height);

// A height field read as a number and rounded to whole pixels, halves to the even neighbour.
long long target_height(std::string_view field_text);

// The digits that name a page's picture copies: the short date without "/" followed by the time
// without ":", with "PM", "AM", "pm", "am" and every blank removed (14122024094712).
std::string picture_stamp(const Clock& clock);

// The names of the page's pictures directly in `folder`, sorted by name: the downloads "image-N.jpg" and the
// copies "{stamp}-N.jpg" (N a number), nothing else (no temporary file of a write, no other file with ".jpg" in
// its name); empty when the folder is missing.
std::vector<std::string> list_page_pictures(const std::filesystem::path& folder);

} // namespace qf
