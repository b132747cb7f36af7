#pragma once

// Writes one interned metadata text of a new Lightroom Classic catalog: a row of one of the ten
// AgInterned… tables, which the harvested IPTC and EXIF rows refer to by id. The version tasks queue
// one per text and table as post tasks, so every interned row is written after the version rows.
// The table name comes from a closed list of constant statements: no text is spliced into SQL.

#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class LRInternedValueCreationTask final : public LRDatabaseTask {
public:
    enum class LRInternedValueCreationTaskTable {
        ExifCameraModel,
        ExifCameraSN,
        ExifLens,
        IptcCity,
        IptcCountry,
        IptcCreator,
        IptcIsoCountryCode,
        IptcJobIdentifier,
        IptcLocation,
        IptcState,
    };
    using Table = LRInternedValueCreationTaskTable;

    // The table name ("AgInternedExifCameraModel", …).
    static std::string_view rawValue(Table table);
    // Exactly one of the ten table names, letter case included.
    static std::optional<Table> fromRawValue(std::string_view text);
    // "INSERT INTO <table> (id_local,searchIndex,value)\nVALUES (?,?,?)".
    static std::string_view insertSQL(Table table);

    LRInternedValueCreationTask(std::int64_t local_id, std::int64_t image_id, Table type, std::string value)
        : local_id(local_id), image_id(image_id), type(type), value(std::move(value)) {}

    const std::int64_t local_id;
    // The image that brought the text in (debug text only).
    const std::int64_t image_id;
    const Table type;
    const std::string value;

    // "LRInternedValueCreationTask".
    std::string description() const override;
    // Its one write is its last statement, which SQLite undoes whole when it fails: no savepoint.
    bool writesOneStatement() const override { return true; }
    // "LRInternedValueCreationTask ( local_id:<id> image_id:<id> table:<table> value:<value>".
    std::string debugDescription() const override;

    // Inserts the row (id, search-index text, value). Throws the database error of a failed insert.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor
