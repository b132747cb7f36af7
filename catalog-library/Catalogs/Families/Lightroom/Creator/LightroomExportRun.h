#pragma once

// The passes of the Lightroom export and what they hand each other. LightroomCatalogCreator gives the
// run these passes in this order, which lets each task find the rows of the earlier ones:
//
//   start            the source's lists, the writer's own collections and sets
//   import sessions  a row per session, then the last session's id as a variable
//   keywords         the keyword tree with the people of the source, numbered
//   masters          masters and their versions, with the previews that stand for versions
//   stacks, videos, faces
//   collections      the sets, the source's albums, projects and folders, the writer's collections
//   variables        the catalog's variables and counters (the identifier counter after the copies,
//                    whose file rows the base's step has follow what they made first), and the
//                    tasks' context
//   run              the coordinator runs every task filed, then the write connection closes (a
//                    closing that leaves the catalog unfinished fails the run)
//   counter          the catalog's counter must stand above every identifier written
//
// LightroomExportMedia.cpp and LightroomExportCollections.cpp hold the longer passes.

#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/WriterExportRun.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quor {

class LightroomCatalogCreator;

namespace lightroom_export {

// The function name the export's log lines carry.
inline constexpr const char* kDoExport = "doExport(withCoordinator:completionHandler:observable:)";

// The sets the album walks made or found, by the uuid they are looked up with.
using SetRegistry = std::unordered_map<std::string, std::shared_ptr<LightroomAlbumSetDefinition>>;

// What the passes of one export share. Made when the run starts; the passes fill it in their order.
struct ExportRun : WriterExportRun<LightroomCatalogCreator> {
    ExportRun(LightroomCatalogCreator& creator, CreatorRun& run, CatalogVolume catalogVolume);

    AdobeLREntityGenerator& generator;
    // The volume of the catalog folder: a root folder on it is declared relative.
    const CatalogVolume catalogVolume;

    // The source's lists, read by the start.
    std::optional<HasMasters::Masters> masters;
    std::optional<HasVersions::Versions> versions;
    std::optional<HasVideos::Videos> videos;
    // The writer's own sets and collections, made by the start: the media passes sort the versions
    // into the collections, which the collections pass files once they are full.
    SyntheticCollections synthetic;
    std::vector<std::shared_ptr<LightroomAlbumDefinition>> keptCollections;
    SetRegistry sets;
    // The file rows filed for copies, which follow what each copy made once they are all made
    // (LightroomCatalogCreator::followCopy).
    std::shared_ptr<LRPlannedCopies> plannedCopies = std::make_shared<LRPlannedCopies>();
    // The lower-cased names of the file rows filed so far, per folder row ("<folder id>/<name>"):
    // Lightroom keeps one row of a lower-cased name in a folder.
    std::unordered_set<std::string> lowercasedFileNames;
    // The tasks' context, made by the variables pass; the counter variable reads it while the tasks
    // run, so it lives as long as the run.
    std::unique_ptr<LRTaskContext> context;
};

// The passes, in the run's order.
void fileStart(ExportRun& run);
void fileImportSessions(ExportRun& run);
void fileKeywords(ExportRun& run);
void fileMastersAndVersions(ExportRun& run);
void fileStacks(ExportRun& run);
void fileVideos(ExportRun& run);
void fileFaces(ExportRun& run);
void fileCollections(ExportRun& run);
void fileVariables(ExportRun& run);
void runTasks(ExportRun& run);
void checkEntityIDCounter(ExportRun& run);

} // namespace lightroom_export
} // namespace quor
