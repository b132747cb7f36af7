// The Capture One export's passes but the collections: the start, keywords, masters with their
// versions and migrated previews, videos, faces, the document and the run.

#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneExport.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneFolderHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionCreationTask.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImageRows.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/PathMapping/FileLookup.h"
#include "platform/PathMapping/PathMapping.h"
#include "platform/Volumes/VolumeProvider.h"

#include <algorithm>
#include <filesystem>

namespace quor::capture_one_export {

namespace {

namespace fs = std::filesystem;

using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;

std::string text(std::string_view key, std::string_view comment) {
    return localized(key, comment);
}

void report(ExportRun& run, std::string_view key, std::string_view comment) {
    run.publish(messageState(text(key, comment)));
}

// A root folder of copies, with its folder task. No helper when no volume holds the folder.
CopyRoot copyRoot(ExportRun& run, const fs::path& folder) {
    CopyRoot root;
    if (!CatalogVolume::make(folder, true)) {
        run.run.checkCancelled();
        return root;
    }
    const auto entity = run.generator.createEntity(folder.string(), "location");
    if (!entity)
        return root;
    const DestinationFolder rootFolder = run.destination->folder(folder);
    root.helper = std::make_shared<CaptureOneFolderHelper>(rootFolder, run.creator.entityGenerator(),
                                                           run.options.folderLayout);
    run.coordinator.add(FileKitCreateFolderTask(rootFolder), CoordinatorTaskType::preTask);
    return root;
}

// The folders a helper opened, each created through the root's destination.
void fileFolderHelperTasks(ExportRun& run, const CopyRoot& root) {
    if (!root.helper)
        return;
    for (const auto& task : root.helper->tasks())
        run.coordinator.add(task, CoordinatorTaskType::preTask);
}

// Where a copy goes: the helper's folder for it below the root, and the name it is planned to take
// there. A copy takes the name the photographer knows the file by (the source's original name, never
// a name a library gave the file for itself); the helper's folders keep two copies of one name apart,
// and the second file of a RAW+JPEG pair goes beside its first where its name is free there. The copy
// takes its name on the disk when it is made (another free one when that is taken then), and the
// image row follows what it made (CaptureOneCatalogCreator::followCopy).
struct CopyPlace {
    DestinationFolder folder;
    // The name the copy is planned under, as the disk takes it (the rows' name), and as the
    // photographer knows it (the copy's own, which its task plans).
    std::string name;
    std::string own;
};

std::optional<CopyPlace> placeIn(const CopyRoot& root, const std::shared_ptr<ExportLocation>& location,
                                 std::string name, std::string own) {
    if (!location || !std::dynamic_pointer_cast<GenericEntity>(location->entity))
        return std::nullopt;
    const auto folder = root.helper->folderOf(*location);
    if (!folder)
        return std::nullopt;
    return CopyPlace{folder->folder, std::move(name), std::move(own)};
}

// The copy of a master or video the run decided: under its copy's name as the disk takes it, filed by
// its written time.
std::optional<CopyPlace> copyPlace(const CopyRoot& root, const WrittenPhoto& photo) {
    if (!root.helper)
        return std::nullopt;
    std::string name = root.helper->destination().fileName(photo.copyName()).name;
    const auto location = root.helper->location(photo, name);
    return placeIn(root, location, std::move(name), photo.copyName());
}

// The copy of a preview made into a master: under the name the photographer knows its master by,
// unless that is no file name of the destination (an original holding a slash), where the file's own
// name stands. A name that is not one safe path component gets no copy.
std::optional<CopyPlace> previewPlace(const CopyRoot& root, const MasterDefinition& preview) {
    if (!root.helper)
        return std::nullopt;
    std::optional<std::string> name = preview.preferredFileName();
    if (!name || name->empty() || safeComponent(*name) != *name)
        name = preview.fileName();
    if (!name || name->empty() || safeComponent(*name) != *name)
        return std::nullopt;
    const std::string written = root.helper->destination().fileName(*name).name;
    const auto location = root.helper->location(CopyNamed(preview, written));
    return placeIn(root, location, written, *name);
}

// A master or video to be copied whose copy has no place: logged under the pass's `function`, and an
// issue of the run; the object is not written.
void reportCopyWithoutPlace(ExportRun& run, std::string_view function, Proxy object) {
    QUOR_CATALOG_LOG(LogLevel::error, function, "Failed to create the C1 master in the new location (copy)");
    run.result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                        Issue::missingDataInDestination(
                            text("CatalogCreator.Error.C1.MasterCopyHasNoPlace",
                                 "Error: the master's file could not be given a place in the new catalog")),
                        std::move(object));
}

// The copy, free on the disk under its planned name or the next free one when it is made; the image
// row then follows what it made. The row tasks count what the copy stands for; the copy counts nothing
// of its own. The copy of a master or a preview (`photo`: its written facts), with the GPS position
// burnt into its bytes as it is written when `burnt` is given (the burn task filed just before it
// fills it).
void fileCopy(ExportRun& run, const std::string& from, const CopyPlace& place, const WrittenPhoto* photo,
              std::shared_ptr<BurntSource> burnt = nullptr) {
    FileKitCopyItemTask copy(from, place.folder, false, std::nullopt, place.own);
    copy.photo = photo;
    copy.burnt = std::move(burnt);
    run.file(std::move(copy));
}

std::string folderOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

// ---------------------------------------------------------------- masters and versions

class MasterStep {
public:
    MasterStep(ExportRun& run, CopyRoot masters, CopyRoot previews)
        : _run(run), _masters(std::move(masters)), _previews(std::move(previews)),
          _previewQuality(preview_quality::minimumQuality(run.options.previewImportQuality)) {}

