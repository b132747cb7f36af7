// The Luminar export's masters pass: the masters of each import session, what is skipped and why,
// whether a master file stays in place or is copied, the tasks of every version, its place in the
// quality collections, and the versions made from previews.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarExportRun.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4LayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageCopy.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageHistoryTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRefFolderTasks.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarResourceCopyTask.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "core/Base/FileDescriptor.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "platform/PathMapping/FileLookup.h"
#include "platform/PathMapping/PathMapping.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>
#include <vector>

namespace quor::luminar_export {

namespace {

namespace fs = std::filesystem;
using W = LuminarCatalogWriterConstants;
using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;
using Q = AdjustmentConversionQuality;

// The master's file where this machine reads it (a Mac volume path mapped to its mount here).
fs::path localFile(const ExportRun& run, const std::string& storedPath) {
    return PathMapping(run.volumes).resolve(storedPath);
}

// Looks at files by their name in their folder, the folder opened once for the files it holds: a
// stat by the whole path walked every folder above the file again for each photo of a library. The
// last few folders stay open, so that masters listed across folders in turn are not each a new open.
class FolderLooks {
public:
    // As ::stat(path).
    int stat(const std::string& path, struct stat& info) {
        const auto slash = path.rfind('/');
        const int folder = slash == std::string::npos || slash == 0 || slash + 1 == path.size()
                               ? -1
                               : folderOf(std::string_view(path).substr(0, slash));
        // A folder that cannot be opened is looked through as before: the answer and its error stay
        // the system's own.
        if (folder < 0)
            return ::stat(path.c_str(), &info);
        return ::fstatat(folder, path.c_str() + slash + 1, &info, 0);
    }

private:
    static constexpr std::size_t kKept = 8;
    struct Folder {
        std::string path;
        FileDescriptor fd;
    };

