#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include "catalog-library/CatalogLog.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>

#include <unordered_map>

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

// What remove() matches of a listed entity besides its list's category and its identifier. An entity
// filed without a category is listed under the empty one, yet matches no entity that has one.
struct Listed {
    std::string reference;
    bool withoutCategory = false;
};

} // namespace

struct GenericEntityGenerator::Store {
    TextMap<std::int64_t> counts;
    TextMap<GenericEntity> lookup;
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
    std::string key;
    key.reserve(category.size() + 1 + reference.size());
    key.append(category).append(1, ':').append(reference);
    std::unique_lock lock(_mutex);
    auto& store = *_store;
    auto count = store.counts.find(category);
    if (count == store.counts.end())
        count = store.counts.emplace(category, 0).first; // from 0 when absent
    entity->id_local = ++count->second;
    store.lookup.insert_or_assign(std::move(key), *entity);
    auto list = store.entitiesByCategories.find(category);
    if (list == store.entitiesByCategories.end())
        list = store.entitiesByCategories.try_emplace(category).first;
    list->second.emplace(entity->id_local, Listed{reference, false});
    return entity;
}

std::optional<GenericEntity>
GenericEntityGenerator::entity(const std::string& reference,
                               const std::optional<std::string>& category) const {
    const KeyParts key{category ? std::string_view(*category) : std::string_view(), reference};
    std::shared_lock lock(_mutex);
    const auto it = _store->lookup.find(key);
    if (it == _store->lookup.end())
        return std::nullopt;
    return it->second;
}

std::optional<GenericEntity> GenericEntityGenerator::entity(const CatalogEntityKey& key,
                                                            const std::string& category) const {
    return entity(key.reference(), category);
}

bool GenericEntityGenerator::remove(const GenericEntity& entity) {
    const KeyParts key{entity.category ? std::string_view(*entity.category) : std::string_view(),
                       entity.reference};
    std::unique_lock lock(_mutex);
    auto& store = *_store;
    // A later entity created under the same key keeps its entry.
    if (auto it = store.lookup.find(key); it != store.lookup.end() && it->second.matches(entity))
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
    auto key = filed.key();
    const std::string category = filed.category.value_or(std::string());
    std::unique_lock lock(_mutex);
    auto& store = *_store;
    store.lookup.insert_or_assign(std::move(key), filed);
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
