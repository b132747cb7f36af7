#pragma once

// The passes of the Capture One export and what they hand each other. CaptureOneCatalogCreator gives
// the run these passes in this order; the steps only file tasks, which the coordinator runs in the
// "run" pass:
//
//   start        the migrated-previews album (when previews are imported)
//   keywords     the source's keyword tree with the writer's six keywords and one keyword per face,
//                and the lossy and approximate smart albums that find two of them
//   masters      the import sessions oldest first, then the masters of no session: each master's
//                copy or reference, its versions and the previews that stand for versions, as the
//                run decided each photo's facts (WrittenPhotos.h: its fate, names, time and pair)
//   videos       each video's copy or reference
//   faces        nothing of its own (the faces became keywords)
//   collections  the source's projects, albums and folders, the writer's collection set and its own
//                collections (CaptureOneCollectionStructure.h)
//   document     the catalog's identity and the tasks' context
//   run          the coordinator runs every task filed, then the write connection closes
//
// Each of masters, videos, faces and collections ends with its completion state (3, 4, 8, 16). A
// cancellation seen inside a pass ends the run as cancelled at once: nothing filed after it runs.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/WriterExportRun.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneFolderHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class CaptureOneCatalogCreator;
class ConfinedDestination;
class FreeNameRegistry;
class GenericEntityGenerator;
struct CaptureOneCatalogCreatorOptions;

namespace capture_one_export {

// The function name the export's log lines carry.
inline constexpr const char* kDoExport = "doExport(withCoordinator:completionHandler:observable:)";

// One root folder of copied files (masters, previews or videos): the helper that picks each file's
// folder, and the destination every folder, copy and GPS write below it goes through.
struct CopyRoot {
    std::shared_ptr<CaptureOneFolderHelper> helper;
};

// What the passes of one export share. Made when the run starts; the passes fill it in their order.
struct ExportRun : WriterExportRun<CaptureOneCatalogCreator> {
    ExportRun(CaptureOneCatalogCreator& creator, CreatorRun& run);

    GenericEntityGenerator& generator;
    const CaptureOneCatalogCreatorOptions& captureOne;

    // Masters taken up so far, across every import session, and their number in the source (read
    // once per export).
    std::int64_t processedCount = 0;
    std::int64_t masterTotal = 1;
    // The people of the source written as keywords below the faces keyword.
    std::int64_t personKeywords = 0;
    // The tasks' context, made by the document pass; the tasks read and advance its counters, so it
    // lives as long as the run.
    std::unique_ptr<CaptureOneTaskContext> context;
};

// The passes, in the run's order.
void fileStart(ExportRun& run);
void fileKeywords(ExportRun& run);
void fileMastersAndVersions(ExportRun& run);
void fileVideos(ExportRun& run);
void fileFaces(ExportRun& run);
void fileCollections(ExportRun& run);
void fileDocument(ExportRun& run);
void runTasks(ExportRun& run);

// ----- The rules the passes follow, apart for their tests.

// The sessions oldest import date first; sessions without a date after every dated one, in the
// reader's order (a stable sort).
HasImportSessions::ImportSessions importSessionsOldestFirst(HasImportSessions::ImportSessions sessions);
// The progress of the video at `offset` among `count` in the videos phase (DatabaseWriterPhase); its
// start for no videos.
double videoProgress(std::size_t offset, std::size_t count);
// Whether GPS data goes into a copy: only into copies, the option choosing masters, previews or both.
bool burnsGPS(ExifBurnOption option, bool isPreview);
// The mapping models' use: Off without the option; On only when models of the source's pair towards
// Capture One ship; disabledByCreator otherwise (a Capture One catalog's own settings need none).
CatalogCreatorMLUsageState modelState(bool adjustDevelopSettingsUsingML, CatalogType source);

} // namespace capture_one_export
} // namespace quor
