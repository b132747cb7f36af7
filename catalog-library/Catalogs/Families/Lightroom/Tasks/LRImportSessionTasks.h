#pragma once

// The import sessions of a new Lightroom catalog: one AgLibraryImport row per session of the source,
// and one AgLibraryImportImage row linking a master's image to its session. Both find rows through
// the ids registered with the coordinator under the session's and the master's uuids.

#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quor {

class LRImportSessionCreationTask final : public LRDatabaseTask {
public:
    LRImportSessionCreationTask(std::int64_t local_id, Date importDate, std::string uuid)
        : local_id(local_id), importDate(importDate), uuid(std::move(uuid)) {}

    static constexpr std::string_view insertSQL =
        "INSERT INTO AgLibraryImport (id_local,imageCount,importDate,name)\nVALUES (?,NULL,?,?)";
    static constexpr std::string_view namePrefix = "Aperture Import ";

    const std::int64_t local_id;
    const Date importDate;
    const std::string uuid;

    std::string description() const override { return "LRImportSessionCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;
    // Its one write is its last statement, which SQLite undoes whole when it fails: no savepoint.
    bool writesOneStatement() const override { return true; }
    std::string debugDescription() const override;

    // "yyyy-MM-dd'T'HH:mm:ss" in the time zone current now, Gregorian, followed by the zone's offset
    // at that date as "+02:00", or "Z" at zero.
    static std::string importDateText(Date date);

    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

class LRImportSessionReferenceTask final : public LRDatabaseTask {
public:
    LRImportSessionReferenceTask(std::int64_t local_id, std::string masterUuid, std::string uuid)
        : local_id(local_id), masterUuid(std::move(masterUuid)), uuid(std::move(uuid)) {}

    static constexpr std::string_view insertSQL =
        "INSERT INTO AgLibraryImportImage (id_local,image,import)\nVALUES (?,?,?)";

    const std::int64_t local_id;
    const std::string masterUuid;
    const std::string uuid;

    std::string description() const override { return "LRImportSessionReferenceTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;
    // Its one write is its last statement, which SQLite undoes whole when it fails: no savepoint.
    bool writesOneStatement() const override { return true; }
    std::string debugDescription() const override;

    // Lightroom's image and import columns are NOT NULL and one pair appears once: a link whose
    // master or session has no registered row is not written (an error line says which) and the
    // task succeeds; a link already written is not written again.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor
