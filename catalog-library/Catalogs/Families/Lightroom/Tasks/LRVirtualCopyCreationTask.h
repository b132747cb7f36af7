#pragma once

// Writes one photo version of the source into the new Lightroom Classic catalog: the master's own
// version under the identifier reserved for it, or a virtual copy under a new one pointing at it.
// Rows: the image, the face-process row when faces were detected, the develop settings (default or
// converted from the version's adjustments), the satellite and harvested rows. The version's image
// id is registered under its uuid only once every row is written, so a version whose rows were rolled
// back is never pointed at.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

class LRVirtualCopyCreationTask final : public LRDatabaseTask {
public:
    LRVirtualCopyCreationTask(std::int64_t master_id_local, std::string masterUuid, std::string uuid,
                              bool isMasterVersion, const std::optional<AdobeLREntity>& masterFileEntity,
                              bool releasesStoredMetadata = true)
        : master_id_local(master_id_local), masterUuid(std::move(masterUuid)), uuid(std::move(uuid)),
          isMasterVersion(isMasterVersion),
          masterFile(masterFileEntity ? std::optional<std::int64_t>(masterFileEntity->id_local)
                                      : std::nullopt),
          releasesStoredMetadata(releasesStoredMetadata) {}

    const std::int64_t master_id_local;
    const std::string masterUuid;
    const std::string uuid;
    const bool isMasterVersion;
    // The id_local of the master's library file row: all the image row takes of it. A task waits
    // for the whole export, so it keeps no more.
    const std::optional<std::int64_t> masterFile;
    // False when a later task (the version's migrated preview) still reads the version's stored
    // metadata container and XMP text.
    const bool releasesStoredMetadata;

    // Every row the task writes is filed as written and no trigger follows them: a failed task's
    // take-back deletes them, so the frame opens no savepoint around it.
    bool takesBackItsRows() const override { return true; }
    // "LRVirtualCopyCreationTask".
    std::string description() const override;
    // "LRVirtualCopyCreationTask - uuid:<uuid> - master:<uuid> - master_id_local:<id>".
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Throws CatalogCreatorError::cannotCreateVirtualCopy for a master or version that is not
    // registered (nothing written), or the error of a failed insert or prediction.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor
