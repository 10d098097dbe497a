#pragma once

#include "core/ports/picture_size.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

// Picture sizes by file name; a name not listed cannot be read.
class FakePictureSize final : public PictureSize
{
public:
    std::map<std::string, PixelSize> sizes;
    mutable std::vector<std::string> asked;

    std::optional<PixelSize> pixel_size(const std::filesystem::path& picture) const override
    {
        asked.push_back(picture.filename().string());
        const auto found = sizes.find(picture.filename().string());
        if (found == sizes.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

} // namespace qf::test
