#pragma once

#include <filesystem>
#include <optional>

namespace qf {

// A picture's size in pixels, as stored in its file.
struct PixelSize
{
    int width = 0;
    int height = 0;
};

// Reads the pixel size of a picture file without painting it.
class PictureSize
{
public:
    virtual ~PictureSize() = default;
    // The width and height stored in the picture's header. nullopt when the file is missing or
    // unreadable, is not a picture in a format the reader knows, or its header is damaged; a
    // picture with a zero width or height counts as unreadable. Never throws.
    virtual std::optional<PixelSize> pixel_size(const std::filesystem::path& picture) const = 0;
};

} // namespace qf
