#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"

#include "core/Utils/Extensions/TextOperations.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace quor {
namespace {

// Keys are copied into blocks of this size: an export files one key per library file and folder,
// and a block each saves the allocation and the spare capacity of a string per key.
constexpr std::size_t kKeyBlockSize = 64 * 1024;

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

// The 16 bytes of a canonical UUID text, which uuidString() writes back as the same text.
void uuidBytes(std::string_view text, unsigned char (&bytes)[16]) {
    std::size_t at = 0;
    for (unsigned char& byte : bytes) {
        if (text[at] == '-')
            ++at;
        byte = static_cast<unsigned char>(hexValue(text[at]) << 4 | hexValue(text[at + 1]));
        at += 2;
    }
}

} // namespace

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

AdobeLREntityGenerator::~AdobeLREntityGenerator() = default;

std::string_view AdobeLREntityGenerator::storedKey(std::string_view key) {
    if (key.size() > _keyBlockFree) {
        const std::size_t size = std::max(kKeyBlockSize, key.size());
        _keyBlocks.push_back(std::make_unique<char[]>(size));
        _keyBlockNext = _keyBlocks.back().get();
        _keyBlockFree = size;
    }
    char* const stored = _keyBlockNext;
    std::memcpy(stored, key.data(), key.size());
    _keyBlockNext += key.size();
    _keyBlockFree -= key.size();
    return {stored, key.size()};
}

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
    const std::string key = entity.key();
    Filed filed;
    filed.id_local = entity.id_local;
    filed.hasCategory = category.has_value();
    filed.categorySize = static_cast<std::uint32_t>(category ? category->size() : 0);
    uuidBytes(entity.uuid, filed.uuid);
    if (const auto found = _lookup.find(key); found != _lookup.end())
        found->second = filed;
    else
        _lookup.emplace(storedKey(key), filed);
    return entity;
}

AdobeLREntity AdobeLREntityGenerator::createUnfiledEntity() {
    std::string uuid = randomUUIDString();
    std::unique_lock lock(_mutex);
    return AdobeLREntity(++_count, std::move(uuid), std::string(), std::nullopt);
}

std::optional<AdobeLREntity>
AdobeLREntityGenerator::lookupEntity(std::string_view reference,
                                     const std::optional<std::string>& category) const {
    const auto key = AdobeLREntity::key(reference, category);
    Filed filed;
    std::string_view storedKey;
    {
        std::shared_lock lock(_mutex);
        const auto found = _lookup.find(key);
        if (found == _lookup.end())
            return std::nullopt;
        filed = found->second;
        storedKey = found->first;
    }
    // The entity as it was filed: a key reads alike for another split of category and reference
    // ("a" and "b:c", "a:b" and "c").
    std::optional<std::string> filedCategory;
    if (filed.hasCategory)
        filedCategory.emplace(storedKey.substr(0, filed.categorySize));
    return AdobeLREntity(filed.id_local, uuidString(filed.uuid),
                         std::string(storedKey.substr(filed.categorySize + 1)), std::move(filedCategory));
}

bool AdobeLREntityGenerator::remove(const AdobeLREntity& entity) {
    const std::string key = entity.key();
    std::unique_lock lock(_mutex);
    const auto found = _lookup.find(key);
    if (found == _lookup.end() || found->second.id_local != entity.id_local)
        return false;
    // The key's bytes stay in their block: a block is freed with the generator only.
    _lookup.erase(found);
    return true;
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