    const CopyRoot& masters() const { return _masters; }
    const CopyRoot& previews() const { return _previews; }

    void walk(const HasMasters::Masters& list, const std::shared_ptr<ImportSessionDefinition>& session) {
        const SourceCatalog& source = _run.coordinator.source();
        for (const auto& master : list) {
            if (!master)
                continue;
            ++_run.processedCount;
            const auto versions = source.versionsOf(*master);
            std::shared_ptr<VersionDefinition> masterVersion;
            if (versions && !versions->empty()) {
                masterVersion = versions->front();
                if (versions->size() > 1)
                    for (const auto& version : *versions)
                        if (version && version->isMasterVersion()) {
                            masterVersion = version;
                            break;
                        }
            }
            _run.run.checkCancelled();
            const Proxy object = Proxy::of(*master);
            const auto path = master->masterPath();
            if (!master->fileName() || !path) {
                _run.result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                                     Issue::missingDataInSource(), object);
                continue;
            }
            if (!masterVersion)
                continue;
            CatalogCreationState state;
            state.mainProgress = state.masterProgress = database_writer_phase::progress(
                DatabaseWriterPhase::mastersAndVersions,
                static_cast<double>(_run.processedCount) / static_cast<double>(_run.masterTotal));
            _run.publish(state);

            if (!fileMaster(master, masterVersion, session, &_run.coordinator.written().of(*master)))
                continue;
            if (versions)
                for (const auto& version : *versions)
                    if (version && version->uuid() != masterVersion->uuid())
                        fileVersion(version, master, session);
        }
    }

private:
    AdjustmentConversionQuality grade(const VersionDefinition& version) const {
        if (const auto stack = version.adjustments())
            return _run.creator.conversionQuality(_run.source, *stack);
        return AdjustmentConversionQuality::exact;
    }

    // The master's task and, for a copy, its copy and GPS tasks; then the preview of its own version.
    // `photo` is the master's written facts; none for a preview made into a master, which is copied.
    // False when a copy has nowhere to go (reported): its versions would name a missing image.
    bool fileMaster(const std::shared_ptr<MasterDefinition>& master,
                    const std::shared_ptr<VersionDefinition>& version,
                    const std::shared_ptr<ImportSessionDefinition>& session, const WrittenPhoto* photo,
                    const std::optional<std::string>& previewSource = std::nullopt) {
        ExportRun& run = _run;
        const bool isPreview = photo == nullptr;
        const AdjustmentConversionQuality quality =
            isPreview ? AdjustmentConversionQuality::exact : grade(*version);
        const bool useIPTC = run.captureOne.useIPTCStatusForVersionName;
        const std::optional<std::string> copySource = isPreview ? previewSource : photo->copySource();
        if (!copySource) {
            run.file(CaptureOneMasterCreationTask(master, version, quality, session,
                                                  folderOf(*master->masterPath()), useIPTC, false,
                                                  master->fileName()));
        } else {
            const CopyRoot& root = isPreview ? _previews : _masters;
            const auto place = isPreview ? previewPlace(root, *master) : copyPlace(root, *photo);
            if (!place) {
                reportCopyWithoutPlace(
                    run,
                    "_processMaster(_:masterVersion:inSession:usingOriginalPath:withCoordinator:"
                    "masterNeedsToBeCopied:folderHelper:previewFolderHelper:creatorResult:"
                    "options:isPreview:)",
                    // A preview's master is made for the run, no object of the source: named only.
                    isPreview ? Proxy::named(Proxy::Kind::master, master->defaultDescription())
                              : Proxy::of(*master));
                return false;
            }
            run.file(CaptureOneMasterCreationTask(master, version, quality, session,
                                                  place->folder.path().string(), useIPTC, isPreview,
                                                  place->name));
            std::shared_ptr<BurntSource> burnt;
            if (burnsGPS(run.captureOne.writeExifGPSInMaster, isPreview)) {
                const auto container = makeMetaContainer(*master, false);
                if (container && container->exif) {
                    burnt = std::make_shared<BurntSource>();
                    run.file(ExifBurnGPSTask(container->exif->gps, *copySource,
                                             DestinationPlace{place->folder, place->name}, burnt));
                }
            }
            // A preview made into a master has its facts since it was made.
            fileCopy(run, *copySource, *place, isPreview ? run.coordinator.written().find(*master) : photo,
                     std::move(burnt));
        }
        if (!isPreview)
            filePreview(*version, *master, session);
        return true;
    }

