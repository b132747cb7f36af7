#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include "catalog-library/CatalogLog.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace quor {

std::string GenericEntity::key() const {
    return category.value_or(std::string()) + ":" + reference;
}

std::string GenericEntity::description() const {
    return fmt::format("GenericEntity(id_local: {}, uuid: {}, reference: {}, category: {}, data: {})",
                       id_local, uuid, reference, category ? *category : std::string("nil"), data);
}

bool GenericEntity::matches(const GenericEntity& other) const {
    return id_local == other.id_local && category == other.category && reference == other.reference;
}

std::optional<std::int64_t> GenericEntityTable::lastLocalId(Database& db) const {
    const auto exists =
        db.fetchValue<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                    StatementArguments{std::string(_name)});
    if (!exists)
        return std::nullopt;
    // Both names are constants of the writer's code (see GenericEntityTable), quoted as identifiers.
    // The column is qualified: SQLite would read an unknown unqualified "name" as a text literal and
    // answer no number instead of failing.
    const auto sql =
        fmt::format("SELECT MAX(t.{}) FROM {} AS t", quoteIdentifier(_primaryKey), quoteIdentifier(_name));
    return db.fetchValue<std::int64_t>(sql);
}

namespace {

// The look-up key "<category>:<reference>" in its two parts, so that a look-up needs no new text.
struct KeyParts {
    std::string_view category;
    std::string_view reference;
};

// FNV-1a over the bytes of the key text; the parts hash as the text they make.
class KeyHash {
public:
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return add(kOffset, text); }
    std::size_t operator()(const std::string& text) const noexcept { return add(kOffset, text); }
    std::size_t operator()(const KeyParts& key) const noexcept {
        return add(add(add(kOffset, key.category), std::string_view(":", 1)), key.reference);
    }

private:
    static constexpr std::uint64_t kOffset = 14695981039346656037ull;
    static constexpr std::uint64_t kPrime = 1099511628211ull;
    static std::uint64_t add(std::uint64_t hash, std::string_view text) noexcept {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= kPrime;
        }
        return hash;
    }
};

struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
    bool operator()(const KeyParts& key, std::string_view text) const noexcept {
        return text.size() == key.category.size() + 1 + key.reference.size() &&
               text.substr(0, key.category.size()) == key.category && text[key.category.size()] == ':' &&
               text.substr(key.category.size() + 1) == key.reference;
    }
    bool operator()(std::string_view text, const KeyParts& key) const noexcept { return (*this)(key, text); }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, KeyHash, KeyEqual>;

// A filed entity as the look-up keeps it: one text holds its key "<category>:<reference>", then its
// UUID, then its data, so that an entity costs one node and one text instead of a text per field, and
// the key's hash is kept beside it, so that a look-up walking a bucket or a rehash never hashes a
// stored key again. A filed entity never changes; filing another under its key replaces it.
class Filed {
public:
    explicit Filed(const GenericEntity& entity) {
        const std::string_view category =
            entity.category ? std::string_view(*entity.category) : std::string_view();
        _text.reserve(category.size() + 1 + entity.reference.size() + entity.uuid.size() +
                      entity.data.size());
        _text.append(category)
            .append(1, ':')
            .append(entity.reference)
            .append(entity.uuid)
            .append(entity.data);
        if (_text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("entity texts too long");
        _categoryLength = static_cast<std::uint32_t>(category.size());
        _keyLength = static_cast<std::uint32_t>(category.size() + 1 + entity.reference.size());
        _uuidLength = static_cast<std::uint32_t>(entity.uuid.size());
        _hasCategory = entity.category.has_value();
        _hash = KeyHash{}(key());
        id_local = entity.id_local;
    }

    std::int64_t id_local = 0;

    std::string_view key() const { return std::string_view(_text).substr(0, _keyLength); }
    std::size_t hash() const { return _hash; }
    GenericEntity entity() const {
        GenericEntity entity;
        entity.id_local = id_local;
        entity.uuid = std::string_view(_text).substr(_keyLength, _uuidLength);
        entity.reference = reference();
        if (_hasCategory)
            entity.category = std::string(category());
        entity.data = std::string_view(_text).substr(_keyLength + _uuidLength);
        return entity;
    }
    // As GenericEntity::matches: equal id_local, category and reference.
    bool matches(const GenericEntity& other) const {
        return id_local == other.id_local && _hasCategory == other.category.has_value() &&
               (!_hasCategory || category() == *other.category) && reference() == other.reference;
    }

private:
    std::string_view category() const { return std::string_view(_text).substr(0, _categoryLength); }
    std::string_view reference() const {
        return std::string_view(_text).substr(_categoryLength + 1, _keyLength - _categoryLength - 1);
    }

    std::string _text;
    std::size_t _hash = 0;
    std::uint32_t _categoryLength = 0;
    std::uint32_t _keyLength = 0;
    std::uint32_t _uuidLength = 0;
    bool _hasCategory = false;
};

// A look-up key with its hash, so that the nodes of a bucket that hold another key are passed over by
// their kept hash without reading their texts.
struct HashedKey {
    explicit HashedKey(const KeyParts& parts) : parts(parts), hash(KeyHash{}(parts)) {}
    KeyParts parts;
    std::size_t hash;
};

struct FiledHash {
    using is_transparent = void;
    std::size_t operator()(const Filed& filed) const noexcept { return filed.hash(); }
    std::size_t operator()(const HashedKey& key) const noexcept { return key.hash; }
};

struct FiledEqual {
    using is_transparent = void;
    bool operator()(const Filed& a, const Filed& b) const noexcept {
        return a.hash() == b.hash() && a.key() == b.key();
    }
    bool operator()(const HashedKey& key, const Filed& filed) const noexcept {
        return key.hash == filed.hash() && KeyEqual{}(key.parts, filed.key());
    }
    bool operator()(const Filed& filed, const HashedKey& key) const noexcept { return (*this)(key, filed); }
};

using FiledSet = std::unordered_set<Filed, FiledHash, FiledEqual>;

// Files `entity`, replacing what was filed under its key. The replacement has the same key and hash,
// so it takes the place of the one it replaces.
void file(FiledSet& lookup, Filed entity) {
    if (const auto it = lookup.find(entity); it != lookup.end())
        const_cast<Filed&>(*it) = std::move(entity);
    else
        lookup.insert(std::move(entity));
}

// What remove() matches of a listed entity besides its list's category and its identifier. An entity
// filed without a category is listed under the empty one, yet matches no entity that has one.
struct Listed {
    std::string reference;
    bool withoutCategory = false;
};

} // namespace

struct GenericEntityGenerator::Store {
    TextMap<std::int64_t> counts;
    FiledSet lookup;
    // Per category, its entities by identifier.
    TextMap<std::unordered_multimap<std::int64_t, Listed>> entitiesByCategories;
    std::int64_t unlabelledCount = 0;
};

GenericEntityGenerator::GenericEntityGenerator() : _store(std::make_unique<Store>()) {}

GenericEntityGenerator::~GenericEntityGenerator() = default;

GenericEntityGenerator::GenericEntityGenerator(
    Database& db, const std::vector<const GenericEntityGeneratorProtocol*>& structure)
    : GenericEntityGenerator() {
    for (const auto* table : structure) {
        if (table != nullptr)
            seed(db, *table);
    }
}

GenericEntityGenerator::GenericEntityGenerator(Database& db, std::span<const GenericEntityTable> structure)
    : GenericEntityGenerator() {
    for (const auto& table : structure)
        seed(db, table);
}

void GenericEntityGenerator::seed(Database& db, const GenericEntityGeneratorProtocol& table) {
    if (!table.seedsIdentifiers())
        return;
    if (auto last = table.lastLocalId(db))
        _store->counts.insert_or_assign(std::string(table.tableName()), *last);
}

