// The Luminar export's driver: its passes but the masters (LuminarMasterProcessing.cpp), the writer's
// side of the run (result, passes, closing notes) and the pieces that stand on their own.

#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarExport.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/Export/FoldersXMPTasks.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarExportRun.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarFilterCreationTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageCopy.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRefFolderTasks.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRowOperations.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarStateFileWriter.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "platform/Volumes/VolumeProvider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace quor {

namespace fs = std::filesystem;
using W = LuminarCatalogWriterConstants;
using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;
using Phase = DatabaseWriterPhase;

namespace luminar_export {

namespace {} // namespace

// Decides what the result reports about the models and, through it, whether the tasks use them.
// Off means the option was not set; disabledByCreator means it was set but cannot be honoured.
// makeExportResult() relies on that difference for its note about unmapped adjustments, so the
// option has to be tested first.
CatalogCreatorMLUsageState modelState(const CatalogCreatorOptions& options, CatalogType source,
                                      CatalogType destination) {
    if (!options.adjustDevelopSettingsUsingML)
        return CatalogCreatorMLUsageState::Off;
    // These two sources never use the models, whatever is on disk. makeExportResult() leaves the
    // same two out of its note, so both lists have to change together.
    if (source == CatalogType::Luminar4 || source == CatalogType::LuminarAI)
        return CatalogCreatorMLUsageState::disabledByCreator;
    // "On" would report predictions that never ran when no model of the pair is on disk.
    const auto pair = ModelPair::of(source, destination);
    if (!pair || ModelLocator::shared()->availableModels(*pair).empty())
        return CatalogCreatorMLUsageState::disabledByCreator;
    return CatalogCreatorMLUsageState::On;
}

// Works on its own copy of the list and returns it sorted. Sessions dated 2021, none, 2019 come
// back as 2019, 2021, none; sessions with equal dates keep their order from the source.
std::vector<std::shared_ptr<ImportSessionDefinition>>
sessionsInImportOrder(std::vector<std::shared_ptr<ImportSessionDefinition>> sessions) {
    // A strict weak order: dated before undated, dated among themselves by date.
    std::stable_sort(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
        // A null session is treated as undated: it moves to the end and stays in the list.
        const auto da = a ? a->importDate() : std::nullopt;
        const auto db = b ? b->importDate() : std::nullopt;
        if (da && db)
            return *da < *db;
        // Two undated sessions give false in both directions, so they count as equal and the
        // stable sort leaves them in place.
        return da.has_value() && !db.has_value();
    });
    return sessions;
}

// Finds the root that holds a folder and the path that remains below it. The loop does not stop at
// the first hit, so the last matching root in the list wins. For "/Volumes/Photos/2020/May" and
// the roots "/Volumes/Photos", "/Volumes/Photos/2020" the result is the second root with the
// relative folder "May"; in the reverse order it is the first with "2020/May". When no root
// matches, the result stays as constructed.
RootMatch matchRoot(const std::string& folder, const std::vector<std::string>& roots) {
    RootMatch match;
    const std::string trimmedFolder = luminar_rows::trimmingOuterSlashes(folder);
    for (const auto& root : roots) {
        // A root of "/" alone trims to nothing and so holds every folder; the whole trimmed folder
        // is then the relative part.
        const std::string trimmedRoot = luminar_rows::trimmingOuterSlashes(root);
        // Whole components only: "/Volumes/Photos" holds "/Volumes/Photos/x", not "/Volumes/Photos2".
        const bool holds =
            trimmedRoot.empty() ||
            (trimmedFolder.starts_with(trimmedRoot) &&
             (trimmedFolder.size() == trimmedRoot.size() || trimmedFolder[trimmedRoot.size()] == '/'));
        if (!holds)
            continue;
        match.root = root;
        std::string relative = trimmedFolder.substr(trimmedRoot.size());
        // Cutting off the root leaves the separator in front: "/May" becomes "May". A folder equal
        // to its root leaves an empty relative part.
        while (!relative.empty() && relative.front() == '/')
            relative.erase(relative.begin());
        match.relativeFolder = relative;
        // Taken from the trimmed form, because filename() of a path that ends in a slash is empty.
        // match.root keeps the spelling it was given.
        match.rootName = fs::path(luminar_rows::trimmingOuterSlashes(root)).filename().string();
    }
    return match;
}

