#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"

#include "core/Utils/Extensions/TextOperations.h"

#include <mutex>

namespace quor {

std::string AdobeLREntity::key() const {
    return key(reference, category);
}

std::string AdobeLREntity::key(std::string_view reference, const std::optional<std::string>& category) {
    std::string text = category ? *category : std::string();
    text += ':';
    text += reference;
    return text;
}

AdobeLREntityGenerator::AdobeLREntityGenerator(std::int64_t count) : _count(count) {}

std::optional<AdobeLREntity>
AdobeLREntityGenerator::createEntity(const std::optional<std::string>& reference,
                                     const std::optional<std::string>& category) {
    // The UUID is drawn outside the lock: it needs no shared state.
    std::string uuid = reference ? randomUUIDString() : std::string();
    std::unique_lock lock(_mutex);
    ++_count;
    if (!reference)
        return std::nullopt;
    AdobeLREntity entity(_count, std::move(uuid), *reference, category);
    _lookup.insert_or_assign(entity.key(), entity);
    return entity;
}

std::optional<AdobeLREntity>
AdobeLREntityGenerator::lookupEntity(std::string_view reference,
                                     const std::optional<std::string>& category) const {
    const auto key = AdobeLREntity::key(reference, category);
    std::shared_lock lock(_mutex);
    const auto found = _lookup.find(key);
    if (found == _lookup.end())
        return std::nullopt;
    return found->second;
}

std::int64_t AdobeLREntityGenerator::nextId() {
    std::unique_lock lock(_mutex);
    return ++_count;
}

std::int64_t AdobeLREntityGenerator::currentId() const {
    std::shared_lock lock(_mutex);
    return _count;
}

} // namespace quor