std::optional<GenericEntity> GenericEntityGenerator::createEntity(const std::string& reference,
                                                                  const std::string& category,
                                                                  const std::optional<std::string>& data) {
    std::optional<GenericEntity> entity(std::in_place);
    entity->uuid = randomUUIDString();
    entity->reference = reference;
    entity->category = category;
    if (data)
        entity->data = *data;
    Filed filed(*entity);
    std::unique_lock lock(_mutex);
    auto& store = *_store;
    auto count = store.counts.find(category);
    if (count == store.counts.end())
        count = store.counts.emplace(category, 0).first; // from 0 when absent
    entity->id_local = ++count->second;
    filed.id_local = entity->id_local;
    file(store.lookup, std::move(filed));
    auto list = store.entitiesByCategories.find(category);
    if (list == store.entitiesByCategories.end())
        list = store.entitiesByCategories.try_emplace(category).first;
    list->second.emplace(entity->id_local, Listed{reference, false});
    return entity;
}

std::optional<GenericEntity>
GenericEntityGenerator::entity(const std::string& reference,
                               const std::optional<std::string>& category) const {
    const HashedKey key(KeyParts{category ? std::string_view(*category) : std::string_view(), reference});
    std::shared_lock lock(_mutex);
    const auto it = _store->lookup.find(key);
    if (it == _store->lookup.end())
        return std::nullopt;
    return it->entity();
}

std::int64_t GenericEntityGenerator::nextLocalId(const std::string& category) {
    std::unique_lock lock(_mutex);
    auto& counts = _store->counts;
    auto count = counts.find(category);
    if (count == counts.end())
        count = counts.emplace(category, 0).first; // from 0 when absent
    return ++count->second;
}

std::optional<GenericEntity> GenericEntityGenerator::entity(const CatalogEntityKey& key,
                                                            const std::string& category) const {
    return entity(key.reference(), category);
}

bool GenericEntityGenerator::remove(const GenericEntity& entity) {
    const HashedKey key(KeyParts{entity.category ? std::string_view(*entity.category) : std::string_view(),
                                 entity.reference});
    std::unique_lock lock(_mutex);
    auto& store = *_store;
    // A later entity created under the same key keeps its entry.
    if (auto it = store.lookup.find(key); it != store.lookup.end() && it->matches(entity))
        store.lookup.erase(it);
    if (!entity.category)
        return false;
    const auto list = store.entitiesByCategories.find(std::string_view(*entity.category));
    if (list == store.entitiesByCategories.end())
        return false;
    auto [it, end] = list->second.equal_range(entity.id_local);
    for (; it != end; ++it) {
        if (it->second.reference == entity.reference && !it->second.withoutCategory) {
            list->second.erase(it);
            return true;
        }
    }
    return false;
}

GenericEntity GenericEntityGenerator::fileUnder(const GenericEntity& entity, const std::string& reference) {
    GenericEntity filed = entity;
    filed.reference = reference;
    Filed kept(filed);
    const std::string category = filed.category.value_or(std::string());
    std::unique_lock lock(_mutex);
    auto& store = *_store;
    file(store.lookup, std::move(kept));
    store.entitiesByCategories[category].emplace(filed.id_local, Listed{reference, !filed.category});
    return filed;
}

std::optional<std::int64_t> GenericEntityGenerator::lastId(const std::string& category) const {
    std::shared_lock lock(_mutex);
    const auto it = _store->counts.find(category);
    if (it == _store->counts.end())
        return std::nullopt;
    return it->second;
}

void GenericEntityGenerator::reset() {
    std::unique_lock lock(_mutex);
    *_store = Store();
}

std::int64_t GenericEntityGenerator::nextUnlabelledId() {
    std::unique_lock lock(_mutex);
    return ++_store->unlabelledCount;
}

std::int64_t GenericEntityGenerator::currentUnlabelledId() const {
    std::shared_lock lock(_mutex);
    return _store->unlabelledCount;
}

std::size_t GenericEntityGenerator::categoryCount() const {
    std::shared_lock lock(_mutex);
    return _store->entitiesByCategories.size();
}

std::size_t GenericEntityGenerator::entityCount(const std::string& category) const {
    std::shared_lock lock(_mutex);
    const auto it = _store->entitiesByCategories.find(category);
    return it == _store->entitiesByCategories.end() ? 0 : it->second.size();
}

} // namespace quor