    int folderOf(std::string_view path) {
        for (const auto& folder : _folders)
            if (folder.path == path)
                return folder.fd.get();
        Folder& slot = _folders.size() < kKept ? _folders.emplace_back() : _folders[_next++ % kKept];
        slot.path.assign(path);
        slot.fd.reset(::open(slot.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return slot.fd.get();
    }

    std::vector<Folder> _folders;
    std::size_t _next = 0;
};

// The size of a referenced master's file, when the regular file lies at the path the source records
// (the path the master task would measure): the master kept in place then needs no look of its own at
// its file. Nothing otherwise (a Mac volume's path read elsewhere here, a file gone meanwhile).
std::optional<std::int64_t> measuredSize(const ExportRun& run, FolderLooks& folders,
                                         const std::string& storedPath) {
    // Only a Mac volume's path can lie elsewhere here, and its master task measures the recorded path
    // itself: any other is looked at as it is stored, with no path object made for it.
    if (PathMapping::volumeName(storedPath) && localFile(run, storedPath).native() != storedPath)
        return std::nullopt;
    // The folders held open see the file system itself: a test's look-up is asked first.
    if (FileLookup::isReplaced() && !FileLookup::current().isRegularFile(storedPath))
        return std::nullopt;
    struct stat info {};
    if (folders.stat(storedPath, info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return std::nullopt;
    return static_cast<std::int64_t>(info.st_size);
}

// Luminar Neo gets no history; the other two when the version's edits need one.
bool writesHistory(const ExportRun& run, const VersionDefinition& version) {
    switch (run.luminar.appVersion) {
    case LuminarAppVersion::luminar4:
        return Luminar4LayerStateFactory::canWriteState(version);
    case LuminarAppVersion::luminarAI:
        return LuminarAILayerStateFactory::canWriteState(version);
    default:
        return false;
    }
}

// What one master's versions are filed with: the photo's written facts, or for a version made from a
// preview (which the run did not decide) the time its images take.
struct FiledPhoto {
    const WrittenPhoto* photo = nullptr;
    WrittenTime previewTime;
    const WrittenTime& time() const { return photo ? photo->time() : previewTime; }
};

class VersionFiling {
public:
    VersionFiling(ExportRun& run, const std::shared_ptr<const ImportSessionDefinition>& session)
        : _run(run), _session(session) {}

    void process(const std::shared_ptr<VersionDefinition>& version,
                 const std::shared_ptr<MasterDefinition>& master, const FiledPhoto& filed,
                 bool masterNeedsToBeCopied, bool isMaster, bool isPreview,
                 const std::optional<std::string>& sourcePath, bool masterIsLost = false,
                 std::optional<std::int64_t> measuredSize = std::nullopt) {
        ExportRun& run = _run;
        LuminarCatalogCreator& creator = run.creator;
        const auto& root = isPreview ? creator.previewFolderURL() : creator.masterFolderURL();
        std::optional<LuminarFolderHelper>& helper =
            isPreview ? run.previewFolderHelper : run.masterFolderHelper;
        const auto masterPath = master->masterPath();
        if (!root || !masterPath)
            return;
        // A lost master has no file to copy: each of its versions refers to the recorded path.
        if (masterIsLost || (!masterNeedsToBeCopied && version->isMasterVersion()))
            fileReferenced(*version, version, master, helper, isMaster, isPreview, masterIsLost,
                           measuredSize);
        else
            fileCopied(*version, version, master, filed, helper, *root, isMaster, isPreview, sourcePath);

        const auto adjustments = version->adjustments();
        const Q quality = adjustments ? creator.conversionQuality(run.source, *adjustments) : Q::exact;
        if (quality == Q::withLosses)
            creator.addVersion(version.get(), creator.LOSSY_CONVERSION_COLLECTION);
        else if (quality == Q::approximate)
            creator.addVersion(version.get(), creator.APPROX_CONVERSION_COLLECTION);
        if (isPreview) {
            if (const auto& name = creator.migratedPreviewsCollAlbumName())
                creator.addVersion(version.get(), *name);
            return;
        }
        fromPreview(*version, *master, quality);
    }

private:
    void fileHistory(const std::string& imagePath, const std::shared_ptr<const MasterDefinition>& master,
                     const std::shared_ptr<const VersionDefinition>& version,
                     std::shared_ptr<const LuminarImageCopy> copy = nullptr) {
        ExportRun& run = _run;
        if (!writesHistory(run, *version))
            return;
        auto history = std::make_shared<LuminarImageHistoryTask>(imagePath, master, version, run.history);
        history->copy = std::move(copy);
        // Its states are built and their files written on workers while the rows before it are written.
        run.coordinator.add(std::make_shared<LuminarHistoryPreparationTask>(history),
                            CoordinatorTaskType::preTask);
        run.file(std::move(history));
        // The coordinator runs no follow-up of a history: the copies of what its states name wait in
        // the file phase, one per name, and copy only for a history that was written.
        const auto* stack = dynamic_cast<const LuminarImageAdjustmentStack*>(version->adjustments().get());
        const auto resources = stack ? stack->resourcesToCopy() : std::nullopt;
        for (const auto& resource : resources ? *resources : std::vector<LuminarResourceToCopy>{})
            if (run.resourcesFiled.insert(resource.name).second)
                run.file(std::make_shared<LuminarResourceCopyTask>(resource, run.resources));
    }

    static std::optional<GenericEntity> folderEntity(const std::shared_ptr<ExportLocation>& location) {
        if (!location)
            return std::nullopt;
        const auto entity = std::dynamic_pointer_cast<GenericEntity>(location->entity);
        return entity ? std::optional<GenericEntity>(*entity) : std::nullopt;
    }

    void fileReferenced(const VersionDefinition& version, const std::shared_ptr<VersionDefinition>& shared,
                        const std::shared_ptr<MasterDefinition>& master,
                        std::optional<LuminarFolderHelper>& helper, bool isMaster, bool isPreview,
                        bool masterIsLost, std::optional<std::int64_t> measuredSize) {
        ExportRun& run = _run;
        const std::string masterPath = *master->masterPath();
        auto task =
            std::make_shared<LuminarMasterCreationTask>(master, shared, _session, run.generator, isMaster);
        task->setMasterIsLost(masterIsLost);
        if (const auto* volumes = run.creator.volumeProvider())
            task->setVolumeProvider(*volumes);
        // Its file was measured when the export looked at it; otherwise on workers while the rows
        // before it are written.
        if (measuredSize && !masterIsLost)
            task->setMeasuredFileSize(*measuredSize);
        else if (!masterIsLost)
            run.coordinator.add(std::make_shared<LuminarMasterPreparationTask>(task),
                                CoordinatorTaskType::preTask);
        run.file(std::move(task));
        fileHistory(masterPath, master, shared);
        if (!run.luminar.createReferencedFolders || !helper)
            return;
        const auto entity = folderEntity(helper->location(*master));
        if (!entity)
            return;
        const fs::path file(masterPath);
        const std::string folder = file.parent_path().string();
        const auto& roots = run.coordinator.source().masterRootFolders();
        const RootMatch match = matchRoot(folder, roots ? *roots : std::vector<std::string>{});
        auto refFolder = std::make_shared<LuminarVersionInRefFolderCreationTask>(
            *entity, master, shared, run.generator, folder, match.root, match.relativeFolder, match.rootName,
            _session, isMaster, isPreview, file.filename().string(), true);
        if (const auto* volumes = run.creator.volumeProvider())
            refFolder->setVolumeProvider(*volumes);
        run.file(std::move(refFolder));
        (void)version;
    }

    void fileCopied(const VersionDefinition& version, const std::shared_ptr<VersionDefinition>& shared,
                    const std::shared_ptr<MasterDefinition>& master, const FiledPhoto& filed,
                    std::optional<LuminarFolderHelper>& helper, const fs::path& root, bool isMaster,
                    bool isPreview, const std::optional<std::string>& sourcePath) {
        ExportRun& run = _run;
        LuminarCatalogCreator& creator = run.creator;
        if (!helper)
            return;
        const std::optional<std::string> known =
            filed.photo ? std::optional<std::string>(filed.photo->copyName()) : master->preferredFileName();
        if (!known)
            return;
        // The photo's own file is placed by its written facts (the second file of a pair beside its
        // first); a version's copy of its own, or a preview, where the layout puts it.
        const bool ownFile = filed.photo && version.isMasterVersion() && !isPreview;
        // Named as the destination's disk takes it; the report's row says so once its copy is made.
        const std::string own = safeComponent(*known, "file");
        const std::optional<std::string> name = run.destination->fileName(own).name;
        const ExportLocationAnswer answer =
            ownFile ? helper->place(*filed.photo, *name)
                    : helper->place(CopyNamed(*master, *name, &filed.time()), nullptr, false);
        const auto& location = answer.location;
        const auto entity = folderEntity(location);
        const auto placed = entity ? helper->folderOf(*location) : std::nullopt;
        if (!placed)
            return;
        const DestinationFolder& folder = placed->folder;
        // The name planned now, free among the run's other copies; the copy takes it, or another free
        // one, on the disk when it is made.
        PlannedName planned = run.destination->plan(folder, own);
        planned.disk.name = run.names.reserve(folder.path(), *name);
        auto copy = std::make_shared<LuminarImageCopy>();
        copy->master = master;
        copy->version = shared;
        copy->from = sourcePath ? fs::path(*sourcePath)
                                : fs::path(filed.photo && filed.photo->copySource()
                                               ? *filed.photo->copySource()
                                               : localFile(run, *master->masterPath()).string());
        copy->folder = folder;
        copy->planned = planned;
        // Each copy is its photo's (a preview's facts are its own): the version's copy of its own, where
        // it is not the photo's own file.
        copy->photo = isPreview ? run.coordinator.written().find(*master) : filed.photo;
        copy->ofVersion = ownFile || isPreview ? nullptr : &version;
        auto refFolder = std::make_shared<LuminarVersionInRefFolderCreationTask>(
            *entity, master, shared, run.generator, folder.path().string(), root.string(),
            location->relativePath,
            isPreview ? creator.luminarOptions().PREVIEW_FOLDER_NAME
                      : creator.luminarOptions().MASTER_FOLDER_NAME,
            _session, isMaster, isPreview, planned.name(), false);
        refFolder->copy = copy;
        if (const auto* volumes = creator.volumeProvider())
            refFolder->setVolumeProvider(*volumes);
        run.file(std::move(refFolder));
        fileHistory((folder.path() / planned.name()).string(), master, shared, copy);
        // The copy into the file reserved for it, in the file phase.
        run.file(std::make_shared<LuminarImageCopyTask>(copy));
        if (copy->photo)
            run.copiesByPhoto.insert_or_assign({copy->photo, copy->ofVersion}, copy);
        run.copies.push_back(std::move(copy));
        if (!version.isMasterVersion()) {
            creator.addVersion(&version, creator.VERSIONS_COLLECTION);
            creator.setDidNeedVersionsCollection(true);
        }
    }

    void fromPreview(const VersionDefinition& version, const MasterDefinition& master, Q quality) {
        ExportRun& run = _run;
        switch (run.options.previewImportType) {
        case PreviewImportType::Never:
            return;
        case PreviewImportType::WhenApproximateOrLossy:
            if (quality != Q::approximate && quality != Q::withLosses)
                return;
            break;
        case PreviewImportType::WhenLossy:
            if (quality != Q::withLosses)
                return;
            break;
        case PreviewImportType::Always:
            break;
        }
        const SourceReaderQueries& queries = run.coordinator.source().readerQueries();
        if (!queries.supportsPreviews())
            return;
        VersionPreviewMaster made;
        try {
            made = queries.previewBasedMaster(
                version, master, preview_quality::minimumQuality(run.options.previewImportQuality),
                run.options.previewFileNameSuffix, run.options.applyPreviewSuffixToVersionName);
        } catch (const std::exception&) {
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::corruptedDataInSource(),
                                Proxy::of(master));
            return;
        }
        if (!made.master || !made.version || !made.master->masterPath() || !made.master->fileName())
            return;
        run.coordinator.setValue(
            CoordinatorDataKey<std::string>(std::string(syntheticVersionKeyPrefix) + made.version->uuid()),
            made.master->uuid());
        // The preview's facts, made now: its own date by the rule.
        const WrittenPhoto& facts = run.coordinator.written().madeFromPreview(made.master, made.path);
        process(made.version, made.master, {nullptr, facts.time()}, true, false, true, made.path);
    }

    ExportRun& _run;
    const std::shared_ptr<const ImportSessionDefinition> _session;
};

} // namespace

void processMastersAndVersions(ExportRun& run, const std::vector<std::shared_ptr<MasterDefinition>>& masters,
                               const std::shared_ptr<const ImportSessionDefinition>& session) {
    if (masters.empty())
        return;
    const SourceCatalog& source = run.coordinator.source();
    VersionFiling filing(run, session);
    FolderLooks folders;
    for (const auto& master : masters) {
        if (!master)
            continue;
        ++run.masterProcessed;
        const WrittenPhoto& photo = run.coordinator.written().of(*master);
        const auto path = master->masterPath();
        if (!photo.name() || !path) {
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                                Proxy::of(*master));
            continue;
        }
        // A master whose file is missing (its disk not connected, the file moved or deleted) is not
        // lost: nothing is copied, and the photo is kept as a reference to the path the source
        // records, with the source's sizes, dates and metadata, marked lost so that Luminar shows it
        // missing until the file is back (the report's row is the run's, once per photo).
        const MasterFileFate fate = photo.fate();
        const bool lost = fate == MasterFileFate::keptAsOfflineReference;
        const bool copied = fate == MasterFileFate::copied;
        if (lost)
            QUOR_CATALOG_LOG(LogLevel::warning, kDoExport,
                             "Master at path {} is offline: kept as a reference marked lost", *path);
        const auto size =
            fate == MasterFileFate::referenced ? measuredSize(run, folders, *path) : std::nullopt;
        const auto versions = source.versionsOf(*master);
        std::shared_ptr<VersionDefinition> masterVersion;
        if (versions) {
            for (const auto& version : *versions)
                if (version && version->isMasterVersion()) {
                    masterVersion = version;
                    break;
                }
            if (!masterVersion && !versions->empty())
                masterVersion = versions->front();
        }
        run.run.checkCancelled();
        const ImageType type = image_type::fromFileExtension(pathExtension(*path));
        if (type == ImageType::PDF) {
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                                Issue::unsupportedMasterFormat(std::string(image_type::rawValue(type))),
                                Proxy::of(*master));
            continue;
        }
        if (!masterVersion) {
            QUOR_CATALOG_LOG(LogLevel::warning, kDoExport,
                             "Skip master at path {} because we could not find a master version", *path);
            continue;
        }
        {
            CatalogCreationState state;
            state.mainProgress = state.masterProgress =
                database_writer_phase::progress(DatabaseWriterPhase::mastersAndVersions,
                                                static_cast<double>(run.masterProcessed) / run.masterCount);
            run.publish(state);
        }
        // Every image of the master takes the time the run decided for the photo.
        const FiledPhoto filed{&photo, {}};
        run.versionProcessed += 1.0;
        filing.process(masterVersion, master, filed, copied, true, false, std::nullopt, lost, size);
        for (const auto& version : *versions) {
            if (!version || version->uuid() == masterVersion->uuid())
                continue;
            run.versionProcessed += 1.0;
            CatalogCreationState state;
            state.mainProgress = state.versionProgress = database_writer_phase::progress(
                DatabaseWriterPhase::mastersAndVersions, run.versionProcessed / run.versionCount);
            run.publish(state);
            filing.process(version, master, filed, copied, false, false, std::nullopt, lost);
        }
    }
}

void fileMastersAndVersions(ExportRun& run) {
    LuminarCatalogCreator& creator = run.creator;
    const SourceCatalog& source = run.coordinator.source();
    const auto& versions = source.versions();
    const auto& masters = source.masters();
    run.versionCount = versions ? std::max<double>(1, static_cast<double>(versions->size())) : 1;
    run.masterCount = masters ? std::max<double>(1, static_cast<double>(masters->size())) : 1;
    {
        CatalogCreationState state;
        state.message = W::preparingMastersAndVersionsMessage();
        run.publish(state);
        state.message = W::convertingMastersAndVersionsMessage();
        run.publish(state);
    }
    if (masters) {
        const auto makeHelper = [&](const fs::path& root, const DestinationFolder& folder,
                                    std::optional<LuminarFolderHelper>& helper) {
            if (!CatalogVolume::make(root, true, run.volumes))
                return;
            const auto entity = run.generator->createEntity(root.string(), "location");
            if (!entity)
                return;
            helper.emplace(folder, run.generator, run.options.folderLayout);
            run.fileFolder(std::make_shared<FileKitCreateFolderTask>(folder));
        };
        makeHelper(*creator.masterFolderURL(), run.masters, run.masterFolderHelper);
        if (run.options.previewImportType != PreviewImportType::Never && creator.previewFolderURL())
            makeHelper(*creator.previewFolderURL(), run.previews, run.previewFolderHelper);

        if (const auto& sessions = source.importSessions()) {
            for (const auto& session : sessionsInImportOrder(*sessions)) {
                if (!session)
                    continue;
                if (const auto inSession = source.mastersInImportSession(session.get()))
                    processMastersAndVersions(run, *inSession, session);
            }
            if (const auto outside = source.mastersInImportSession(nullptr))
                processMastersAndVersions(run, *outside, nullptr);
        } else {
            processMastersAndVersions(run, *masters, nullptr);
        }
        for (auto* helper : {&run.masterFolderHelper, &run.previewFolderHelper})
            if (*helper)
                for (const auto& task : (*helper)->tasks())
                    run.fileFolder(task);
    }
    CatalogCreationState done;
    done.completionStatus = CatalogCreationStateCompletion(3);
    run.publish(done);
}

} // namespace quor::luminar_export
