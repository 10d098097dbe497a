#pragma once

#include <QImage>
#include <QString>

#include <filesystem>

namespace qf::test {

// Writes a real JPEG of the given size, the way the picture download leaves a product's picture.
inline bool write_jpeg(const std::filesystem::path& file, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    return picture.save(QString::fromStdString(file.string()), "JPEG");
}

} // namespace qf::test
