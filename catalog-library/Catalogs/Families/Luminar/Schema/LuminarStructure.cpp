/*
 * Maps each enumerated table to its name and identifier column, and answers how far that column's
 * numbers have already gone in an open database. An enumerator's raw value is its index into the
 * name array, so the two orders have to stay equal. lastLocalId builds its query from the name and
 * column lookups, and LuminarStructureTable wraps one enumerator so that its override ends in that
 * same function. generatorTables hands out pointers to one static set of these wrappers, built on
 * the first call and shared by every caller.
 */
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarStructure.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/DenseEnumeration.h"
#include "database/Database.h"
#include "database/IdentifierAllowList.h"

#include <exception>

namespace quor {

namespace {

// Indexed by raw value: entry 8, "images", belongs to s_images = 8. A name inserted out of step
// would shift every later table onto a wrong name. The size is fixed, so a forgotten entry would
// still compile and leave an empty name at the end.
constexpr std::array<std::string_view, 21> kTableNames{"entity_favorite_aliases",
                                                       "filter_attribute",
                                                       "filter_system",
                                                       "filters",
                                                       "filters_images",
                                                       "image_exiv_attributes",
                                                       "image_history_state_proxy",
                                                       "image_user_attributes",
                                                       "images",
                                                       "img_history_states",
                                                       "paths",
                                                       "reffolder_attribute",
                                                       "reffolder_system",
                                                       "reffolders",
                                                       "resources",
                                                       "settings",
                                                       "smart_filters",
                                                       "smartfilter_attribute",
                                                       "tags",
                                                       "volumes",
                                                       "paths_images"};

constexpr std::string_view kLocalIdColumn = "_id_int_64";

std::size_t indexOf(LuminarStructure table) {
    return static_cast<std::size_t>(table);
}

} // namespace

namespace luminar_structure {

std::optional<LuminarStructure> fromRawValue(std::int64_t rawValue) {
    // The bound is the name array's own size, so a value accepted here also has a name; 21 is the
    // first positive number refused.
    return dense_enumeration::fromRawValue<LuminarStructure, kTableNames.size()>(rawValue);
}

std::int64_t rawValue(LuminarStructure table) {
    return static_cast<std::int64_t>(table);
}

const std::array<LuminarStructure, 21>& allCases() {
    static constexpr auto cases = dense_enumeration::allCases<LuminarStructure, 21>();
    return cases;
}

std::string_view tableName(LuminarStructure table) {
    // at() throws std::out_of_range for an enumerator cast from a number outside 0 to 20; a
    // negative one becomes a huge index and is refused as well.
    return kTableNames.at(indexOf(table));
}

bool hasLocalId(LuminarStructure table) {
    return table != LuminarStructure::s_filter_system && table != LuminarStructure::s_reffolder_system &&
           table != LuminarStructure::s_paths_images;
}

std::string_view localIdColumn(LuminarStructure table) {
    if (!hasLocalId(table) || table == LuminarStructure::s_settings)
        return {};
    return kLocalIdColumn;
}

std::optional<std::int64_t> lastLocalId(LuminarStructure table, Database& db) {
    const std::string_view name = tableName(table);
    bool exists = false;
    try {
        // Asked before the column is looked at, so an absent link table is logged too, although it
        // would yield nothing either way.
        exists = db.tableExists(name);
    } catch (const std::exception&) {
        // The question itself failed: the table counts as absent, as the message says.
        exists = false;
    }
    if (!exists) {
        QUOR_CATALOG_LOG(LogLevel::info, "lastLocalId(db:)",
                         "DB table {} does not exist in this version of the Luminar database.", name);
        return std::nullopt;
    }
    const std::string_view column = localIdColumn(table);
    if (column.empty())
        return std::nullopt;
    // Both names are constants of this file, quoted as identifiers; the column is qualified, so that
    // a table without it fails instead of reading a text literal.
    const std::string sql = "SELECT max(" + quoteIdentifier(name) + "." + quoteIdentifier(column) +
                            ") FROM " + quoteIdentifier(name);
    try {
        // max() over an empty table gives NULL, which ends as no value; stored identifiers 3, 7
        // and 5 give 7.
        return db.fetchValue<std::int64_t>(sql);
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "lastLocalId(db:)",
                         "lastLocalId can't be retreived for {}, due to the following error: {}", name,
                         describe(std::current_exception()));
        // A bare throw passes on the original exception with its type intact.
        throw;
    }
}

const std::vector<const GenericEntityGeneratorProtocol*>& generatorTables() {
    // Filled completely before the addresses below are taken: a vector that grew later could move
    // its elements and leave the pointers dangling. As function statics, both are initialised
    // once, even when first calls run concurrently.
    static const std::vector<LuminarStructureTable> tables = [] {
        std::vector<LuminarStructureTable> all;
        for (LuminarStructure table : allCases())
            all.emplace_back(table);
        return all;
    }();
    static const std::vector<const GenericEntityGeneratorProtocol*> pointers = [] {
        std::vector<const GenericEntityGeneratorProtocol*> all;
        for (const auto& table : tables)
            all.push_back(&table);
        return all;
    }();
    return pointers;
}

} // namespace luminar_structure

// The base class is built before _table is set, so the lookups have to use the parameter, not the
// member.
LuminarStructureTable::LuminarStructureTable(LuminarStructure table)
    : GenericEntityTable(luminar_structure::tableName(table), luminar_structure::localIdColumn(table),
                         luminar_structure::hasLocalId(table)),
      _table(table) {}

std::optional<std::int64_t> LuminarStructureTable::lastLocalId(Database& db) const {
    return luminar_structure::lastLocalId(_table, db);
}

} // namespace quor
