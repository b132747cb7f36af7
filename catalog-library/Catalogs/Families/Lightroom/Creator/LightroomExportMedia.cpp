// The Lightroom export's media passes: masters with their versions and the previews that stand for
// versions, stacks, videos with their versions, and detected faces.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExportRun.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomFolderHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDetectedFaceCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRImportSessionTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRMasterXmpFileCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRStackCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVersionXMPComputeTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVideoVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyKeywordsTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyPreviewCreationTask.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_set>

namespace quor::lightroom_export {

namespace {

namespace fs = std::filesystem;

using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;

// Lightroom's lower-cased name column.
std::string lowercasedName(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The version that stands for the master: the first one, or among several the first marked as the
// master's own.
template <class List>
std::string masterVersionUuid(const List& versions) {
    if (versions.empty())
        return {};
    if (versions.size() > 1) {
        for (const auto& version : versions) {
            if (version && version->isMasterVersion())
                return version->uuid();
        }
    }
    return versions.front() ? versions.front()->uuid() : std::string();
}

// The name a referenced file has where it lies: Lightroom finds it by its folder and this name, which
// may differ from the original name the source keeps for it.
std::string referencedName(const std::string& path) {
    return fs::path(path).filename().string();
}

// The name of the second file of a pair kept as one photo, beside the master's file of name
// `masterName`: the master's base name (as its file row splits it) with the second file's extension.
std::string sidecarName(const std::string& masterName, const std::string& extension) {
    return deletingPathExtension(masterName) + "." + extension;
}

// Whether a folder the export makes lies on the catalog's volume: the volume is that of its nearest
// folder that already exists, which the new folder will be made in.
bool onCatalogVolume(const ExportRun& run, const fs::path& folder) {
    fs::path existing = folder;
    std::error_code error;
    while (!existing.empty() && !fs::exists(existing, error) && existing != existing.parent_path())
        existing = existing.parent_path();
    return CatalogVolume::make(existing, false) == run.catalogVolume;
}

// A kind's root folder in the new catalog: the helper that files its sub-folders, and the location of
// its own library folder.
struct RootFolder {
    std::optional<LightroomFolderHelper> helper;
    std::shared_ptr<ExportLocation> root;
};

// Where a master or video file goes in the new catalog: the folder its copy gets below the output
// folder, or the folder of the referenced file where it lies; no entity when neither is known.
struct FileFolder {
    std::shared_ptr<ExportLocation> location;
    std::optional<AdobeLREntity> entity;
};

// `copiedInto` is the root folder a copied file goes into; null for a file referenced where it lies.
FileFolder fileFolder(ExportRun& run, RootFolder* copiedInto, const CopyNamed& named,
                      const std::optional<std::string>& path, bool isVideo) {
    FileFolder folder;
    if (copiedInto) {
        if (copiedInto->helper)
            folder.location = copiedInto->helper->location(named, copiedInto->root);
        if (folder.location)
            if (const auto entity = std::dynamic_pointer_cast<AdobeLREntity>(folder.location->entity))
                folder.entity = *entity;
    } else {
        folder.entity = lightroom_folders::libraryFolderEntity(path, run.catalogVolume, run.coordinator,
                                                               run.creator, run.options, isVideo, false);
    }
    return folder;
}

// The library file row of a master or video, filed once per folder and name.
// `name` is the file's name where it lies (its copy's, or the referenced file's own), `originalName`
// the one the photographer knows it by (Lightroom's original file name). The row is keyed by the name
// byte for byte: a folder of the photographer's may hold "IMG_1.JPG" beside "img_1.jpg", two files
// each of its own photo (the copies of one folder never share a name in any spelling). Lightroom keeps
// one row of a lower-cased name per folder, so the second file of one lower-cased name has that name
// marked as its own in its row ("img_1.jpg", a byte 1, its row's id): each photo is at its own file.
std::optional<AdobeLREntity> libraryFile(ExportRun& run, std::string_view kind, const AdobeLREntity& folder,
                                         const std::string& name, const std::optional<std::string>& sidecar,
                                         const std::optional<std::string>& originalName) {
    const std::string fileKey = std::string(kind) + "File" + std::to_string(folder.id_local) + name;
    std::optional<AdobeLREntity> fileEntity = run.generator.lookupEntity(fileKey);
    if (!fileEntity) {
        fileEntity = run.generator.createEntity(fileKey);
        if (fileEntity) {
            std::string lowered = lowercasedName(name);
            if (!run.lowercasedFileNames.insert(std::to_string(folder.id_local) + "/" + lowered).second)
                lowered += "\x01" + std::to_string(fileEntity->id_local);
            run.file(LRLibraryFileCreationTask(*fileEntity, name, folder.id_local, sidecar, lowered,
                                               originalName));
        }
    } else if (kind == "Master") {
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport,
                         "The master {} stored in the folder id:{} has already been stored and can't be "
                         "stored twice.",
                         name, folder.id_local);
    } else {
        QUOR_CATALOG_LOG(
            LogLevel::error, kDoExport,
            "The video {} stored in the folder id:{} has already been stored and can't be stored "
            "twice.",
            name, folder.id_local);
    }
    return fileEntity;
}

// The folder helpers' declarations go before everything filed so far.
void fileFolderDeclarations(ExportRun& run, const RootFolder& folders) {
    if (folders.helper)
        for (const auto& task : folders.helper->tasks())
            run.coordinator.add(task, CoordinatorTaskType::preTask);
}

// The location of a root folder's own library folder, the generator's `category` entity, declared
// under `rootEntity` when this call makes it (the videos share the masters' when the hierarchies are
// one); an entity-less location when none is handed out.
std::shared_ptr<ExportLocation> rootLibraryFolder(ExportRun& run, const AdobeLREntity& rootEntity,
                                                  const std::string& category) {
    auto [folderEntity, folderIsNew] = run.creator.getOrCreateEntity(std::nullopt, category);
    if (folderEntity && folderIsNew)
        run.file(LRDeclareLibraryFolderTask(folderEntity->id_local, folderEntity->uuid, std::string(),
                                            rootEntity.id_local));
    return std::make_shared<ExportLocation>("", folderEntity ? std::make_shared<AdobeLREntity>(*folderEntity)
                                                             : nullptr);
}

// ---------------------------------------------------------------- masters and versions

RootFolder masterRootFolder(ExportRun& run) {
    LightroomCatalogCreator& creator = run.creator;
    const fs::path& masterFolder = *creator.masterFolderURL();
    RootFolder folders;
    auto [rootEntity, rootIsNew] = creator.getOrCreateRootFolderEntity(
        masterFolder.string(), run.options, false, run.options.copyReferencedMasterFiles);
    if (rootEntity && rootIsNew)
        run.file(LRDeclareRootFolderTask(rootEntity->id_local, rootEntity->uuid, masterFolder.string(),
                                         onCatalogVolume(run, masterFolder)));
    if (rootEntity) {
        const DestinationFolder folder = run.destination->folder(masterFolder);
        folders.helper.emplace(*rootEntity, folder, creator.entityGenerator(), run.options.folderLayout);
        run.file(FileKitCreateFolderTask(folder));
        folders.root = rootLibraryFolder(run, *rootEntity, "LibraryFolderForRootMasterFolder");
    }
    return folders;
}

RootFolder previewRootFolder(ExportRun& run) {
    LightroomCatalogCreator& creator = run.creator;
    RootFolder folders;
    if (run.options.previewImportType == PreviewImportType::Never || !creator.previewFolderURL())
        return folders;
    const fs::path& previewFolder = *creator.previewFolderURL();
    if (auto previewEntity = run.generator.createEntity(std::string("MasterPreviewFolder"))) {
        const DestinationFolder folder = run.destination->folder(previewFolder);
        folders.helper.emplace(*previewEntity, folder, creator.entityGenerator(), run.options.folderLayout);
        run.file(LRDeclareRootFolderTask(previewEntity->id_local, previewEntity->uuid, previewFolder.string(),
                                         CatalogVolume::make(previewFolder, false) == run.catalogVolume));
        run.file(FileKitCreateFolderTask(folder));
        if (auto own = run.generator.createEntity(std::string("LibraryFolderForRootPreviewFolder"))) {
            run.file(
                LRDeclareLibraryFolderTask(own->id_local, own->uuid, std::string(), previewEntity->id_local));
            folders.root = std::make_shared<ExportLocation>("", std::make_shared<AdobeLREntity>(*own));
        }
    }
    return folders;
}

using CarriedObjects = std::vector<std::pair<CatalogObjectType, std::int64_t>>;

// The copy of a file into the destination, as `name` in `folder` (a taken name fails it). It lies in
// one of the output folders, which a failed run takes back whole. `photo`: the facts of the preview it
// is, whose rows follow what it made.
void fileCopyTask(ExportRun& run, const std::string& from, const DestinationFolder& folder,
                  const std::string& name, CarriedObjects carried, const WrittenPhoto* photo = nullptr) {
    FileKitCopyItemTask task(from, folder, true, std::nullopt, name);
    task.carriedObjects = std::move(carried);
    task.photo = photo;
    run.file(std::move(task));
}

// The copy of a photo's or video's file: under its name, or the next free one when that (or a
// companion's under its stem) is taken on the disk when the copy is made, its companions beside it
// under the stem it takes. Its file row follows what the copy made (followCopiedFileRow); a copy
// that fails leaves the photo in the catalog as a reference to its source's file.
void filePhotoCopy(ExportRun& run, const WrittenPhoto& photo, const DestinationFolder& folder,
                   std::int64_t fileId, const std::string& sidecarExtensions,
                   std::vector<CopyCompanion> companions) {
    FileKitCopyItemTask task(*photo.copySource(), folder, false, std::nullopt, photo.copyName());
    task.photo = &photo;
    task.setCompanions(std::move(companions));
    run.file(std::move(task));
    LRPlannedCopy planned;
    planned.fileId = fileId;
    planned.sidecarExtensions = sidecarExtensions;
    planned.isVideo = photo.isVideo();
    run.plannedCopies->insert_or_assign(&photo, std::move(planned));
}

// The walk over the masters: each master's file, copy and image id, then its versions with their
// previews.
class MasterWalk {
public:
    explicit MasterWalk(ExportRun& run)
        : _run(run), _previewFolders(previewRootFolder(run)),
          _versionTotal(run.versions ? std::max<std::size_t>(run.versions->size(), 1) : 1),
          _previewQuality(preview_quality::minimumQuality(run.options.previewImportQuality)) {}