// Returns the folder levels below the videos folder, outermost first. An empty list, as for Flat,
// puts the file directly into the videos folder.
std::vector<LaidOutFolder> videoFolders(FolderLayoutType layout, const std::optional<Date>& wallClock,
                                        const std::optional<std::string>& projectName,
                                        const std::string& untitledProject) {
    // The photographer's calendar day: the wall clock's own fields, whatever this machine's zone.
    const auto fields = wallClock ? capture_dates::wallClockOf(*wallClock) : std::nullopt;
    // The zeros never reach a folder name: each dated layout tests `fields` first and files the
    // video as undated when there are none.
    const std::int64_t year = fields ? fields->year : 0;
    const int month = fields ? fields->month : 0;
    const int day = fields ? fields->day : 0;
    // A project name becomes a single path component here, so it adds exactly one level.
    const std::optional<std::string> project =
        projectName ? std::optional<std::string>(safeComponent(*projectName)) : std::nullopt;
    std::vector<LaidOutFolder> folders;
    const auto add = [&](std::string name) { folders.push_back({std::move(name)}); };
    const auto addUndated = [&] {
        // The flag marks this folder as the undated one. It stands in for all the date levels
        // together, so an undated video gets one folder and not one for each of year, month and
        // day.
        folders.push_back({std::string(destination_names::undatedFolderName), true});
    };
    const auto byDate = [&](bool withDay) {
        if (!fields) {
            addUndated();
            return;
        }
        // Month and day are written without padding: 5 March 2021 gives "2021", "3" and, with the
        // day, "5".
        add(std::to_string(year));
        add(std::to_string(month));
        if (withDay)
            add(std::to_string(day));
    };
    switch (layout) {
    case FolderLayoutType::Flat:
        break;
    case FolderLayoutType::Project:
        // The project is the only level of this layout, so a video without one goes into the
        // untitled folder. The layouts that combine project and date leave the level out instead
        // and begin with the year.
        add(project ? *project : safeComponent(untitledProject));
        break;
    case FolderLayoutType::YearMonth:
        byDate(false);
        break;
    case FolderLayoutType::YearMonthDay:
        byDate(true);
        break;
    case FolderLayoutType::ProjectYearMonth:
        if (project)
            add(*project);
        byDate(false);
        break;
    case FolderLayoutType::ProjectYearMonthDay:
        if (project)
            add(*project);
        byDate(true);
        break;
    case FolderLayoutType::YearYearMonthDay:
        if (!fields) {
            addUndated();
            break;
        }
        add(std::to_string(year));
        // Here the parts are padded, unlike in byDate: 5 March 2021 gives "2021" and below it
        // "2021-03-05".
        add(fmt::format("{:04d}-{:02d}-{:02d}", year, month, day));
        break;
    }
    return folders;
}

// Hands out a file name not yet given for this folder by this object. It knows only its own
// earlier answers and does not look at the disk. Names are compared in their folded form but
// returned in their own spelling. A second request for "a.jpg" in one folder gets a numbered name;
// the same request for another folder gets "a.jpg" unchanged.
std::string PlannedNames::reserve(const fs::path& folder, const std::string& name) {
    const std::string safe = safeComponent(name, "file");
    // Different spellings of one folder have to share a key, or the same name could be given
    // twice. "x/./y" and "x/y/" both end up as "x/y": the normal form keeps a trailing slash,
    // which shows as an empty file name and is removed through the parent path. A bare root has no
    // relative path and is left alone.
    fs::path key = folder.lexically_normal();
    if (key.has_relative_path() && key.filename().empty())
        key = key.parent_path();
    auto& taken = _taken[key.string()];
    if (taken.insert(foldedName(safe)).second)
        return safe;
    const auto [stem, extension] = splitFileName(safe);
    // The insertion both tests and reserves the candidate. Counting starts at 1 on each call and
    // passes over numbers already taken, also those taken by a file that had such a name of its
    // own.
    for (std::uint64_t number = 1;; ++number) {
        std::string candidate = numberedFileName(stem, extension, number);
        if (taken.insert(foldedName(candidate)).second)
            return candidate;
    }
}

