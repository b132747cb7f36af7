#pragma once

// Identifiers for the rows a writer inserts into a destination database. Per category (the name of
// one destination table) the generator hands out consecutive identifiers starting after the largest
// one stored in that table, pairs each with a fresh UUID, and remembers the entity under
// "<category>:<reference>" so later tasks of the same conversion find it again. A conversion files a
// few entities per photo, so they are kept compactly: a category as the index of its name, a canonical
// UUID as its 16 bytes (written out again when an entity is answered; any other text as given), and
// each entity's reference and data once. One generator is shared by every task of a conversion, on
// many threads: reads overlap, changes are exclusive.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class Database;

// Every identifier generator of the system: a running counter, shared by reference.
class CatalogEntityGenerator {
public:
    virtual ~CatalogEntityGenerator() = default;
    // Advances the counter by one and returns the new value.
    virtual std::int64_t nextId() = 0;
    // The counter, unchanged.
    virtual std::int64_t currentId() const = 0;
};

// Yields the reference text of a source object (a writer's key type).
class CatalogEntityKey {
public:
    virtual ~CatalogEntityKey() = default;
    virtual std::string reference() const = 0;
};

struct GenericEntity : public CatalogEntity {
    std::int64_t id_local = 0;
    std::string uuid; // canonical upper-case UUID text, fresh for each entity
    std::string reference;
    std::optional<std::string> category;
    std::string data;

    // "<category>:<reference>", the empty text standing for an absent category.
    std::string key() const;
    // A field-by-field description for log lines.
    std::string description() const;
    // Matching as remove() does: equal id_local, category and reference.
    bool matches(const GenericEntity& other) const;
};

// One table of a writer's destination schema, as the generator needs it.
class GenericEntityGeneratorProtocol {
public:
    virtual ~GenericEntityGeneratorProtocol() = default;
    // Whether the table's stored identifiers seed its category.
    virtual bool seedsIdentifiers() const = 0;
    // The category: the table's name.
    virtual std::string_view tableName() const = 0;
    // The largest identifier stored in the table; nothing when the table does not exist. A table that
    // exists but cannot be read throws (DatabaseError): handing out identifiers that collide with
    // stored rows would corrupt the destination.
    virtual std::optional<std::int64_t> lastLocalId(Database& db) const = 0;
};

// The usual table: its largest primary key ("Z_PK" for Capture One and Photos). The names are
// constants of the writer's code, never texts read from a catalog.
class GenericEntityTable : public GenericEntityGeneratorProtocol {
public:
    constexpr GenericEntityTable(std::string_view name, std::string_view primaryKey, bool seeds = true)
        : _name(name), _primaryKey(primaryKey), _seeds(seeds) {}

    bool seedsIdentifiers() const override { return _seeds; }
    std::string_view tableName() const override { return _name; }
    std::optional<std::int64_t> lastLocalId(Database& db) const override;

private:
    std::string_view _name;
    std::string_view _primaryKey;
    bool _seeds;
};

class GenericEntityGenerator : public CatalogEntityGenerator {
public:
    // An unseeded generator: every category starts at 1.
    GenericEntityGenerator();
    ~GenericEntityGenerator() override;
    GenericEntityGenerator(const GenericEntityGenerator&) = delete;
    GenericEntityGenerator& operator=(const GenericEntityGenerator&) = delete;
    // Seeds each category from its table, in the structure's order (a later table of the same name
    // wins). Throws DatabaseError when an existing table cannot be read.
    GenericEntityGenerator(Database& db, const std::vector<const GenericEntityGeneratorProtocol*>& structure);
    GenericEntityGenerator(Database& db, std::span<const GenericEntityTable> structure);

    // Never absent; optional as the writers' call sites expect.
    std::optional<GenericEntity> createEntity(const std::string& reference, const std::string& category,
                                              const std::optional<std::string>& data = std::nullopt);
    std::optional<GenericEntity> entity(const std::string& reference,
                                        const std::optional<std::string>& category) const;
    std::optional<GenericEntity> entity(const CatalogEntityKey& key, const std::string& category) const;
    // The category's next identifier, counted as createEntity counts, for a row that no later
    // look-up needs: nothing is filed and no UUID is made.
    std::int64_t nextLocalId(const std::string& category);
    // Drops the lookup entry when it still belongs to this entity, and the first matching entity of
    // its category list; true when the list held it. Identifiers are never handed out again.
    bool remove(const GenericEntity& entity);
    // Files an entity this generator handed out under another reference of its category as well, so
    // that a lookup of either finds the same row; remove() of the answer takes back that filing only.
    GenericEntity fileUnder(const GenericEntity& entity, const std::string& reference);
    // The last identifier of the category (seeded or handed out); nothing for a category that was
    // neither seeded nor used.
    std::optional<std::int64_t> lastId(const std::string& category) const;
    // Back to the empty, unseeded state.
    void reset();

    std::int64_t nextUnlabelledId();
    std::int64_t currentUnlabelledId() const;
    std::size_t categoryCount() const;
    std::size_t entityCount(const std::string& category) const;

    std::int64_t nextId() override { return nextUnlabelledId(); }
    std::int64_t currentId() const override { return currentUnlabelledId(); }

private:
    void seed(Database& db, const GenericEntityGeneratorProtocol& table);

    // Reads share the lock, changes hold it alone. A lock rather than a queue: every insert of a
    // writer passes here, and the work under it is a few hash-table operations.
    struct Store;
    std::unique_ptr<Store> _store;
    mutable std::shared_mutex _mutex;
};

} // namespace quor
