#pragma once

// The tables of a Luminar catalog (the migration database's table is not among them), as the
// categories of the Luminar writer's identifier generator: each table's new rows continue from the
// largest `_id_int_64` the catalog already holds. The raw values 0 to 20 are the tables' order.
//
// Three link tables have no identifier and seed nothing (reffolder_system, filter_system,
// paths_images); `settings` counts as having one but names no column, so it is never asked for one.
// Six tables are known by name only and have no record (entity_favorite_aliases,
// reffolder_attribute, resources, smart_filters, smartfilter_attribute, tags); their counters are
// seeded all the same.

#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quor {

class Database;

enum class LuminarStructure : int {
    s_entity_favorite_aliases = 0,
    s_filter_attribute = 1,
    s_filter_system = 2,
    s_filters = 3,
    s_filters_images = 4,
    s_image_exiv_attributes = 5,
    s_image_history_state_proxy = 6,
    s_image_user_attributes = 7,
    s_images = 8,
    s_img_history_states = 9,
    s_paths = 10,
    s_reffolder_attribute = 11,
    s_reffolder_system = 12,
    s_reffolders = 13,
    s_resources = 14,
    s_settings = 15,
    s_smart_filters = 16,
    s_smartfilter_attribute = 17,
    s_tags = 18,
    s_volumes = 19,
    s_paths_images = 20,
};

namespace luminar_structure {

// 0 to 20 give their case; any other value nothing.
std::optional<LuminarStructure> fromRawValue(std::int64_t rawValue);
std::int64_t rawValue(LuminarStructure table);
// The 21 cases in raw-value order.
const std::array<LuminarStructure, 21>& allCases();
std::string_view tableName(LuminarStructure table);
// False for the three link tables.
bool hasLocalId(LuminarStructure table);
// "_id_int_64", or the empty text for the three link tables and `settings`.
std::string_view localIdColumn(LuminarStructure table);

// The largest `_id_int_64` stored in the table, or nothing: for a table the catalog lacks (logged
// once at info level, "DB table <name> does not exist in this version of the Luminar database."),
// for a table without identifier, and for an empty one. A table that exists but cannot be read
// throws the DatabaseError (logged at severe level first): a writer that started such a table at 1
// would collide with the rows it holds.
std::optional<std::int64_t> lastLocalId(LuminarStructure table, Database& db);

// The tables as the identifier generator's categories, in raw-value order:
// GenericEntityGenerator(db, luminar_structure::generatorTables()).
const std::vector<const GenericEntityGeneratorProtocol*>& generatorTables();

} // namespace luminar_structure

// One Luminar table as a category of the house identifier generator.
class LuminarStructureTable final : public GenericEntityTable {
public:
    explicit LuminarStructureTable(LuminarStructure table);

    LuminarStructure table() const { return _table; }
    std::optional<std::int64_t> lastLocalId(Database& db) const override;

private:
    LuminarStructure _table;
};

} // namespace quor