// exportPasses() constructs this only after it has checked the generator, the folders and the
// volume, so the passes below use them without testing again. The volume provider is held for the
// whole run and has to outlive it.
ExportRun::ExportRun(LuminarCatalogCreator& creator, CreatorRun& run, const VolumeProvider& volumes)
    : WriterExportRun(creator, run), generator(creator.entityGenerator()), luminar(creator.luminarOptions()),
      volumes(volumes) {}

// ---------------------------------------------------------------- passes

void fileCollections(ExportRun& run) {
    LuminarCatalogCreator& creator = run.creator;
    // Reset for each run, because addClosingIssues() reads the flag at the end and would otherwise
    // report the collection of an earlier run.
    creator.setDidNeedVersionsCollection(false);
    // A null version creates the collection without putting anything in it. Both quality
    // collections therefore exist even when no version ends up there, which the closing note that
    // names them depends on.
    creator.addVersion(nullptr, creator.LOSSY_CONVERSION_COLLECTION);
    creator.addVersion(nullptr, creator.APPROX_CONVERSION_COLLECTION);
    if (run.options.previewImportType != PreviewImportType::Never && creator.migratedPreviewsCollAlbumName())
        creator.addVersion(nullptr, *creator.migratedPreviewsCollAlbumName());
}

void fileRefFolderSystem(ExportRun& run) {
    run.file(std::make_shared<LuminarRefFolderSystemCreationTask>(run.generator));
}

void fileVideos(ExportRun& run) {
    const auto& videoRoot = run.creator.videoFolderURL();
    if (run.options.ignoreVideos || !videoRoot) {
        // Both ways out of this pass publish the same completion state, so the progress shown
        // afterwards does not depend on whether videos were wanted.
        run.publish(completionState(12));
        return;
    }
    run.publish(messageState(W::preparingVideosMessage()));
    const auto& videos = run.coordinator.source().videos();
    // At least 1, to keep the divisor of the progress from being zero.
    const double videoCount = videos ? std::max<double>(1, static_cast<double>(videos->size())) : 1;
    run.publish(messageState(W::convertingVideosMessage()));
    // Paths that need no create task any more. The videos folder itself is entered from the start,
    // so a flat layout files no folder task.
    std::set<std::string> folders{run.videos.path().native()};
    std::int64_t processed = 0;
    for (const auto& video : videos ? *videos : HasVideos::Videos{}) {
        if (!video)
            continue;
        const WrittenPhoto& photo = run.coordinator.written().of(*video);
        const Proxy videoObject = written_photos::objectOf(photo);
        const auto path = video->videoPath();
        // A video whose file is not here cannot be copied, and the catalog has no rows of videos to
        // keep it as a reference.
        if (path && photo.fate() == MasterFileFate::notCopied) {
            // Reported before the counter moves, so missing files do not advance the progress.
            // With ten videos of which two are missing, the last fraction published is 7/10.
            run.result.addLoss(CatalogObjectType::videoMaster, CatalogCreatorIssueCategory::catalogContent,
                               Issue::missingFile(), Proxy::fileOnDisk(videoObject, *path));
            continue;
        }
        run.run.checkCancelled();
        CatalogCreationState state = messageState(W::convertingVideosMessage());
        state.mainProgress =
            database_writer_phase::progress(Phase::videos, static_cast<double>(processed) / videoCount);
        run.publish(state);
        ++processed;
        // The catalog has no rows of videos: one the run does not copy is not carried at all.
        if (photo.fate() == MasterFileFate::leftOut) {
            run.result.addLoss(
                CatalogObjectType::videoMaster, CatalogCreatorIssueCategory::catalogContent,
                Issue::missingDataInDestination(localized("LuminarCreator.Message.VideoNeedsCopying",
                                                          "The report's row of a video the source references "
                                                          "that a Luminar catalog does not carry, as copying "
                                                          "referenced files is off.",
                                                          "Luminar keeps videos only as files in its Videos "
                                                          "folder; turn on copying to carry it")),
                videoObject);
            continue;
        }
        // Reached by a video that has no path at all or for which no copy source was found. It has
        // already been counted as processed.
        if (!path || !photo.copySource()) {
            QUOR_CATALOG_LOG(LogLevel::error, kDoExport,
                             "The video {} could not be located and cannot be copied", video->uuid());
            run.result.addLoss(CatalogObjectType::videoMaster, CatalogCreatorIssueCategory::catalogContent,
                               Issue::missingDataInSource(), videoObject);
            continue;
        }
        // Filed by the day the run writes for it: a date that cannot be one files it as undated, and
        // the run's row says why.
        const fs::path local(*photo.copySource());
        const DestinationFolder folder = run.destination->laidOut(
            run.videos, videoFolders(run.options.folderLayout, photo.time().wallClock, video->projectName(),
                                     W::untitledProjectName()));
        // Several videos may share a folder; only the first one files the task that creates it,
        // ahead of its own copy.
        if (folders.insert(folder.path().native()).second)
            run.file(std::make_shared<FileKitCreateFolderTask>(folder));
        // The copy takes its name on the disk when it is made, a free one when its own was taken.
        auto copy = std::make_shared<FileKitCopyItemTask>(local, folder, false,
                                                          CatalogObjectType::videoMaster, photo.copyName());
        // The tasks keep the address of this record and use it when the last pass runs them, so
        // the record must stay where it is until then.
        copy->photo = &photo;
        run.file(std::move(copy));
        if (run.options.exportSidecarXMP) {
            // Filed after its copy: the sidecar takes the name the copy got.
            run.file(std::make_shared<FoldersVideoXMPCreationTask>(local, video->uuid(), &photo));
        }
    }
    run.publish(completionState(12));
}

