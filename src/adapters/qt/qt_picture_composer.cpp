/*
 * Decodes the given pictures, draws them in equal columns on one white canvas and returns that
 * canvas as JPEG bytes. Inputs that do not decode drop out before the columns are counted, so the
 * others share the full width.
 */
#include "adapters/qt/qt_picture_composer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace qf {

std::optional<std::string> QtPictureComposer::side_by_side(const std::vector<std::string>& pictures, int width,
                                                           int height) const
{
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    std::vector<QImage> images;
    for (const auto& bytes : pictures) {
        QImage image;
        if (image.loadFromData(QByteArray::fromStdString(bytes)) && !image.isNull()) {
            images.push_back(std::move(image));
        }
    }
    if (images.empty()) {
        return std::nullopt;
    }
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int columns = static_cast<int>(images.size());
        // Width 1000 with three pictures gives columns of 333 with 285 between the margins; the
        // pixel left over stays white at the right edge. The floor of 1 below keeps the scale
        // positive on a tiny canvas.
        const int column = width / columns;
        const int room_width = std::max(1, column - 2 * Margin);
        const int room_height = std::max(1, height - 2 * Margin);
        for (int i = 0; i < columns; ++i) {
            const QImage& image = images[static_cast<std::size_t>(i)];
            // The smaller ratio fits both sides, and 1.0 forbids enlarging: 570 x 400 in a room of
            // 285 x 552 is halved to 285 x 200.
            const double scale = std::min({1.0, static_cast<double>(room_width) / image.width(),
                                           static_cast<double>(room_height) / image.height()});
            const QImage drawn = scale < 1.0 ? image.scaled(std::max(1, static_cast<int>(image.width() * scale)),
                                                            std::max(1, static_cast<int>(image.height() * scale)),
                                                            Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                             : image;
            // A picture with transparent parts shows the white ground through them.
            painter.drawImage(i * column + (column - drawn.width()) / 2, (height - drawn.height()) / 2, drawn);
        }
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "JPG", 90)) {
        return std::nullopt;
    }
    return encoded.toStdString();
}

} // namespace qf
