#pragma once

#include "core/ports/picture_size.h"

namespace qf {

// Picture sizes from QImageReader: only the header is read, nothing is decoded or painted.
class QtPictureSize final : public PictureSize
{
public:
    std::optional<PixelSize> pixel_size(const std::filesystem::path& picture) const override;
};

} // namespace qf