namespace {

// The collections counter runs across albums, special collections and projects.
void nextCollection(ExportRun& run) {
    // Publishes the share of collections finished before this one, then counts it. With three
    // albums, two special collections and one project the total is 6: the first publishes 0/6 and
    // the last 5/6. The total comes from fileAlbums(), which therefore has to run before the other
    // two passes.
    CatalogCreationState state;
    state.albumProgress = database_writer_phase::progress(
        Phase::albums, static_cast<double>(run.collectionsProcessed) / run.collectionsTotal);
    run.publish(state);
    ++run.collectionsProcessed;
}

} // namespace

void fileAlbums(ExportRun& run) {
    const SourceCatalog& source = run.coordinator.source();
    const auto projectIds = source.projectIds();
    // Counts identifiers, not the objects found for them, so an album that cannot be looked up
    // makes the counter end below the total. The special collections are counted as they stand
    // after the collections and masters passes.
    const double total =
        static_cast<double>((source.albumIds() ? source.albumIds()->size() : 0) +
                            (projectIds ? projectIds->size() : 0) + run.creator.specialCollections().size());
    // Set before the return below, because the special collections and projects divide by it even
    // when the source has no albums.
    run.collectionsTotal = std::max(total, 1.0);
    if (!source.albumIds())
        return;
    run.publish(messageState(W::convertingAllCollectionsMessage()));
    for (const auto& id : *source.albumIds()) {
        const auto album = source.album(id);
        // Skipped without calling nextCollection(), so the counter covers only collections that
        // get a task.
        if (!album)
            continue;
        QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing album :({})", album->name());
        run.run.checkCancelled();
        nextCollection(run);
        run.file(std::make_shared<LuminarFilterCreationTask>(album, run.generator, true));
    }
}

void fileSpecialCollections(ExportRun& run) {
    const auto& collections = run.creator.specialCollections();
    if (!collections.empty())
        run.publish(messageState(W::convertingAllCollectionsMessage()));
    // The map is ordered by row identifier, so the tasks are filed in ascending order of it. No
    // entry is null: addVersion() fills each one as soon as it creates it.
    for (const auto& [id, collection] : collections) {
        QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing special collection :({})",
                         collection->debugDescription());
        run.run.checkCancelled();
        nextCollection(run);
        run.file(std::make_shared<LuminarFilterCreationTask>(collection, run.generator, false, collection));
    }
    run.publish(completionState(16));
}

