#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qf {

// Makes one picture of several.
class PictureComposer
{
public:
    virtual ~PictureComposer() = default;

    // A JPEG of `width` x `height` pixels on a white ground with `pictures` (encoded files: JPEG, PNG, WebP...)
    // side by side, left to right, each centred in an equal column, made smaller to fit with a margin around
    // it and never drawn larger than it is. A picture that cannot be read is left out; nullopt when none can
    // be read or the JPEG cannot be made.
    virtual std::optional<std::string> side_by_side(const std::vector<std::string>& pictures, int width,
                                                    int height) const = 0;
};

} // namespace qf
