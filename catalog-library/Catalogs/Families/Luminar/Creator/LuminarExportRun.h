#pragma once

// What the passes of one Luminar export share (see LuminarExport.h). Made when the run starts; the
// passes fill it in their order. Included by the writer's own sources only.

#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/WriterExportRun.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarExport.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarFolderHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quor {

struct LuminarImageCopy;
class VolumeProvider;

namespace luminar_export {

struct ExportRun : WriterExportRun<LuminarCatalogCreator> {
    ExportRun(LuminarCatalogCreator& creator, CreatorRun& run, const VolumeProvider& volumes);

    const std::shared_ptr<GenericEntityGenerator> generator;
    const LuminarCatalogCreatorOptions& luminar;
    const VolumeProvider& volumes;

    // The masters, previews and videos folders, and the catalog's History folder and its resources,
    // as the run's destination hands them out (empty for a folder the run does not write).
    DestinationFolder masters;
    DestinationFolder previews;
    DestinationFolder videos;
    DestinationFolder history;
    DestinationFolder resources;
    // The names planned for the copies, apart in each folder (the copies take free names on the disk).
    PlannedNames names;
    std::optional<LuminarFolderHelper> masterFolderHelper;
    std::optional<LuminarFolderHelper> previewFolderHelper;

    double masterCount = 1;
    double versionCount = 1;
    std::int64_t masterProcessed = 0;
    double versionProcessed = 0;
    std::int64_t collectionsProcessed = 0;
    double collectionsTotal = 1;
    // The resource names a copy task was filed for.
    std::set<std::string> resourcesFiled;
    // The copies the images name, in the order filed, and by the photo and version whose copy each is
    // (PhotoCopy::version: null for the photo's own).
    std::vector<std::shared_ptr<LuminarImageCopy>> copies;
    std::map<std::pair<const WrittenPhoto*, const VersionDefinition*>, std::shared_ptr<LuminarImageCopy>>
        copiesByPhoto;
    std::unique_ptr<LuminarTaskContext> context;

    // Folder creations run before every copy of the file phase.
    void fileFolder(CoordinatorTaskPtr task) {
        coordinator.add(std::move(task), CoordinatorTaskType::preTask);
    }
};

// The passes, in the run's order.
void fileCollections(ExportRun& run);
void fileMastersAndVersions(ExportRun& run);
void fileRefFolderSystem(ExportRun& run);
void fileVideos(ExportRun& run);
void fileAlbums(ExportRun& run);
void fileSpecialCollections(ExportRun& run);
void fileProjects(ExportRun& run);
void runTasks(ExportRun& run);

// The masters of one import session (none for the masters of no session).
void processMastersAndVersions(ExportRun& run, const std::vector<std::shared_ptr<MasterDefinition>>& masters,
                               const std::shared_ptr<const ImportSessionDefinition>& session);

} // namespace luminar_export
} // namespace quor
