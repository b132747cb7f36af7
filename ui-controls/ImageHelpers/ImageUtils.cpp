/*
 * Scales and recolours pictures on new bitmaps, leaving the image passed in untouched, and
 * measures text for a given font. The functions share no state and can be called in any order.
 */
#include "ui-controls/ImageHelpers/ImageUtils.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>

namespace quor::uikit {

QImage ImageUtils::resize(const QImage& image, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
        width > std::numeric_limits<int>::max() / 8 || height > std::numeric_limits<int>::max() / 8) {
        return {};
    }
    const int pixelsWide = int(std::trunc(width));
    const int pixelsHigh = int(std::trunc(height));
    QImage bitmap(pixelsWide, pixelsHigh, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        return {};
    }
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(0, 0, pixelsWide, pixelsHigh), image);
    }
    // Points per pixel: the bitmap keeps the requested size in points.
    bitmap.setDevicePixelRatio(double(pixelsWide) / width);
    return bitmap;
}

QSizeF ImageUtils::textSize(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    if (text.isEmpty()) {
        // Empty text still takes the height of one line, with no width.
        return {0, metrics.height()};
    }
    return metrics.size(0, text);
}

QImage tinted(const QImage& image, const QColor& color) {
    // The conversion gives the copy an alpha channel and a format that QPainter can draw on,
    // whatever format the source has.
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&copy);
    // SourceAtop keeps the alpha of the copy: under an opaque colour, a pixel with alpha 128 takes
    // the colour and stays at 128, and a fully transparent one stays transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), copy.deviceIndependentSize()), color);
    return copy;
}

} // namespace quor::uikit