void fileProjects(ExportRun& run) {
    const SourceCatalog& source = run.coordinator.source();
    // A source without projects still publishes the completion state below.
    if (const auto ids = source.projectIds()) {
        for (const auto& id : *ids) {
            const auto album = source.projectAlbum(id);
            if (!album)
                continue;
            QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing project album :({})", album->name());
            run.run.checkCancelled();
            nextCollection(run);
            run.file(std::make_shared<LuminarFilterCreationTask>(album, run.generator, false));
            const auto project = source.project(id);
            // One row for each project filed, since it arrives in the catalog as an album. The
            // name comes from the project itself, looked up separately from its album; "Untitled"
            // stands in when that lookup finds nothing.
            run.result.addIssue(
                CatalogCreatorIssueCategory::catalogContent,
                Issue::info(localized("LuminarCreator.Message.AddedProjectsAsAlbums",
                                      "A message indicating that projects will be transformed "
                                      "into albums.")),
                Proxy::named(Proxy::Kind::project, project ? project->name() : "Untitled"));
        }
    }
    run.publish(completionState(16));
}

void runTasks(ExportRun& run) {
    // Dereferenced without a test because exportPasses() has already refused a creator without a
    // catalog file.
    const fs::path& database = *run.creator.databaseURL();
    // The context goes to the tasks when they run, so it has to exist before runTasksAndClose().
    // The models are switched on only for the state On; Off and disabledByCreator are the same to
    // the tasks.
    run.context = std::make_unique<LuminarTaskContext>(
        run.source, run.luminar.appVersion, run.generator, database.parent_path().string(),
        run.result.stateOfML() == CatalogCreatorMLUsageState::On);
    // Sized for a row per version at once: each growth rehashed every version noted so far.
    if (const auto& versions = run.coordinator.source().versions())
        run.context->migratedVersions.reserve(versions->size());
    // The state files queued ahead are all written (or their writing failed) before the run goes on,
    // whichever way it ends: a discard then finds every file the run made.
    run.creator.runTasksAndClose(run.run, *run.context, [&run] { run.context->stateFiles->drain(); });
    // One row per photo written without its size: it is in the catalog, but what could not be read
    // is said.
    for (const auto& [object, path] : run.context->writtenWithoutSize())
        run.result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                            Issue::info(fillLocalizedFormat(
                                localized("LuminarCreator.Message.SizeUnknown",
                                          "A note that the pixel size of a photo could be read neither "
                                          "from the source catalog nor from its file: the photo is "
                                          "written without it. Takes 1 %@ argument: the path."),
                                {path})),
                            object);
    // Video versions and faces have no place of their own in a Luminar catalog: they stay with the
    // videos and versions that carry them, and are no count mismatch.
    for (const auto type : {CatalogObjectType::videoVersion, CatalogObjectType::face})
        if (const auto count = run.result.count(type))
            if (const auto missing = count->expected - count->actual - count->lost; missing > 0)
                run.result.addLosses(type, missing);
}

} // namespace luminar_export

// ---------------------------------------------------------------- the writer's side

std::shared_ptr<CatalogCreatorResult>
LuminarCatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    const CatalogType source = coordinator.source().type();
    const CatalogType destination = LuminarCatalogCreatorOptions::catalogType(_luminar->appVersion);
    // Worked out before the result is made, since the result carries the state from the start and
    // runTasks() reads it back from there.
    const auto state = luminar_export::modelState(_options, source, destination);
    auto result = resultFromSourceInfo(coordinator, state);
    // The note is for someone who asked for the models and cannot have them for this pair. Luminar
    // 4 and Luminar AI sources are left out, as modelState() turns them away before it looks for a
    // model. When the two kinds form no pair, there is nothing to name and no note is added.
    if (_options.adjustDevelopSettingsUsingML && state == CatalogCreatorMLUsageState::disabledByCreator &&
        source != CatalogType::Luminar4 && source != CatalogType::LuminarAI) {
        if (const auto pair = ModelPair::of(source, destination))
            addUnmappedAdjustmentsIssue(*result, *pair);
    }
    return result;
}