    void walk(const HasMasters::Masters& masters) {
        for (std::size_t index = 0; index < masters.size(); ++index) {
            _run.run.checkCancelled();
            if (masters[index])
                fileMaster(*masters[index], masters[index], index, masters.size());
        }
        if (_masterFolders)
            fileFolderDeclarations(_run, *_masterFolders);
        fileFolderDeclarations(_run, _previewFolders);
    }

private:
    // What the versions of a master share.
    struct MasterImage {
        const MasterDefinition& master;
        const WrittenPhoto& photo;
        Proxy object;
        std::int64_t imageId = 0;
        std::optional<AdobeLREntity> fileEntity;
        std::string ownVersion;
    };

    void fileMaster(const MasterDefinition& master, const std::shared_ptr<MasterDefinition>& shared,
                    std::size_t index, std::size_t masterCount) {
        ExportRun& run = _run;
        // What becomes of the master's file, its names and its part in a pair are the run's (decided
        // once for every writer); the walk only writes them.
        const WrittenPhoto& photo = run.coordinator.written().of(master);
        const Proxy masterObject = written_photos::objectOf(photo);
        const std::optional<std::string> name = photo.name();
        const std::optional<std::string> path = master.masterPath();
        if (!name || !path) {
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                                masterObject);
            return;
        }
        const ImageType imageType = image_type::fromFileExtension(fs::path(*path).extension().string().substr(
            std::min<std::size_t>(1, fs::path(*path).extension().string().size())));
        if (run.creator.EXCLUDED_IMAGE_TYPES.count(imageType)) {
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                                Issue::unsupportedMasterFormat(std::string(image_type::rawValue(imageType))),
                                masterObject);
            return;
        }
        {
            CatalogCreationState state;
            state.mainProgress = state.masterProgress =
                sliceProgress(index, masterCount, DatabaseWriterPhase::mastersAndVersions);
            run.publish(state);
        }
        // A file that cannot be read here is kept as a reference to where the source records it,
        // whatever the options (the run's one row says so); Lightroom looks for a file when it shows
        // the photo.
        const bool copied = photo.isCopied();
        const bool keptPair = photo.pairRole() == PairRole::keptAsOne;
        // A copy of the JPEG takes the extension of the name the photographer knows it by; a JPEG
        // referenced where it lies keeps its own, which Lightroom looks for beside the master.
        std::optional<std::string> pairedExtension;
        if (keptPair)
            pairedExtension = copied && !pathExtension(photo.pairedName()).empty()
                                  ? pathExtension(photo.pairedName())
                                  : pathExtension(photo.pairedPath());
        // A copy is named as the photographer knows the file, as the destination's disk takes it.
        const std::string copyName = copied ? run.destination->fileName(photo.copyName()).name : *name;
        FileFolder placed;
        bool besideItsFirst = false;
        if (copied) {
            const PlacedCopy first = copiedFolder(photo, copyName);
            placed = first;
            besideItsFirst = first.besideItsFirst;
            if (pairedExtension) {
                // The JPEG's copy goes beside the master's under the same base name: a folder whose
                // files already hold that name is passed over for the next one the layout gives.
                const std::string taken = sidecarName(copyName, *pairedExtension);
                while (placed.location && placed.location->holds(taken))
                    placed = copiedFolder(photo, copyName);
                if (placed.location)
                    placed.location->add(taken);
            }
        } else {
            placed = fileFolder(run, nullptr, CopyNamed(master, *name, &photo.time()), path, false);
        }
        // Lightroom finds a sidecar by its master's base name: a copy's own sidecar takes its place
        // with the copy, under the stem the copy takes, so that each sidecar is its master's (a copy
        // whose base name another's sidecar holds takes the next free one). The second file of a
        // pair beside its first keeps its first's base name, which tells the two files apart from the
        // rest; it writes no sidecar of its own.
        bool ownSidecar = copied && run.options.exportSidecarXMP;
        if (ownSidecar && besideItsFirst) {
            ownSidecar = false;
            noteSidecarOfItsFirst(copyName, masterObject);
        }
        const auto& location = placed.location;
        const auto& folderEntity = placed.entity;
        if (!folderEntity) {
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                                Issue::missingDataInDestination(
                                    localized("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined",
                                              "Error: the folder of the master is unknown in the catalog")),
                                masterObject);
            return;
        }
        std::optional<std::string> sidecar;
        if (pairedExtension)
            sidecar = pairedExtension;
        else if (master.isTrulyRaw() && imageType != ImageType::DNG)
            sidecar = "xmp";
        std::optional<AdobeLREntity> fileEntity = libraryFile(
            run, "Master", *folderEntity, copied ? copyName : referencedName(*path), sidecar, name);
        const std::int64_t imageId = run.generator.nextId();
        run.coordinator.registerRowId(master.uuid(), imageId);
        // The link row takes an id of its own: Lightroom keeps id_local unique across its tables, and
        // the image row already holds imageId.
        if (const auto session = master.importSessionUuid())
            run.file(LRImportSessionReferenceTask(run.generator.nextId(), master.uuid(), *session));
        const auto masterVersions = run.coordinator.source().versionsOf(master);
        if (copied && fileEntity)
            fileCopy(photo, masterObject, location, fileEntity->id_local, sidecar.value_or(""),
                     pairedExtension, ownSidecar);

