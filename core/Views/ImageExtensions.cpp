/*
 * Cuts a rectangle, given in device-independent points, out of an image and keeps the image's
 * pixel ratio.
 */
#include "core/Views/ImageExtensions.h"

#include <QPainter>

#include <cmath>

namespace quor {

QImage cropped(const QImage& image, const QRectF& rect) {
    if (image.isNull()) {
        return {};
    }
    const QRectF bounds(QPointF(0, 0), image.deviceIndependentSize());
    // Parts outside the image are trimmed, not padded: at 100 x 100 points, a 20 x 20 rectangle at
    // (90, 90) yields 10 x 10, or 20 x 20 pixels at ratio 2.
    const QRectF part = rect.normalized().intersected(bounds);
    if (part.isEmpty()) {
        return {};
    }
    const qreal ratio = image.devicePixelRatio();
    const QRectF sourcePixels(part.topLeft() * ratio, part.size() * ratio);
    const QSize size(static_cast<int>(std::lround(sourcePixels.width())),
                     static_cast<int>(std::lround(sourcePixels.height())));
    // A sliver under half a pixel rounds to 0 and gives a null image.
    if (size.isEmpty()) {
        return {};
    }
    if (sourcePixels == QRectF(sourcePixels.toRect())) {
        // Whole pixels: a plain copy keeps the pixels and the format exactly.
        QImage copy = image.copy(sourcePixels.toRect());
        copy.setDevicePixelRatio(ratio);
        return copy;
    }
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        // Source mode writes the resampled pixels, alpha included, instead of blending them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, sourcePixels);
    }
    // Set only after painting, because the target rectangle above is in pixels.
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace quor
