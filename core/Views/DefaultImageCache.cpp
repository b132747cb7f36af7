#include "core/Views/DefaultImageCache.h"

#include <QHashFunctions>

#include <iterator>

namespace quor {

namespace {

// Equal colours have equal components, so the components alone make a sound hash.
size_t hashColor(const QColor& color, size_t seed) {
    const QRgba64 rgba = color.rgba64();
    return qHashMulti(seed, rgba.red(), rgba.green(), rgba.blue(), rgba.alpha());
}

size_t hashOptionalColor(const std::optional<QColor>& color, size_t seed) {
    // A presence marker first, so that an absent colour and a present one never mix.
    seed = qHashMulti(seed, color.has_value() ? 1 : 0);
    return color ? hashColor(*color, seed) : seed;
}

} // namespace

std::size_t DefaultImageCache::CacheKeyHash::operator()(const CacheKey& key) const {
    size_t seed = qHash(key.key);
    seed = qHashMulti(seed, key.font);
    seed = hashColor(key.color, seed);
    seed = hashOptionalColor(key.fontSmoothingBackgroundColor, seed);
    return hashOptionalColor(key.backgroundColor, seed);
}

const std::shared_ptr<DefaultImageCache>& DefaultImageCache::shared() {
    static const std::shared_ptr<DefaultImageCache> cache = std::make_shared<DefaultImageCache>();
    return cache;
}

void DefaultImageCache::evictDefaultImageCache() {
    shared()->evict();
}

std::shared_ptr<ImageBox>
DefaultImageCache::image(const QString& key, const QFont& font, const QColor& color,
                         const std::optional<QColor>& backgroundColor,
                         const std::optional<QColor>& fontSmoothingBackgroundColor) {
    const CacheKey cacheKey{key, font, color, backgroundColor, fontSmoothingBackgroundColor};
    std::lock_guard lock(_mutex);
    auto found = _cachedImages.find(cacheKey);
    return found == _cachedImages.end() ? nullptr : found->second;
}

std::shared_ptr<ImageBox>
DefaultImageCache::cacheImage(const QImage& image, const QString& key, const QFont& font, const QColor& color,
                              const std::optional<QColor>& backgroundColor,
                              const std::optional<QColor>& fontSmoothingBackgroundColor) {
    auto box = std::make_shared<ImageBox>(image);
    CacheKey cacheKey{key, font, color, backgroundColor, fontSmoothingBackgroundColor};
    std::lock_guard lock(_mutex);
    // A replaced box only leaves the dictionary: whoever still holds it keeps using it.
    _cachedImages.insert_or_assign(std::move(cacheKey), box);
    return box;
}

void DefaultImageCache::evict() {
    // Lock order: the cache's lock, then each box's own (inside acquireCount()); a box never
    // takes the cache's lock, so this cannot deadlock with a layer acquiring or relinquishing.
    std::lock_guard lock(_mutex);
    for (auto entry = _cachedImages.begin(); entry != _cachedImages.end();) {
        if (entry->second->acquireCount() <= 0) {
            entry = _cachedImages.erase(entry);
        } else {
            ++entry;
        }
    }
}

std::size_t DefaultImageCache::cachedImageCount() const {
    std::lock_guard lock(_mutex);
    return _cachedImages.size();
}

} // namespace quor