    void fileVersion(const std::shared_ptr<VersionDefinition>& version,
                     const std::shared_ptr<MasterDefinition>& master,
                     const std::shared_ptr<ImportSessionDefinition>& session) {
        _run.file(CaptureOneVersionCreationTask(master, version, grade(*version),
                                                _run.captureOne.useIPTCStatusForVersionName, false));
        filePreview(*version, *master, session);
    }

    void filePreview(const VersionDefinition& version, const MasterDefinition& master,
                     const std::shared_ptr<ImportSessionDefinition>& session) {
        ExportRun& run = _run;
        if (!preview_import_type::shouldImportPreview(run.options.previewImportType, grade(version)))
            return;
        if (!run.coordinator.source().supportsPreviews())
            return;
        VersionPreviewMaster preview;
        try {
            preview = run.coordinator.source().readerQueries().previewBasedMaster(
                version, master, _previewQuality, run.options.previewFileNameSuffix,
                run.options.applyPreviewSuffixToVersionName);
        } catch (const std::exception&) {
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::corruptedDataInSource(),
                                Proxy::of(master));
            return;
        }
        if (!preview.master || !preview.version || !preview.master->masterPath() ||
            !preview.master->fileName())
            return;
        // The preview's written facts, made as it becomes a master.
        run.coordinator.written().madeFromPreview(preview.master, preview.path);
        // A preview is copied from where this machine reads it, when a file is there.
        const fs::path from = PathMapping(VolumeProvider::system())
                                  .resolve(preview.path.value_or(*preview.master->masterPath()));
        if (!FileLookup::current().isRegularFile(from))
            return;
        if (!fileMaster(preview.master, preview.version, session, nullptr, from.string()))
            return;
        if (const auto& album = run.creator.migratedPreviewsCollAlbumName())
            run.creator._addToSpecialAlbum(preview.version.get(), *album, true);
    }

    ExportRun& _run;
    CopyRoot _masters;
    CopyRoot _previews;
    PreviewQuality _previewQuality;
};

} // namespace

// ---------------------------------------------------------------- rules

HasImportSessions::ImportSessions importSessionsOldestFirst(HasImportSessions::ImportSessions sessions) {
    std::stable_sort(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
        const auto da = a ? a->importDate() : std::nullopt;
        const auto db = b ? b->importDate() : std::nullopt;
        if (!da || !db)
            return da.has_value() && !db.has_value();
        return *da < *db;
    });
    return sessions;
}

double videoProgress(std::size_t offset, std::size_t count) {
    const double fraction = count == 0 ? 0.0 : static_cast<double>(offset) / static_cast<double>(count);
    return database_writer_phase::progress(DatabaseWriterPhase::videos, fraction);
}

bool burnsGPS(ExifBurnOption option, bool isPreview) {
    switch (option) {
    case ExifBurnOption::Never:
        return false;
    case ExifBurnOption::OnlyInPreviews:
        return isPreview;
    case ExifBurnOption::OnlyInCopiedMasters:
        return !isPreview;
    case ExifBurnOption::InCopiedMastersAndPreviews:
        return true;
    }
    return false;
}