        if (!masterVersions || masterVersions->empty()) {
            if (run.source == CatalogType::Aperture)
                run.coordinator.registerCorruptedMaster(shared);
            return;
        }
        const MasterImage image{master,  photo,      masterObject,
                                imageId, fileEntity, masterVersionUuid(*masterVersions)};
        for (const auto& version : *masterVersions) {
            if (version)
                fileVersion(image, *version);
        }
    }

    // Where a copied master's file goes: the helper's folder for it below the output folder (the
    // second file of a pair into its first's folder, where its name is free there).
    struct PlacedCopy : FileFolder {
        bool besideItsFirst = false;
    };
    PlacedCopy copiedFolder(const WrittenPhoto& photo, const std::string& copyName) {
        PlacedCopy placed;
        RootFolder& folders = masterFolders();
        if (!folders.helper)
            return placed;
        const auto answer = folders.helper->location(photo, copyName, folders.root);
        placed.location = answer.location;
        placed.besideItsFirst = answer.besideItsFirst;
        if (placed.location)
            if (const auto entity = std::dynamic_pointer_cast<AdobeLREntity>(placed.location->entity))
                placed.entity = *entity;
        return placed;
    }

    // The report's row of the second file of a pair whose copy writes no sidecar: the one of its first
    // file, beside it under the same base name, is the pair's.
    void noteSidecarOfItsFirst(const std::string& name, const Proxy& object) {
        _run.result.addIssue(
            CatalogCreatorIssueCategory::catalogContent,
            Issue::info(fillLocalizedFormat(
                localized("CatalogCreator.Message.LR.SidecarOfThePair",
                          "Note that the copy of the second file of a RAW+JPEG pair gets no "
                          "XMP sidecar of its own: the sidecar beside it under its base name "
                          "is its pair's first file's. Takes 1 parameter: %@ the copy's name"),
                {name})),
            object);
    }

    // The copy of a master file into its folder, with the JPEG of its pair beside it under its base
    // name and the place of its sidecar when the options ask for one, all of them free on the disk
    // when the copy is made.
    void fileCopy(const WrittenPhoto& photo, const Proxy& masterObject,
                  const std::shared_ptr<ExportLocation>& location, std::int64_t fileId,
                  const std::string& sidecarExtensions, const std::optional<std::string>& pairedExtension,
                  bool withSidecar) {
        RootFolder& folders = masterFolders();
        const auto folder = folders.helper ? folders.helper->folderPath(location) : std::nullopt;
        if (!folder) {
            _run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingFileInfo(),
                                 masterObject);
            return;
        }
        std::vector<CopyCompanion> companions;
        // A JPEG that cannot be read here is still filed: its failed copy is the report's row of it.
        if (pairedExtension)
            companions.push_back({*pairedExtension, photo.pairedCopySource().value_or(photo.pairedPath())});
        if (withSidecar)
            companions.push_back({"xmp", std::nullopt});
        filePhotoCopy(_run, photo, *folder, fileId, sidecarExtensions, std::move(companions));
        if (withSidecar)
            _run.file(LRMasterXmpFileCreationTask(photo.uuid(), &photo));
    }

    void fileVersion(const MasterImage& image, const VersionDefinition& version) {
        ExportRun& run = _run;
        const MasterDefinition& master = image.master;
        {
            CatalogCreationState state;
            state.mainProgress = state.versionProgress =
                sliceProgress(_versionsDone, _versionTotal, DatabaseWriterPhase::mastersAndVersions);
            run.publish(state);
        }
        ++_versionsDone;
        QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Importing version {} for master {}", version.uuid(),
                         master.uuid());
        run.coordinator.add(LRVersionXMPComputeTask(version.uuid()), CoordinatorTaskType::preTask);
        AdjustmentConversionQuality quality = AdjustmentConversionQuality::exact;
        if (const auto stack = version.adjustments())
            quality = run.creator.conversionQuality(run.source, *stack);
        // The preview is looked up before the version's task is filed: a photo on the preview is
        // written from the version's stored metadata, so the version's task must leave it in the store
        // for the preview's task.
        const bool importsPreview =
            preview_import_type::shouldImportPreview(run.options.previewImportType, quality);
        VersionPreviewMaster preview;
        bool previewFailed = false;
        if (importsPreview) {
            try {
                preview = run.coordinator.source().readerQueries().previewBasedMaster(
                    version, master, _previewQuality, run.options.previewFileNameSuffix,
                    run.options.applyPreviewSuffixToVersionName);
            } catch (const std::exception&) {
                previewFailed = true;
            }
        }
        const bool previewFollows = !previewFailed && preview.master && preview.version;
        // The preview's written facts, made as it becomes a master.
        if (previewFollows)
            run.coordinator.written().madeFromPreview(preview.master, preview.path);
        run.file(LRVirtualCopyCreationTask(image.imageId, master.uuid(), version.uuid(),
                                           version.uuid() == image.ownVersion, image.fileEntity,
                                           !previewFollows));
        sortIntoConversionCollections(version.uuid(), quality);
        if (auto keywords = run.coordinator.source().keywords(version))
            run.file(LRVirtualCopyKeywordsCreationTask(std::move(*keywords), version.uuid()));
        if (run.coordinator.source().readerQueries().hasDetectedFaces(version))
            run.file(LRVirtualCopyKeywordsFromIDCreationTask(personKeywordIds(run.coordinator, version),
                                                             version.uuid()));
        if (!importsPreview)
            return;
        if (previewFailed) {
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::corruptedDataInSource(),
                                image.object);
            return;
        }
        if (previewFollows)
            filePreview(image, version, preview);
    }

    void sortIntoConversionCollections(const std::string& versionUuid, AdjustmentConversionQuality quality) {
        const SyntheticCollections& synthetic = _run.synthetic;
        synthetic.imported->appendVersionUuid(versionUuid);
        switch (quality) {
        case AdjustmentConversionQuality::exact:
        case AdjustmentConversionQuality::original:
            synthetic.exact->appendVersionUuid(versionUuid);
            break;
        case AdjustmentConversionQuality::approximate:
            synthetic.approximate->appendVersionUuid(versionUuid);
            break;
        default:
            synthetic.lossy->appendVersionUuid(versionUuid);
            break;
        }
    }

    // The preview that stands for a version: its file row and copy, and an image of its own.
    void filePreview(const MasterImage& image, const VersionDefinition& version,
                     const VersionPreviewMaster& preview) {
        ExportRun& run = _run;
        // The preview's copy is named as its file, as the destination's disk takes it.
        const std::string previewName = preview.master->fileName()
                                            ? run.destination->fileName(*preview.master->fileName()).name
                                            : std::string();
        std::shared_ptr<ExportLocation> previewLocation;
        if (_previewFolders.helper && !previewName.empty())
            previewLocation = _previewFolders.helper->location(
                CopyNamed(*preview.master, previewName, nullptr), _previewFolders.root);
        const auto previewFolder =
            previewLocation ? std::dynamic_pointer_cast<AdobeLREntity>(previewLocation->entity) : nullptr;
        if (!previewFolder)
            run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingFileInfo(),
                                image.object);
        std::optional<AdobeLREntity> previewFile;
        if (previewFolder) {
            const std::string previewKey =
                "PreviewFile" + std::to_string(previewFolder->id_local) + previewName;
            previewFile = run.generator.lookupEntity(previewKey);
            if (!previewFile) {
                previewFile = run.generator.createEntity(previewKey);
                if (previewFile)
                    run.file(LRLibraryFileCreationTask(*previewFile, previewName, previewFolder->id_local,
                                                       std::nullopt, lowercasedName(previewName)));
            } else {
                QUOR_CATALOG_LOG(LogLevel::error, kDoExport,
                                 "The preview {} stored in the folder id:{} has already been stored and "
                                 "can't be stored twice.",
                                 previewName, previewFolder->id_local);
            }
        }
        const std::int64_t previewImageId = run.generator.nextId();
        run.coordinator.registerRowId(preview.master->uuid(), previewImageId);
        if (const auto session = preview.master->importSessionUuid())
            run.file(LRImportSessionReferenceTask(run.generator.nextId(), preview.master->uuid(), *session));
        if (_previewFolders.helper && preview.path)
            if (const auto folder = _previewFolders.helper->folderPath(previewLocation)) {
                // A preview whose copy cannot be made goes with its rows: none names a file the run did
                // not make.
                const WrittenPhoto& facts =
                    run.coordinator.written().madeFromPreview(preview.master, preview.path);
                LRPlannedCopy planned;
                planned.fileId = previewFile ? previewFile->id_local : 0;
                planned.previewImage = previewImageId;
                planned.previewVersionUuid = preview.version->uuid();
                run.plannedCopies->insert_or_assign(&facts, std::move(planned));
                fileCopyTask(run, *preview.path, *folder, *preview.master->fileName(), {}, &facts);
            }
        run.file(LRVirtualCopyPreviewCreationTask(previewImageId, preview.master, preview.version,
                                                  version.uuid(), preview.version->uuid(), previewFile));
        run.synthetic.previews->appendVersionUuid(preview.version->uuid());
    }

    // The masters folder's root row, filed when the first file is copied into it: a catalog that only
    // references its masters names no folder it does not use (the folder itself, made at the
    // preparation, goes again at the run's end when it stayed empty).
    RootFolder& masterFolders() {
        if (!_masterFolders)
            _masterFolders = masterRootFolder(_run);
        return *_masterFolders;
    }

    ExportRun& _run;
    std::optional<RootFolder> _masterFolders;
    RootFolder _previewFolders;
    const std::size_t _versionTotal;
    std::size_t _versionsDone = 0;
    const PreviewQuality _previewQuality;
};

// ---------------------------------------------------------------- videos

RootFolder videoRootFolder(ExportRun& run) {
    LightroomCatalogCreator& creator = run.creator;
    const fs::path& videoFolder = *creator.videoFolderURL();
    const bool separate = creator.lightroomOptions().separateImageAndVideoMasterHierarchies;
    RootFolder folders;
    auto [rootEntity, rootIsNew] = creator.getOrCreateRootFolderEntity(
        videoFolder.string(), run.options, true, run.options.copyReferencedMasterFiles);
    const DestinationFolder folder = run.destination->folder(videoFolder);
    run.file(FileKitCreateFolderTask(folder));
    if (rootEntity && rootIsNew)
        run.file(LRDeclareRootFolderTask(rootEntity->id_local, rootEntity->uuid, videoFolder.string(),
                                         onCatalogVolume(run, videoFolder)));
    if (rootEntity) {
        folders.helper.emplace(*rootEntity, folder, creator.entityGenerator(), run.options.folderLayout);
        folders.root = rootLibraryFolder(run, *rootEntity,
                                         separate ? "LibraryFolderForRootVideodFolder"
                                                  : "LibraryFolderForRootMasterFolder");
    }
    return folders;
}

// The videos folder's rows, filed as the masters folder's are: when the first video is copied into it.
class VideoFolders {
public:
    explicit VideoFolders(ExportRun& run) : _run(run) {}
    RootFolder& get() {
        if (!_folders)
            _folders = videoRootFolder(_run);
        return *_folders;
    }
    void fileDeclarations() {
        if (_folders)
            fileFolderDeclarations(_run, *_folders);
    }

private:
    ExportRun& _run;
    std::optional<RootFolder> _folders;
};

