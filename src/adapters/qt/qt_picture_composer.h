#pragma once

#include "core/ports/picture_composer.h"

namespace qf {

// Pictures side by side with QImage and QPainter; no window or application object is needed.
class QtPictureComposer final : public PictureComposer
{
public:
    std::optional<std::string> side_by_side(const std::vector<std::string>& pictures, int width,
                                            int height) const override;

    // The free border around each picture in its column, in pixels.
    static constexpr int Margin = 24;
};

} // namespace qf