CopyFollowed LuminarCatalogCreator::followCopy(const WrittenPhoto& photo, const PhotoCopy& copy,
                                               CopyRows& rows) {
    // The creator holds the run's state only weakly. Once the passes have let go of it, or when
    // there is no database to write to, the copy is left as it was planned.
    const auto run = _run.lock();
    if (!run || !rows.database)
        return CopyFollowed::unchanged;
    // The key holds the address of the photo's record, not its content, so only the very record
    // noted during the run is found. A copy without an entry has no image to adjust.
    const auto image = run->copiesByPhoto.find({&photo, copy.version});
    if (image == run->copiesByPhoto.end())
        return CopyFollowed::unchanged;
    return followCopiedImage(*rows.database, rows.contextAs<LuminarTaskContext>(), *rows.filings,
                             rows.coordinator, *image->second, copy, *run->generator, run->history,
                             run->volumes);
}

// Checks all it needs before it builds the run's state, so a refusal leaves _run and the
// destination's folders untouched. The order also decides which error is seen: a creator that is
// not prepared is reported as such before a missing generator is.
CreatorPasses LuminarCatalogCreator::exportPasses(CreatorRun& run) {
    if (!isPrepared())
        throw CatalogCreatorError::inconsistentState();
    if (!_entityGenerator)
        throw noEntityGenerator();
    if (!masterFolderURL() || !pathURL() || !databaseURL())
        throw CatalogCreatorError::inconsistentState();
    const VolumeProvider& volumes = _volumes ? *_volumes : VolumeProvider::system();
    // Made only to learn whether the catalog folder lies on a known volume; the value itself is
    // dropped.
    if (!CatalogVolume::make(*pathURL(), false, volumes))
        throw CatalogCreatorError::inconsistentState();

    using namespace luminar_export;
    const auto state = std::make_shared<ExportRun>(*this, run, volumes);
    // Weak, so that the creator does not keep the run alive: the passes returned below share
    // ownership of the state, and followCopy() reaches it through this pointer.
    _run = state;
    // The folders the run writes into, as its destination hands them out (the videos may go into the
    // masters folder: one folder then).
    RunDestination& written = *destination();
    // A folder the options leave out becomes an empty DestinationFolder. The master folder was
    // checked above; fileVideos() tests the creator's own path before it uses the videos folder.
    const auto folderAt = [&](const std::optional<fs::path>& folder) {
        return folder ? written.folder(*folder) : DestinationFolder();
    };
    state->masters = folderAt(masterFolderURL());
    state->previews = folderAt(previewFolderURL());
    state->videos = folderAt(videoFolderURL());
    const fs::path history =
        databaseURL()->parent_path() / LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME;
    state->history = written.folder(history);
    state->resources = written.folder(history / LuminarCatalogWriterConstants::RESOURCES_FOLDER_NAME);
    // The order matters. The collections come first, so the quality collections exist before the
    // later passes; the albums come before the special collections and projects, whose progress
    // needs their total; the run comes last, as it carries out the tasks filed by the passes
    // before it.
    return passesOver(state, {
                                 {"collections", fileCollections},
                                 {"masters and versions", fileMastersAndVersions},
                                 {"reference folders", fileRefFolderSystem},
                                 {"videos", fileVideos},
                                 {"albums", fileAlbums},
                                 {"special collections", fileSpecialCollections},
                                 {"projects", fileProjects},
                                 {"run", runTasks},
                             });
}

