/*
 * Measures and paints single lines of text into images, either a vertical strip of digits or one
 * character. Attributes built from a font's em size feed measure(), whose results size the cells
 * and images; drawText() then places each text using the same metrics and line height. Nothing is
 * kept between calls, so a strip and the characters shown beside it match only if the caller
 * passes the same attributes and the strip's cell height.
 */
#include "core/Views/DigitImageRenderer.h"

#include "core/Views/NumberScrollLayout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

// Measures in the resolution the images are drawn with (a new image takes the default logical
// DPI), so that measuring and drawing agree on the font's size in points.
QFontMetricsF imageFontMetrics(const QFont& font) {
    const QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
    return QFontMetricsF(font, &reference);
}

// A multiple or maximum of 0 means "not set" and leaves the height alone. The cap comes after the
// multiplication: a natural height of 24 with both values at 20 gives 480, then 20.
qreal lineHeight(const QFontMetricsF& metrics, const TextAttributes& attributes) {
    qreal height = metrics.lineSpacing();
    if (attributes.lineHeightMultiple > 0) {
        height *= attributes.lineHeightMultiple;
    }
    if (attributes.maximumLineHeight > 0) {
        height = std::min(height, attributes.maximumLineHeight);
    }
    return height;
}

// Pixel sizes round up so that a fractional edge is not cut off: 10.5 points at a ratio of 1.5 are
// 15.75 pixels, stored as 16. An empty size gives a null image, which callers must check for
// before opening a painter on it.
QImage makeImage(QSizeF size, qreal devicePixelRatio, const std::optional<QColor>& opaqueBackground) {
    const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    if (pixels.isEmpty()) {
        return {};
    }
    QImage image(pixels, opaqueBackground ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before any painter opens, the drawing code can work in points throughout.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(opaqueBackground ? *opaqueBackground : QColor(Qt::transparent));
    return image;
}

} // namespace

TextAttributes DigitImageRenderer::textAttributes(const QFont& font, const QColor& foregroundColor) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.lineHeightMultiple = emSize(font);
    attributes.maximumLineHeight = emSize(font);
    attributes.foregroundColor = foregroundColor;
    return attributes;
}

qreal DigitImageRenderer::emSize(const QFont& font) {
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    // A font sized in points reports no pixel size, so its points are converted at the default
    // image resolution: 12 points at 96 DPI are 12 * 96 / 72 = 16.
    const QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
    return font.pointSizeF() * reference.logicalDpiY() / 72.0;
}

QSizeF DigitImageRenderer::measure(const QString& text, const TextAttributes& attributes) {
    const QFontMetricsF metrics = imageFontMetrics(attributes.font);
    return {metrics.horizontalAdvance(text), lineHeight(metrics, attributes)};
}

// One size serves all ten digits, so cells stack evenly: if the widest digit advances 9.1, every
// cell is 10 wide.
QSizeF DigitImageRenderer::digitCellSize(const TextAttributes& attributes) {
    qreal width = 0;
    qreal height = 0;
    for (int digit = 0; digit <= 9; ++digit) {
        const QSizeF size = measure(QString::number(digit), attributes);
        width = std::max(width, size.width());
        height = std::max(height, size.height());
    }
    return {std::ceil(width), std::ceil(height)};
}

QImage DigitImageRenderer::digitStrip(const TextAttributes& attributes,
                                      const std::optional<QColor>& opaqueBackground, int repetitions,
                                      qreal devicePixelRatio) {
    const QSizeF cell = digitCellSize(attributes);
    QImage image =
        makeImage(NumberScrollLayout::stripSize(cell, repetitions), devicePixelRatio, opaqueBackground);
    if (image.isNull()) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Runs on across the copies without a reset, so digit 3 of the second copy starts 13 cell
    // heights down.
    qreal y = 0;
    for (int copy = 0; copy < repetitions; ++copy) {
        for (int digit = 0; digit <= 9; ++digit) {
            drawText(painter, QString::number(digit), QRectF(0, y, cell.width(), cell.height()), attributes);
            y += cell.height();
        }
    }
    return image;
}

QImage DigitImageRenderer::characterImage(const QString& character, const TextAttributes& attributes,
                                          qreal cellHeight, const std::optional<QColor>& opaqueBackground,
                                          qreal devicePixelRatio) {
    const QSizeF measured = measure(character, attributes);
    const qreal width = std::ceil(measured.width());
    QImage image = makeImage(QSizeF(width, cellHeight), devicePixelRatio, opaqueBackground);
    if (image.isNull()) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Half the spare height goes above the line: a 16-point line in a 20-point cell starts at 2. A
    // line taller than the cell starts above the image and loses both edges equally.
    drawText(painter, character, QRectF(0, (cellHeight - measured.height()) * 0.5, width, measured.height()),
             attributes);
    return image;
}

void DigitImageRenderer::drawText(QPainter& painter, const QString& text, const QRectF& rect,
                                  const TextAttributes& attributes) {
    const QFontMetricsF metrics = imageFontMetrics(attributes.font);
    const qreal advance = metrics.horizontalAdvance(text);
    qreal x = rect.left();
    if (attributes.alignment & Qt::AlignHCenter) {
        // An advance of 8 in a rectangle 10 wide starts 1 point in; text wider than the rectangle
        // overhangs both sides equally.
        x += (rect.width() - advance) / 2;
    } else if (attributes.alignment & Qt::AlignRight) {
        x += rect.width() - advance;
    }
    const qreal baseline = rect.top() + lineHeight(metrics, attributes) - metrics.descent();
    // Clip, font and pen are undone by restore(), so one digit's clip does not carry over to the
    // next cell of the strip.
    painter.save();
    if (attributes.clipsToRectangle) {
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.setFont(attributes.font);
    painter.setPen(attributes.foregroundColor);
    painter.drawText(QPointF(x, baseline), text);
    painter.restore();
}

} // namespace quor
