#pragma once

// Writes the photo made on a version's migrated preview: a master image row of its own (a JPEG on the
// preview file) carrying the source version's name, flag, colour label and metadata, without develop
// settings, and the satellite and harvested rows every version has. It reads the source version's
// stored container and XMP text and drops them afterwards (it is their last reader). The new image id
// is registered under the new uuid once every row is written.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class MasterDefinition;
class VersionDefinition;

class LRVirtualCopyPreviewCreationTask final : public LRDatabaseTask {
public:
    LRVirtualCopyPreviewCreationTask(std::int64_t master_id_local,
                                     std::shared_ptr<const MasterDefinition> masterDefinition,
                                     std::shared_ptr<const VersionDefinition> versionDefinition,
                                     std::string originalVersionUuid, std::string newVersionUuid,
                                     const std::optional<AdobeLREntity>& masterForPreviewFileEntity)
        : master_id_local(master_id_local), masterDefinition(std::move(masterDefinition)),
          versionDefinition(std::move(versionDefinition)),
          originalVersionUuid(std::move(originalVersionUuid)), newVersionUuid(std::move(newVersionUuid)),
          masterForPreviewFile(masterForPreviewFileEntity
                                   ? std::optional<std::int64_t>(masterForPreviewFileEntity->id_local)
                                   : std::nullopt) {}

    const std::int64_t master_id_local;
    // The master made on the preview file, and the source version.
    const std::shared_ptr<const MasterDefinition> masterDefinition;
    const std::shared_ptr<const VersionDefinition> versionDefinition;
    const std::string originalVersionUuid;
    const std::string newVersionUuid;
    // The id_local of the preview's library file row.
    const std::optional<std::int64_t> masterForPreviewFile;

    // Every row the task writes is filed as written and no trigger follows them: a failed task's
    // take-back deletes them, so the frame opens no savepoint around it.
    bool takesBackItsRows() const override { return true; }
    // "LRVirtualCopyPreviewCreationTask".
    std::string description() const override;
    // "LRVirtualCopyPreviewCreationTask - master:<uuid> - master_id_local:<id>".
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Throws the database error of a failed insert.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor
