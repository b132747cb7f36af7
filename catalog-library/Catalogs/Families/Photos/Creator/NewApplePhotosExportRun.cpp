// The Photos export: the writer's passes in the order that lets every task find the rows of the
// earlier ones (folders and import sessions and keywords before the assets, the assets before the
// albums that hold them), with the run's progress, and the closing issues.
//
//   start                 the trigger functions checked and the per-photo tables' secondary
//                         indexes dropped (the first core task), the writer's folder and albums
//   folders and structure the source's organisation folders, its import sessions
//   keywords              the keywords the photos need, numbered
//   masters and versions  the database writers' masters-and-versions phase of the progress; the
//                         folder helper's folders go first
//   videos                the videos phase
//   faces                 not written
//   projects              the source's projects, each a folder holding an album of its photos
//                         (the albums phase); before the albums, which may lie in a project
//   collections           the quality albums that hold a version, the source's albums, counting on
//   run                   the indexes built again (one task each) and the counters (the last task),
//                         the tasks, the library closed

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"
#include "catalog-library/Catalogs/Conversion/WriterExportRun.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFilePair.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFolderHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCollectionTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCopyPreviewTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosRowTasks.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Localization/Localized.h"
#include "core/Signposts/Signposts.h"

#include <map>
#include <set>
#include <vector>

namespace quor {
namespace {

using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;
using Action = NewApplePhotosDatabaseTask::DatabaseAction;

constexpr std::string_view kDoExport = "doExport(withCoordinator:completionHandler:observable:)";
constexpr const char* kWriterFolderUuid = "__BrontavelCollectionSet__";

// What the passes of one export share.
struct PhotosExport : WriterExportRun<NewApplePhotosCatalogCreator> {
    GenericEntityGenerator& generator;
    std::unique_ptr<NewApplePhotosTaskContext> context;
    // What the first core task drops and the index tasks build again.
    std::shared_ptr<NewApplePhotosDeferredIndexes> indexes =
        std::make_shared<NewApplePhotosDeferredIndexes>();
    // The source albums and projects filed so far, and their number.
    std::size_t collectionsFiled = 0;
    std::size_t collectionCount = 0;

    PhotosExport(NewApplePhotosCatalogCreator& creator, CreatorRun& run)
        : WriterExportRun(creator, run), generator(*creator.entityGenerator()) {
        indexes->indexes = creator.deferrableIndexes();
    }

    void
    fileCollection(std::shared_ptr<const CatalogObject> object, bool isOriginalAlbum, bool isExtra,
                   NewApplePhotosCollectionTask::Role role = NewApplePhotosCollectionTask::Role::asItIs) {
        file(NewApplePhotosCollectionTask(std::move(object), isOriginalAlbum, isExtra, role));
    }
    // The helper's folders are made before any file is written into them.
    void fileFolders(const NewApplePhotosFolderHelper& helper) {
        for (const auto& task : helper.tasks())
            coordinator.add(task, CoordinatorTaskType::preTask);
    }
    void publishCompletion(CatalogCreationStateCompletion::RawValue members) const {
        publish(completionState(members));
    }

    // A helper for the folder, which takes a new "location" entity of its own first; nothing when
    // none is handed out.
    std::unique_ptr<NewApplePhotosFolderHelper> folderHelper(const std::filesystem::path& root) {
        if (!generator.createEntity(root.string(), "location"))
            return nullptr;
        const auto layout =
            creator.photosOptions().embedMediaInLibrary ? FolderLayoutType::Flat : options.folderLayout;
        const DestinationFolder folder = destination->folder(root);
        auto helper = std::make_unique<NewApplePhotosFolderHelper>(folder, creator.entityGenerator(), layout);
        coordinator.add(FileKitCreateFolderTask(folder), CoordinatorTaskType::preTask);
        return helper;
    }

    void albumProgress() {
        CatalogCreationState state;
        state.albumProgress = database_writer_phase::progress(DatabaseWriterPhase::albums,
                                                              static_cast<double>(collectionsFiled) /
                                                                  static_cast<double>(collectionCount));
        publish(state);
        ++collectionsFiled;
    }
};

void fileStart(PhotosExport& run) {
    run.file(NewApplePhotosDatabaseTask(Action::remove, run.indexes));
    run.intervals.event("Running NewApplePhotos Export");
    run.intervals.begin("Create Brontavel collections");
    auto folder = std::make_shared<NewApplePhotosOrganizationFolder>();
    folder->modelId = -1;
    folder->_uuid = kWriterFolderUuid;
    folder->_name = run.creator.BRONTAVEL_IMPORT_FOLDER;
    run.fileCollection(folder, false, true);

    auto& albums = run.creator.brontavelInternalAlbums;
    albums.clear();
    const auto album = [&](AdjustmentConversionQuality quality, const char* uuid, const std::string& name,
                           std::int64_t order) {
        auto made = std::make_shared<NewApplePhotoAlbumDefinition>();
        made->modelId = -1;
        made->_uuid = uuid;
        made->_name = name;
        made->_orderNumber = order;
        made->_parentUuid = kWriterFolderUuid;
        albums[quality] = std::move(made);
    };
    album(AdjustmentConversionQuality::exact, "__Exact Conversion__", run.creator.EXACT_CONVERSION_COLLECTION,
          1);
    album(AdjustmentConversionQuality::approximate, "_Approx. Conversion__",
          run.creator.APPROX_CONVERSION_COLLECTION, 10);
    album(AdjustmentConversionQuality::withLosses, "__With Losses Conversion__",
          run.creator.LOSSY_CONVERSION_COLLECTION, 20);
    run.intervals.end("Create Brontavel collections");
}

// A collection row finds its parent among the rows written before it, and readers list folders in an
// order of their own (an Aperture library by uuid): each folder is filed after its listed ancestors,
// once. A cycle of parents ends the walk up, and its first folder then lies under the root.
void fileFoldersParentsFirst(PhotosExport& run, const SourceCatalog& source) {
    std::vector<std::shared_ptr<OrganizationFolder>> listed;
    std::map<std::string, std::shared_ptr<OrganizationFolder>> byUuid;
    for (const auto& id : source.organizationFolderIds())
        if (auto folder = source.organizationFolder(id)) {
            byUuid.emplace(folder->uuid(), folder);
            listed.push_back(std::move(folder));
        }
    std::set<std::string> filed;
    std::vector<std::shared_ptr<OrganizationFolder>> chain;
    std::set<std::string> inChain;
    for (const auto& folder : listed) {
        chain.clear();
        inChain.clear();
        for (auto at = folder; at && !filed.count(at->uuid()) && inChain.insert(at->uuid()).second;) {
            chain.push_back(at);
            const auto parent = at->parentUuid();
            const auto found = parent ? byUuid.find(*parent) : byUuid.end();
            at = found == byUuid.end() ? nullptr : found->second;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            filed.insert((*it)->uuid());
            run.fileCollection(*it, false, false, NewApplePhotosCollectionTask::Role::folder);
        }
    }
}

void fileFoldersAndSessions(PhotosExport& run) {
    run.intervals.begin("Create Folders and Structure");
    const SourceCatalog& source = run.coordinator.source();
    fileFoldersParentsFirst(run, source);
    if (const auto& sessions = source.importSessions())
        for (const auto& session : *sessions)
            if (session)
                run.file(NewApplePhotosImportSessionTask(session));
    run.intervals.end("Create Folders and Structure");
}

void fileKeywords(PhotosExport& run) {
    run.intervals.begin("Create Keywords");
    const SourceCatalog& source = run.coordinator.source();
    if (source.hasKeywords()) {
        // The tree of the keywords the photos need, numbered from the root (parent -1), walked each
        // node before its children.
        if (const auto root = source.keywordTree(run.generator, false)) {
            for (const CatalogKeywordTreeNode* node : root->allNodes()) {
                const auto& keyword = node->value();
                if (keyword && keyword->name() && !keyword->name()->empty())
                    run.file(NewApplePhotosKeywordTask(*keyword));
            }
        }
    }
    run.intervals.end("Create Keywords");
    run.publish(messageState(NewApplePhotosCreatorMessages::preparingMastersAndVersions.resolved()));
    run.publish(messageState(NewApplePhotosCreatorMessages::convertingMastersAndVersions.resolved()));
}

void fileMastersAndVersions(PhotosExport& run) {
    run.intervals.begin("Processing Masters and Versions");
    const SourceCatalog& source = run.coordinator.source();
    if (const auto& masters = source.masters()) {
        const auto helper = run.folderHelper(*run.creator.masterFolderURL());
        const bool copyReferenced = run.options.copyReferencedMasterFiles;
        if (copyReferenced)
            if (const auto volume =
                    CatalogVolume::make(*run.creator.masterFolderURL(), false, run.creator.volumes()))
                run.file(NewApplePhotosVolumeTask(*volume));
        // One volume row per volume holding referenced masters; the volume task registers it when it
        // runs, so the volumes filed here are remembered here.
        std::set<std::string> volumesFiled;
        const std::size_t n = masters->size();
        for (std::size_t i = 0; i < n; ++i) {
            run.run.checkCancelled();
            const auto& master = (*masters)[i];
            if (!master)
                continue;
            const auto fileName = master->fileName();
            const auto path = master->masterPath();
            if (path && !copyReferenced) {
                // The other file of a RAW+JPEG pair may be referenced where it lies too.
                for (const auto& file : {path, run.coordinator.source().pairedFilePath(*master)})
                    if (const auto volume =
                            file ? CatalogVolume::make(*file, false, run.creator.volumes()) : std::nullopt;
                        volume && !run.generator.entity(volume->volumeUUID(), "ZFILESYSTEMVOLUME") &&
                        volumesFiled.insert(volume->volumeUUID()).second)
                        run.file(NewApplePhotosVolumeTask(*volume));
            }
            run.creator.processMasterAndVersion(master, run.coordinator, run.result, helper.get());
            CatalogCreationState state;
            state.mainProgress = state.versionProgress = database_writer_phase::progress(
                DatabaseWriterPhase::mastersAndVersions, static_cast<double>(i) / static_cast<double>(n));
            run.publish(state);
            if (!fileName || !path) {
                QUOR_CATALOG_LOG(LogLevel::warning, kDoExport, "no path or filename for {}", master->uuid());
                run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingFileInfo(),
                                    Proxy::fileOnDisk(Proxy::of(*master), path.value_or("Nil")));
            }
        }
        if (helper)
            run.fileFolders(*helper);
    }
    run.intervals.end("Processing Masters and Versions");
    run.publishCompletion(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions);
}

void fileVideos(PhotosExport& run) {
    run.intervals.begin("Processing Videos");
    const SourceCatalog& source = run.coordinator.source();
    const auto& videos = source.videos();
    const auto& videoFolder = run.creator.videoFolderURL();
    if (!run.options.ignoreVideos && videoFolder && videos && !videos->empty()) {
        run.publish(messageState(NewApplePhotosCreatorMessages::preparingVideos.resolved()));
        run.publish(messageState(NewApplePhotosCreatorMessages::convertingVideos.resolved()));
        if (const auto helper = run.folderHelper(*videoFolder)) {
            run.publish(messageState(NewApplePhotosCreatorMessages::preparingVideos.resolved()));
            const std::size_t n = videos->size();
            for (std::size_t i = 0; i < n; ++i) {
                run.run.checkCancelled();
                auto state = messageState(NewApplePhotosCreatorMessages::convertingVideos.resolved());
                state.mainProgress = database_writer_phase::progress(
                    DatabaseWriterPhase::videos, static_cast<double>(i) / static_cast<double>(n));
                run.publish(state);
                if (const auto& video = (*videos)[i])
                    run.creator.processVideo(video, run.coordinator, run.result, helper.get());
                run.publish(messageState(NewApplePhotosCreatorMessages::convertingVideos.resolved()));
            }
            run.fileFolders(*helper);
        }
    }
    run.intervals.end("Processing Videos");
    run.publishCompletion(CatalogCreationStateCompletion::videos);
}

void fileFaces(PhotosExport& run) {
    run.intervals.begin("Processing Faces");
    // Persons and their faces are not written: the report says so, and counts them as not carried.
    const std::int64_t faces = run.result.facesCount().expected;
    if (faces > 0) {
        run.result.addIssue(
            CatalogCreatorIssueCategory::catalogContent,
            Issue::missingFeatureInDestination(
                localized("CatalogCreator.Message.ApplePhotos.FacesNotWritten",
                          "A note saying that persons and faces are not written to the Photos library")),
            Proxy::named(Proxy::Kind::library, run.coordinator.source().typeName()));
        run.result.addLosses(CatalogObjectType::face, faces);
    }
    run.intervals.end("Processing Faces");
    run.publishCompletion(CatalogCreationStateCompletion::faces);
}

// The albums and projects the album phase of the progress goes through.
void countCollections(PhotosExport& run) {
    const SourceCatalog& source = run.coordinator.source();
    const auto& albumIds = source.albumIds();
    const auto projectIds = source.projectIds();
    run.collectionCount = (albumIds ? albumIds->size() : 0) + (projectIds ? projectIds->size() : 0);
}

void fileCollections(PhotosExport& run) {
    run.intervals.begin("Processing Collections");
    for (const auto& [quality, album] : run.creator.brontavelInternalAlbums)
        if (!album->_versionsUuids.empty())
            run.fileCollection(album, false, true);
    const SourceCatalog& source = run.coordinator.source();
    const auto& albumIds = source.albumIds();
    countCollections(run);
    if (albumIds) {
        for (const auto& id : *albumIds) {
            if (auto album = source.album(id)) {
                run.fileCollection(album, true, false, NewApplePhotosCollectionTask::Role::album);
                run.albumProgress();
            }
        }
    }
    run.intervals.end("Processing Collections");
    run.publishCompletion(CatalogCreationStateCompletion::albums);
}

// A project is a folder of the library, and a folder holds no photos: its photos go into an album of
// the project's name inside that folder, so that which photos belonged to which project is kept. A
// project without photos is its folder alone.
void fileProjectAlbum(PhotosExport& run, const ProjectDefinition& project,
                      const std::shared_ptr<AlbumDefinition>& members) {
    if (!members)
        return;
    auto album = std::make_shared<NewApplePhotoAlbumDefinition>();
    album->_versionsUuids = members->versionUuids();
    if (album->_versionsUuids.empty())
        return;
    album->modelId = -1;
    album->_uuid = NewApplePhotosCollectionTask::albumReference(project.uuid());
    album->_name = project.name();
    album->_orderNumber = 1;
    album->_parentUuid = project.uuid();
    run.fileCollection(album, false, false);
}

void fileProjects(PhotosExport& run) {
    run.intervals.begin("Processing Projects");
    const SourceCatalog& source = run.coordinator.source();
    countCollections(run);
    if (const auto projectIds = source.projectIds()) {
        for (const auto& id : *projectIds) {
            if (auto project = source.project(id)) {
                run.fileCollection(project, false, false);
                fileProjectAlbum(run, *project, source.projectAlbum(id));
                run.albumProgress();
            }
        }
    }
    run.intervals.end("Processing Projects");
    run.publishCompletion(CatalogCreationStateCompletion::albums);
}

void runTasks(PhotosExport& run) {
    NewApplePhotosCatalogCreator& creator = run.creator;
    // Whatever ends the run, nothing is built or written ahead once it returns.
    const auto ahead = std::make_shared<NewApplePhotosIndexesAhead>(run.indexes);
    struct FinishAhead {
        NewApplePhotosIndexesAhead& ahead;
        ConversionCoordinator& coordinator;
        ~FinishAhead() {
            finishPreviewsAhead(coordinator);
            ahead.finish();
        }
    } finishAhead{*ahead, run.coordinator};
    run.coordinator.add(NewApplePhotosIndexesAheadTask(ahead), CoordinatorTaskType::postTask);
    for (std::size_t index = 0; index < run.indexes->indexes.size(); ++index)
        run.coordinator.add(NewApplePhotosIndexTask(run.indexes, index), CoordinatorTaskType::postFileTask);
    run.coordinator.add(NewApplePhotosDatabaseTask(Action::create), CoordinatorTaskType::postFileTask);
    run.context = std::make_unique<NewApplePhotosTaskContext>(
        run.coordinator.source().type(), creator.entityGenerator(),
        creator.databaseURL()->parent_path().string(),
        run.result.stateOfML() == CatalogCreatorMLUsageState::On, creator.photosOptions().embedMediaInLibrary,
        creator.pk(), creator.keywordRows());
    creator.runTasksAndClose(run.run, *run.context);
    // A library without the indexes of its schema is no finished library either (a cancelled run's
    // tasks stop before the last ones: the run ends as cancelled).
    if (!run.indexes->allBuilt()) {
        run.run.checkCancelled();
        throw RunEndingFailure("The library's indexes were not built again");
    }
}

} // namespace

std::shared_ptr<CatalogCreatorResult>
NewApplePhotosCatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    _mounts = std::make_unique<const MountSnapshot>();
    const CatalogType source = coordinator.source().type();
    const auto pair = ModelPair::of(source, CatalogType::NewApplePhotos);
    CatalogCreatorMLUsageState models = CatalogCreatorMLUsageState::Off;
    if (_options.adjustDevelopSettingsUsingML) {
        // "On" would report predictions that never ran when no model of the pair ships.
        models = pair && !ModelLocator::shared()->availableModels(*pair).empty()
                     ? CatalogCreatorMLUsageState::On
                     : CatalogCreatorMLUsageState::disabledByCreator;
    }
    auto result = resultFromSourceInfo(coordinator, models);
    if (models == CatalogCreatorMLUsageState::disabledByCreator && pair)
        addUnmappedAdjustmentsIssue(*result, *pair);
    return result;
}

CreatorRunMessages NewApplePhotosCatalogCreator::exportMessages() const {
    return {NewApplePhotosCreatorMessages::startingExport.resolved(),
            NewApplePhotosCreatorMessages::exportCompleted.resolved()};
}

CreatorPasses NewApplePhotosCatalogCreator::exportPasses(CreatorRun& run) {
    if (!_entityGenerator)
        throw noEntityGenerator();
    if (!masterFolderURL() || !databaseURL())
        throw CatalogCreatorError::inconsistentState();
    return passesOver(std::make_shared<PhotosExport>(*this, run),
                      {
                          {"start", fileStart},
                          {"folders and structure", fileFoldersAndSessions},
                          {"keywords", fileKeywords},
                          {"masters and versions", fileMastersAndVersions},
                          {"videos", fileVideos},
                          {"faces", fileFaces},
                          {"projects", fileProjects},
                          {"collections", fileCollections},
                          {"run", runTasks},
                      });
}

CopyFollowed NewApplePhotosCatalogCreator::followCopy(const WrittenPhoto& photo, const PhotoCopy& copy,
                                                      CopyRows& rows) {
    if (copy.made())
        return CopyFollowed::renamed;
    const auto pair = NewApplePhotosFilePair::of(photo);
    // A pair kept as one is shown by its JPEG: its asset refers to that file.
    if (pair) {
        if (const auto file = newApplePhotosAssetFile(photo, pair))
            rows.keptAt(file->path);
        return CopyFollowed::keptAsReference;
    }
    const bool source =
        photo.video() ? photo.video()->videoPath().has_value() : photo.storedPath().has_value();
    return source ? CopyFollowed::keptAsReference : CopyFollowed::unchanged;
}

void NewApplePhotosCatalogCreator::addClosingIssues(CreatorRun& run) {
    CatalogCreatorResult& result = run.result();
    const SourceCatalog& source = run.coordinator().source();
    const Proxy library = Proxy::named(Proxy::Kind::library, source.typeName());
    result.addIssue(
        CatalogCreatorIssueCategory::catalogContent,
        Issue::missingDataInDestination(
            localized("CatalogCreator.Message.ApplePhotos.MissingMetadata",
                      "A usage note displayed at the end of the conversion indicating that Apple Photos has "
                      "still some limitations and some data is not present in the destination.")),
        library);
}

} // namespace quor