void fileVideo(ExportRun& run, VideoFolders& videoFolders, const VideoMasterDefinition& video) {
    const WrittenPhoto& photo = run.coordinator.written().of(video);
    const std::optional<std::string> name = photo.name();
    const std::optional<std::string> path = video.videoPath();
    if (!name || !path) {
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "The video {} could not be located and cannot be copied",
                         video.uuid());
        run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                            written_photos::objectOf(photo));
        return;
    }
    const Proxy videoObject = written_photos::objectOf(photo);
    const bool copied = photo.isCopied();
    const std::string copyName = copied ? run.destination->fileName(photo.copyName()).name : *name;
    RootFolder* folders = copied ? &videoFolders.get() : nullptr;
    const CopyNamed named(video, copyName, &photo.time());
    auto [location, folderEntity] = fileFolder(run, folders, named, path, true);
    if (!folderEntity) {
        run.result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                            Issue::missingDataInDestination(
                                localized("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined",
                                          "Error: the folder of the master is unknown in the catalog")),
                            videoObject);
        return;
    }
    const std::optional<AdobeLREntity> fileEntity = libraryFile(
        run, "Video", *folderEntity, copied ? copyName : referencedName(*path), std::nullopt, name);
    const std::int64_t imageId = run.generator.nextId();
    run.coordinator.registerRowId(video.uuid(), imageId);
    if (const auto session = video.importSessionUuid())
        run.file(LRImportSessionReferenceTask(run.generator.nextId(), video.uuid(), *session));
    if (folders && folders->helper && fileEntity)
        if (const auto folder = folders->helper->folderPath(location))
            filePhotoCopy(run, photo, *folder, fileEntity->id_local, "", {});
    const auto videoVersions = run.coordinator.source().videoVersionsOf(video);
    if (!videoVersions || videoVersions->empty())
        return;
    const std::string ownVersion = masterVersionUuid(*videoVersions);
    for (std::size_t k = 0; k < videoVersions->size(); ++k) {
        const auto& version = (*videoVersions)[k];
        if (!version)
            continue;
        CatalogCreationState state = messageState(run.creator.CONVERTING_VIDEOS_MESSAGE);
        state.mainProgress = sliceProgress(k, videoVersions->size(), DatabaseWriterPhase::videos);
        run.publish(state);
        QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Importing version {} for master {}", version->uuid(),
                         video.uuid());
        run.file(LRVideoVirtualCopyCreationTask(imageId, video.uuid(), version->uuid(),
                                                version->uuid() == ownVersion, fileEntity));
        // Filed after the version's row, whose id the links name.
        if (auto keywords = run.coordinator.source().videoKeywords(*version))
            run.file(LRVirtualCopyKeywordsCreationTask(std::move(*keywords), version->uuid()));
        run.synthetic.videos->appendVersionUuid(version->uuid());
    }
}

} // namespace

