#pragma once

#include <QImage>
#include <QRectF>

namespace quor {

// A new image of the part of `image` inside `rect`, given in the image's points (pixels divided by
// its device pixel ratio). The rectangle is first cut to the image's bounds, so a larger one gives
// the whole image and one outside the image gives an empty (null, zero-sized) image.
QImage cropped(const QImage& image, const QRectF& rect);

} // namespace quor
