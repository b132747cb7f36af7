#pragma once

#include "core/Views/NumberScrollLayerImageCache.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace quor {

// The image cache number scroll layers share unless told otherwise: one instance per process
// (shared()), safe to use from several threads. An entry stays while anyone holds its box and is
// removed only by evict() or by storing another image under equal values.
class DefaultImageCache final : public NumberScrollLayerImageCache {
public:
    DefaultImageCache() = default;
    DefaultImageCache(const DefaultImageCache&) = delete;
    DefaultImageCache& operator=(const DefaultImageCache&) = delete;

    // The process's cache, created on first use.
    static const std::shared_ptr<DefaultImageCache>& shared();
    static void evictDefaultImageCache();

    std::shared_ptr<ImageBox> image(const QString& key, const QFont& font, const QColor& color,
                                    const std::optional<QColor>& backgroundColor,
                                    const std::optional<QColor>& fontSmoothingBackgroundColor) override;
    std::shared_ptr<ImageBox> cacheImage(const QImage& image, const QString& key, const QFont& font,
                                         const QColor& color, const std::optional<QColor>& backgroundColor,
                                         const std::optional<QColor>& fontSmoothingBackgroundColor) override;

    // One pass over the entries that drops every one whose box is held by nobody. The pass runs
    // under the cache's lock before evict() returns, so a lookup made after it sees its result.
    void evict() override;

    // How many entries the cache holds.
    std::size_t cachedImageCount() const;

private:
    struct CacheKey {
        QString key;
        QFont font;
        QColor color;
        std::optional<QColor> backgroundColor;
        std::optional<QColor> fontSmoothingBackgroundColor;

        bool operator==(const CacheKey& other) const = default;
    };
    struct CacheKeyHash {
        std::size_t operator()(const CacheKey& key) const;
    };

    mutable std::mutex _mutex;
    std::unordered_map<CacheKey, std::shared_ptr<ImageBox>, CacheKeyHash> _cachedImages;
};

} // namespace quor
