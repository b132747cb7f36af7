/*
 * Inserts one metadata text into the interned table chosen by the task's type. A single constant
 * table ties each enumerator to its table name and its finished INSERT statement, and the name
 * lookup, the reverse lookup and the insert all read from it. The views handed out point into
 * string literals, so they stay valid for the whole run.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRInternedValueCreationTask.h"

#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRCreatorSupport.h"
#include "database/Database.h"

#include <array>
#include <utility>

namespace quor {
namespace {

using Table = LRInternedValueCreationTask::Table;

struct TableEntry {
    Table table;
    std::string_view name;
    std::string_view sql;
};

// The name has to be a string literal, because the statement is built by joining adjacent literals
// at compile time. IptcCity, for example, yields "INSERT INTO AgInternedIptcCity
// (id_local,searchIndex,value)" and its VALUES line.
#define QUOR_INTERNED_TABLE(table, name)                                                                     \
    TableEntry {                                                                                             \
        Table::table, name, "INSERT INTO " name " (id_local,searchIndex,value)\nVALUES (?,?,?)"              \
    }

// A new enumerator needs a row here and a larger array size: without its row, entry() would fall
// back to the first one and the text would go to AgInternedExifCameraModel.
constexpr std::array<TableEntry, 10> kTables = {
    QUOR_INTERNED_TABLE(ExifCameraModel, "AgInternedExifCameraModel"),
    QUOR_INTERNED_TABLE(ExifCameraSN, "AgInternedExifCameraSN"),
    QUOR_INTERNED_TABLE(ExifLens, "AgInternedExifLens"),
    QUOR_INTERNED_TABLE(IptcCity, "AgInternedIptcCity"),
    QUOR_INTERNED_TABLE(IptcCountry, "AgInternedIptcCountry"),
    QUOR_INTERNED_TABLE(IptcCreator, "AgInternedIptcCreator"),
    QUOR_INTERNED_TABLE(IptcIsoCountryCode, "AgInternedIptcIsoCountryCode"),
    QUOR_INTERNED_TABLE(IptcJobIdentifier, "AgInternedIptcJobIdentifier"),
    QUOR_INTERNED_TABLE(IptcLocation, "AgInternedIptcLocation"),
    QUOR_INTERNED_TABLE(IptcState, "AgInternedIptcState"),
};

#undef QUOR_INTERNED_TABLE

const TableEntry& entry(Table table) {
    for (const auto& e : kTables)
        if (e.table == table)
            return e;
    return kTables.front(); // unreachable: every case is listed
}

} // namespace

std::string_view LRInternedValueCreationTask::rawValue(Table table) {
    return entry(table).name;
}

std::optional<LRInternedValueCreationTask::Table>
LRInternedValueCreationTask::fromRawValue(std::string_view text) {
    for (const auto& e : kTables)
        if (e.name == text)
            return e.table;
    return std::nullopt;
}

std::string_view LRInternedValueCreationTask::insertSQL(Table table) {
    return entry(table).sql;
}

std::string LRInternedValueCreationTask::description() const {
    return "LRInternedValueCreationTask";
}

std::string LRInternedValueCreationTask::debugDescription() const {
    return "LRInternedValueCreationTask ( local_id:" + std::to_string(local_id) +
           " image_id:" + std::to_string(image_id) + " table:" + std::string(rawValue(type)) +
           " value:" + value;
}

TaskResultPtr LRInternedValueCreationTask::runTask(Database& db, LRTaskContext&, TaskFilings&,
                                                   ConversionCoordinator&) {
    // No existing row is looked up, so keeping to one row per text is up to whoever queues the
    // tasks. The image id is not stored.
    db.execute(insertSQL(type), {local_id, searchIndexText(value), value});
    return BasicTaskResult::defaultSuccess();
}

} // namespace quor