void LuminarCatalogCreator::addClosingIssues(CreatorRun& run) {
    CatalogCreatorResult& result = run.result();
    // The closing notes concern the source as a whole, so they all hang on one library entry named
    // after the source's type.
    const std::string libraryName = run.coordinator().source().typeName();
    const Proxy library = Proxy::named(Proxy::Kind::library, libraryName);
    const auto note = [&](CatalogCreatorIssueCategory category, std::string text) {
        result.addIssue(category, Issue::info(std::move(text)), library);
    };
    note(CatalogCreatorIssueCategory::catalogContent,
         localized(
             "CatalogCreator.Message.L4.MissingMetadata",
             "A usage note displayed at the end of the conversion indicating that Luminar has still some "
             "limitations and some data is not present in the destination."));
    // A Luminar catalog has no people: the names of the people in a photo go with its other metadata
    // into the migration database only. A source with people says so, as the kind the catalog has no
    // place for (the finished page gives it as the reason its people were not written) and in words.
    const auto& persons = run.coordinator().source().faces();
    // Null entries and people without a name do not count, and a source without a list of people
    // gives false.
    const bool namedPerson = persons && std::any_of(persons->begin(), persons->end(), [](const auto& person) {
                                 return person && person->name();
                             });
    // Faces nobody has named count through the expected number. Three unnamed faces still bring up
    // both rows; a source with no named person and no expected face brings up neither.
    if (namedPerson || result.facesCount().expected > 0) {
        result.addIssue(
            CatalogCreatorIssueCategory::catalogContent,
            Issue::missingConceptInDestination(catalog_object_type::localizedName(CatalogObjectType::face)),
            library);
        note(CatalogCreatorIssueCategory::catalogContent,
             localized("LuminarCreator.Message.NoPeople",
                       "Why the people of a source are not written into a Luminar catalog: it has no place "
                       "for them, and their names are kept only with each photo's IPTC texts.",
                       "A Luminar catalog has no place for people: the names of the people in each photo "
                       "are kept only with its keywords and other IPTC texts in the catalog's migration "
                       "database"));
    }
    if (!_options.ignoreVideos)
        note(CatalogCreatorIssueCategory::catalogUsage,
             localized(
                 "CatalogCreator.Message.L4.NoVideo",
                 "A usage note displayed at the end of the conversion indicating that videos were simply "
                 "copied."));
    // True only when this run set it, since fileCollections() clears it at the start.
    if (_didNeedVersionsCollection)
        note(CatalogCreatorIssueCategory::catalogContent,
             fillLocalizedFormat(
                 localized("CatalogCreator.Message.L4.VersionsCollections",
                           "A usage note displayed at the end of the conversion indicating that "
                           "duplicated masters were required and put in a special collection. "
                           "Takes 1 %@ parameter that is the name of the album."),
                 {VERSIONS_COLLECTION}));
    // Added without a condition, as fileCollections() creates both collections in each run. The
    // arguments fill the text in order: approximate first, then lossy.
    note(CatalogCreatorIssueCategory::catalogContent,
         fillLocalizedFormat(
             localized("CatalogCreator.Message.L4.QualityCollections",
                       "A content note displayed at the end of the conversion indicating that 2 "
                       "additional collections were added. Takes 2 %@ parameter that is the name "
                       "of the collections."),
             {APPROX_CONVERSION_COLLECTION, LOSSY_CONVERSION_COLLECTION}));
}

void LuminarCatalogCreator::addVersion(const VersionDefinition* version, const std::string& collectionName) {
    if (!_entityGenerator)
        return;
    // Looked up by name before it is created, so repeated calls reach the same row and through it
    // the same map entry. Calls for one name with version A, version B and null leave one
    // collection holding two uuids.
    auto entity = _entityGenerator->entity(collectionName, std::string("filters"));
    if (!entity)
        entity = _entityGenerator->createEntity(collectionName, "filters");
    if (!entity)
        return;
    // The first access creates a null entry, which is filled just below. The passes that walk the
    // map dereference its entries without a test, so no path may leave one null.
    auto& collection = _specialCollections[entity->id_local];
    // Not the bare row number: a Luminar source names its albums by theirs, and the collection's
    // filter attribute, looked up by uuid, would then be that album's and fail to insert.
    if (!collection)
        collection = std::make_shared<LuminarAlbumDefinition>(
            entity->id_local, "BrontavelCollection|" + std::to_string(entity->id_local), collectionName);
    if (version)
        collection->_versionsUuids.push_back(version->uuid());
}

} // namespace quor
