#pragma once

// Picture and text-measuring helpers.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace quor::uikit {

struct ImageUtils {
    // `image` redrawn into a new bitmap of width × height points: the bitmap has the truncated whole
    // pixel counts and its device-independent size is exactly (width, height). A size that is not
    // finite, or that truncates to no pixel, gives a null image.
    static QImage resize(const QImage& image, double width, double height);

    // The size of `text` drawn in `font` (one line per line of the text).
    static QSizeF textSize(const QString& text, const QFont& font);
};

// A copy of `image` in which every visible pixel takes `color`, with the image's own transparency.
QImage tinted(const QImage& image, const QColor& color);

} // namespace quor::uikit
