#pragma once

#include "core/ports/picture_composer.h"

#include <string>
#include <vector>

namespace qf::test {

// A composer that keeps what it was given and answers a made-up JPEG naming the pictures, or nothing when
// none is a picture (an empty one or one that starts "not a picture"), as the real one gives nothing then.
class FakePictureComposer final : public PictureComposer
{
public:
    std::optional<std::string> side_by_side(const std::vector<std::string>& pictures, int width,
                                            int height) const override
    {
        calls.push_back(pictures);
        std::string made = "JPEG " + std::to_string(width) + "x" + std::to_string(height);
        bool any = false;
        for (const auto& picture : pictures) {
            if (!picture.empty() && !picture.starts_with("not a picture")) {
                made += " " + picture;
                any = true;
            }
        }
        if (!any) {
            return std::nullopt;
        }
        return made;
    }

    mutable std::vector<std::vector<std::string>> calls;
};

} // namespace qf::test
