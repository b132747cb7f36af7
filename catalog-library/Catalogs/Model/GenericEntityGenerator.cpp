#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include "catalog-library/CatalogLog.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>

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

GenericEntityGenerator::GenericEntityGenerator() = default;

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
        counts[std::string(table.tableName())] = *last;
}

std::optional<GenericEntity> GenericEntityGenerator::createEntity(const std::string& reference,
                                                                  const std::string& category,
                                                                  const std::optional<std::string>& data) {
    GenericEntity entity;
    entity.uuid = randomUUIDString();
    entity.reference = reference;
    entity.category = category;
    entity.data = data.value_or(std::string());
    std::unique_lock lock(_mutex);
    entity.id_local = ++counts[category]; // from 0 when absent
    lookup[entity.key()] = entity;
    entitiesByCategories[category].push_back(entity);
    return entity;
}

std::optional<GenericEntity>
GenericEntityGenerator::entity(const std::string& reference,
                               const std::optional<std::string>& category) const {
    const auto key = category.value_or(std::string()) + ":" + reference;
    std::shared_lock lock(_mutex);
    auto it = lookup.find(key);
    if (it == lookup.end())
        return std::nullopt;
    return it->second;
}

std::optional<GenericEntity> GenericEntityGenerator::entity(const CatalogEntityKey& key,
                                                            const std::string& category) const {
    return entity(key.reference(), category);
}

bool GenericEntityGenerator::remove(const GenericEntity& entity) {
    std::unique_lock lock(_mutex);
    // A later entity created under the same key keeps its entry.
    if (auto it = lookup.find(entity.key()); it != lookup.end() && it->second.matches(entity))
        lookup.erase(it);
    if (!entity.category)
        return false;
    auto list = entitiesByCategories.find(*entity.category);
    if (list == entitiesByCategories.end())
        return false;
    for (auto it = list->second.begin(); it != list->second.end(); ++it) {
        if (it->matches(entity)) {
            list->second.erase(it);
            return true;
        }
    }
    return false;
}

GenericEntity GenericEntityGenerator::fileUnder(const GenericEntity& entity, const std::string& reference) {
    GenericEntity filed = entity;
    filed.reference = reference;
    std::unique_lock lock(_mutex);
    lookup[filed.key()] = filed;
    entitiesByCategories[filed.category.value_or(std::string())].push_back(filed);
    return filed;
}

std::optional<std::int64_t> GenericEntityGenerator::lastId(const std::string& category) const {
    std::shared_lock lock(_mutex);
    const auto it = counts.find(category);
    if (it == counts.end())
        return std::nullopt;
    return it->second;
}

void GenericEntityGenerator::reset() {
    std::unique_lock lock(_mutex);
    counts.clear();
    lookup.clear();
    entitiesByCategories.clear();
    _unlabelledCount = 0;
}

std::int64_t GenericEntityGenerator::nextUnlabelledId() {
    std::unique_lock lock(_mutex);
    return ++_unlabelledCount;
}

std::int64_t GenericEntityGenerator::currentUnlabelledId() const {
    std::shared_lock lock(_mutex);
    return _unlabelledCount;
}

std::size_t GenericEntityGenerator::categoryCount() const {
    std::shared_lock lock(_mutex);
    return entitiesByCategories.size();
}

std::size_t GenericEntityGenerator::entityCount(const std::string& category) const {
    std::shared_lock lock(_mutex);
    auto it = entitiesByCategories.find(category);
    return it == entitiesByCategories.end() ? 0 : it->second.size();
}

} // namespace quor
