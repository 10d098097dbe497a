#include "adapters/qt/qt_picture_size.h"

#include <QFile>
#include <QImageReader>

namespace qf {

std::optional<PixelSize> QtPictureSize::pixel_size(const std::filesystem::path& picture) const
{
    QImageReader reader(QFile::decodeName(picture.c_str()));
    // The downloads are named .jpg whatever they hold; the content decides the format.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    return PixelSize{size.width(), size.height()};
}

} // namespace qf
