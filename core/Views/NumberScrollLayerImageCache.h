#pragma once

#include "core/Views/AcquireRelinquishBox.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace quor {

using ImageBox = AcquireRelinquishBox<QImage>;

// Where number scroll layers share the images they draw. The contract a layer follows:
//  1. look the image up; on a hit, acquire() the box, use its value and keep the box;
//  2. on a miss, draw the image, store it with cacheImage() and keep the returned box, which
//     already counts this caller;
//  3. relinquish() a kept box once for every time it was kept, when the image is no longer needed;
//  4. evict() drops exactly the entries nobody holds (count 0 or less).
class NumberScrollLayerImageCache {
public:
    virtual ~NumberScrollLayerImageCache() = default;

    // The box stored under the five values, or none. Does not acquire: the caller does.
    virtual std::shared_ptr<ImageBox> image(const QString& key, const QFont& font, const QColor& color,
                                            const std::optional<QColor>& backgroundColor,
                                            const std::optional<QColor>& fontSmoothingBackgroundColor) = 0;

    // Stores `image` under the five values, replacing an entry stored under equal values, and
    // returns its new box (count 1, held for the caller).
    virtual std::shared_ptr<ImageBox>
    cacheImage(const QImage& image, const QString& key, const QFont& font, const QColor& color,
               const std::optional<QColor>& backgroundColor,
               const std::optional<QColor>& fontSmoothingBackgroundColor) = 0;

    // Removes the entries nobody holds.
    virtual void evict() = 0;
};

} // namespace quor