CatalogCreatorMLUsageState modelState(bool adjustDevelopSettingsUsingML, CatalogType source) {
    if (!adjustDevelopSettingsUsingML)
        return CatalogCreatorMLUsageState::Off;
    if (source == CatalogType::CaptureOne)
        return CatalogCreatorMLUsageState::disabledByCreator;
    // "On" would report predictions that never ran when no model of the pair ships.
    const auto pair = ModelPair::of(source, CatalogType::CaptureOne);
    if (!pair || ModelLocator::shared()->availableModels(*pair).empty())
        return CatalogCreatorMLUsageState::disabledByCreator;
    return CatalogCreatorMLUsageState::On;
}

// ---------------------------------------------------------------- the run

ExportRun::ExportRun(CaptureOneCatalogCreator& creator, CreatorRun& run)
    : WriterExportRun(creator, run), generator(*creator.entityGenerator()),
      captureOne(creator.captureOneOptions()) {}

void fileStart(ExportRun& run) {
    run.intervals.event("Running CaptureOne Export");
    run.intervals.begin("Create Brontavel collections");
    if (run.options.previewImportType != PreviewImportType::Never)
        if (const auto& name = run.creator.migratedPreviewsCollAlbumName())
            run.creator._addToSpecialAlbum(nullptr, *name, false);
    run.intervals.end("Create Brontavel collections");
    run.intervals.begin("Create Folders and Structure");
    run.intervals.end("Create Folders and Structure");
}

void fileKeywords(ExportRun& run) {
    run.intervals.begin("Create Keywords");
    CaptureOneCatalogCreator& creator = run.creator;
    const auto root = run.coordinator.source().keywordTree(run.generator, true);
    const auto node = [](const CatalogKeyword& keyword) {
        return std::make_shared<CatalogKeywordTreeNode>(keyword);
    };
    const auto faces = node(creator.makeFacesKeyword(run.coordinator));
    root->addChild(faces);
    if (const auto& persons = run.coordinator.source().faces())
        for (const auto& person : *persons)
            if (person && creator._addFaceKeyword(*person, *faces, run.coordinator))
                ++run.personKeywords;
    const auto quality = node(creator.makeConversionQualityKeyword(run.coordinator));
    root->addChild(quality);
    const CatalogKeyword approximate = creator.makeApproximateQualityKeyword(run.coordinator);
    const CatalogKeyword lossy = creator.makeLossyQualityKeyword(run.coordinator);
    quality->addChild(node(approximate));
    quality->addChild(node(lossy));
    root->addChild(node(creator.makeRejectedKeyword(run.coordinator)));
    root->addChild(node(creator.makePickedKeyword(run.coordinator)));
    if (lossy.name())
        creator._registerKeywordSmartAlbum(creator.LOSSY_CONVERSION_COLLECTION, *lossy.name(),
                                           creator.uuidOfBrontavelCollectionSet, 0);
    if (approximate.name())
        creator._registerKeywordSmartAlbum(creator.APPROX_CONVERSION_COLLECTION, *approximate.name(),
                                           creator.uuidOfBrontavelCollectionSet, 1);
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword tree before faces :\n{}", root->treeText());
    run.coordinator.add(CaptureOneKeywordCreationTask(root), CoordinatorTaskType::preTask);
    run.intervals.end("Create Keywords");
}

void fileMastersAndVersions(ExportRun& run) {
    run.intervals.begin("Processing Masters and Versions");
    report(
        run, "CaptureOne.PreparingMastersAndVersions",
        "Progress message in CaptureOne conversion indicating that masters and versions are being prepared.");
    report(run, "CaptureOne.ConvertingMastersAndVersions",
           "Progress message in CaptureOne conversion indicating that masters and versions are being "
           "converted.");
    const SourceCatalog& source = run.coordinator.source();
    if (const auto& all = source.masters()) {
        // Read once per export: the sessions below share the one count.
        run.masterTotal = std::max<std::int64_t>(1, static_cast<std::int64_t>(all->size()));
        CopyRoot masters = copyRoot(run, *run.creator.masterFolderURL());
        CopyRoot previews;
        if (run.options.previewImportType != PreviewImportType::Never && run.creator.previewFolderURL())
            previews = copyRoot(run, *run.creator.previewFolderURL());
        MasterStep step(run, std::move(masters), std::move(previews));
        if (const auto& sessions = source.importSessions()) {
            for (const auto& session : importSessionsOldestFirst(*sessions)) {
                if (!session)
                    continue;
                if (const auto list = source.mastersInImportSession(session.get()))
                    step.walk(*list, session);
            }
            if (const auto list = source.mastersInImportSession(nullptr))
                step.walk(*list, nullptr);
        } else {
            step.walk(*all, nullptr);
        }
        fileFolderHelperTasks(run, step.masters());
        fileFolderHelperTasks(run, step.previews());
    }
    run.publish(
        completionState(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));
    run.intervals.end("Processing Masters and Versions");
}