void fileMastersAndVersions(ExportRun& run) {
    run.publish(messageState(run.creator.PREPARE_MASTERS_AND_VERSIONS_MESSAGE));
    run.publish(messageState(run.creator.CONVERT_MASTERS_AND_VERSIONS_MESSAGE));
    run.intervals.begin("Processing Masters and Versions");
    if (run.masters)
        MasterWalk(run).walk(*run.masters);
    run.intervals.end("Processing Masters and Versions");
}

void fileStacks(ExportRun& run) {
    run.publish(messageState(run.creator.PROCESSING_STACKS_MESSAGE));
    run.intervals.begin("Processing Stacks");
    if (const auto& stacks = run.coordinator.source().stacks()) {
        for (const auto& stack : *stacks) {
            if (!stack)
                continue;
            if (auto made = run.generator.createEntity("Stack" + stack->uuid()))
                run.file(LRStackCreationTask(std::move(*made), stack, run.synthetic.complexStacks->uuid()));
        }
    }
    run.intervals.end("Processing Stacks");
    run.publish(
        completionState(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));
}

void fileVideos(ExportRun& run) {
    run.intervals.begin("Processing Videos");
    if (!run.options.ignoreVideos && run.creator.videoFolderURL()) {
        VideoFolders folders(run);
        run.publish(messageState(run.creator.PREPARING_VIDEOS_MESSAGE));
        run.publish(messageState(run.creator.CONVERTING_VIDEOS_MESSAGE));
        for (const auto& video : run.videos.value_or(HasVideos::Videos{})) {
            run.run.checkCancelled();
            if (video)
                fileVideo(run, folders, *video);
        }
        folders.fileDeclarations();
    }
    run.intervals.end("Processing Videos");
    run.publish(completionState(CatalogCreationStateCompletion::videos));
    run.publish(completionState(CatalogCreationStateCompletion::faces));
}

void fileFaces(ExportRun& run) {
    run.intervals.begin("Processing Faces");
    const SourceCatalog& source = run.coordinator.source();
    if (const auto& persons = source.faces()) {
        for (const auto& person : *persons) {
            if (!person)
                continue;
            const auto faces = source.readerQueries().detectedFaces(*person);
            if (!faces)
                continue;
            for (const auto& face : *faces) {
                if (face)
                    run.file(LRDetectedFaceCreationTask(face, person));
            }
        }
    }
    run.intervals.end("Processing Faces");
}

} // namespace quor::lightroom_export