void fileVideos(ExportRun& run) {
    run.intervals.begin("Processing Videos");
    if (!run.options.ignoreVideos && run.creator.videoFolderURL()) {
        report(run, "CaptureOne.PreparingVideos",
               "Progress message in CaptureOne conversion indicating that videos are being prepared.");
        const CopyRoot root = copyRoot(run, *run.creator.videoFolderURL());
        const SourceCatalog& source = run.coordinator.source();
        if (const auto& videos = source.videos()) {
            const std::size_t count = videos->size();
            for (std::size_t offset = 0; offset < count; ++offset) {
                const auto& video = (*videos)[offset];
                run.run.checkCancelled();
                if (!video)
                    continue;
                const auto path = video->videoPath();
                if (!video->preferredFileName() || !path) {
                    run.result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                                        Issue::missingDataInSource(), Proxy::of(*video));
                    continue;
                }
                CatalogCreationState state;
                state.videoProgress = videoProgress(offset, count);
                run.publish(state);
                const WrittenPhoto& photo = run.coordinator.written().of(*video);
                std::shared_ptr<VideoVersionDefinition> masterVersion;
                if (const auto versions = source.videoVersionsOf(*video))
                    for (const auto& version : *versions)
                        if (version && version->isMasterVersion()) {
                            masterVersion = version;
                            break;
                        }
                const bool useIPTC = run.captureOne.useIPTCStatusForVersionName;
                const auto copySource = photo.copySource();
                if (!copySource) {
                    run.file(CaptureOneVideoCreationTask(video, masterVersion, nullptr, folderOf(*path),
                                                         useIPTC, video->fileName()));
                    continue;
                }
                const auto place = copyPlace(root, photo);
                if (!place) {
                    reportCopyWithoutPlace(
                        run,
                        "_processVideos(videos:inSession:withCoordinator:creatorResult:obs:"
                        "willCopyReferenceFiles:videoFolderHelper:)",
                        Proxy::of(*video));
                    continue;
                }
                run.file(CaptureOneVideoCreationTask(video, masterVersion, nullptr,
                                                     place->folder.path().string(), useIPTC, place->name));
                fileCopy(run, *copySource, *place, &photo);
            }
        }
        fileFolderHelperTasks(run, root);
        report(run, "CaptureOne.ConvertingVideos",
               "Progress message in CaptureOne conversion indicating that videos are being converted.");
    }
    run.publish(completionState(CatalogCreationStateCompletion::videos));
    run.intervals.end("Processing Videos");
}

void fileFaces(ExportRun& run) {
    run.intervals.begin("Processing Faces");
    run.publish(completionState(CatalogCreationStateCompletion::faces));
    run.intervals.end("Processing Faces");
}

void fileDocument(ExportRun& run) {
    run.file(CaptureOneDocumentTask(run.options.outputUUID.value_or(randomUUIDString())));
    // Last: a parent or project that never got its row is pointed at the root.
    run.file(CaptureOneCollectionParentsTask());
    run.context = std::make_unique<CaptureOneTaskContext>(
        run.source, run.captureOne._targetLibraryVersion, run.creator.entityGenerator(),
        run.creator.databaseURL()->parent_path().string(),
        run.result.stateOfML() == CatalogCreatorMLUsageState::On);
}

void runTasks(ExportRun& run) {
    run.creator.runTasksAndClose(run.run, *run.context);
    // The videos and previews folders lie inside the Originals folder: those that nothing was copied
    // into go first, so that a catalog of references only keeps no empty Originals either.
    if (const auto claim = run.creator.destinationClaim())
        for (const auto& folder :
             {run.creator.videoFolderURL(), run.creator.previewFolderURL(), run.creator.masterFolderURL()})
            if (folder)
                claim->dropIfEmpty(*folder);
    // The named people became keywords, and are written as such; their faces' places on the photos
    // have no place in the catalog, which the closing notes say. Anyone else is lost, so that the count
    // reconciles rather than shows a mismatch.
    const auto& faces = run.result.facesCount();
    const std::int64_t asKeywords = std::min(run.personKeywords, faces.expected - faces.actual);
    if (asKeywords > 0)
        run.result.addConverted(CatalogObjectType::face, asKeywords);
    if (faces.expected > faces.actual)
        run.result.addLosses(CatalogObjectType::face, faces.expected - faces.actual);
}

} // namespace quor::capture_one_export
