// The Photos export's per-object work: a master and its versions, one version, a video, a preview.
// Nothing here writes: every effect is an identity of the generator, a task for the coordinator or
// the folder helper, a log line or an issue of the result.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFilePair.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFolderHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCopyPreviewTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosInternalResAndBookmarkTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosMasterAndVersionTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosPlistFileTask.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace quor {
namespace {

namespace fs = std::filesystem;
using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;

constexpr std::string_view kProcessMaster = "processMasterAndVersion(master:withCoordinator:creatorResult:)";
constexpr std::string_view kProcessVersion = "processVersion(_:forMaster:withCoordinator:creatorResult:)";
constexpr std::string_view kCreatePreview =
    "createPreview(destPreviewPath:version:coordinator:creatorResult:)";

std::string lastComponent(const std::optional<std::string>& path) {
    return path ? fs::path(*path).filename().string() : std::string();
}

// The extension of a file copied into the library: the master's, lower case, "jpg" written "jpeg".
std::string libraryExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "jpg")
        extension = "jpeg";
    return safeComponent(extension, "jpeg");
}

// The file name a copy beside the library takes: the name itself, or "<stem>-<n><ext>" when an
// earlier copy of this export already took it.
std::string freePath(const fs::path& folder, const std::string& name, std::set<std::string>& taken) {
    fs::path candidate = folder / name;
    const fs::path stem = fs::path(name).stem();
    const fs::path extension = fs::path(name).extension();
    for (int n = 2; taken.count(candidate.string()); ++n)
        candidate = folder / (stem.string() + "-" + std::to_string(n) + extension.string());
    taken.insert(candidate.string());
    return candidate.string();
}

} // namespace

// MARK: Masters

void NewApplePhotosCatalogCreator::processMasterAndVersion(const std::shared_ptr<MasterDefinition>& master,
                                                           ConversionCoordinator& coordinator,
                                                           CatalogCreatorResult& creatorResult,
                                                           NewApplePhotosFolderHelper* masterFolderHelper) {
    const Proxy masterObject = Proxy::named(Proxy::Kind::master, master->defaultDescription());
    const auto path = master->masterPath();
    if (!path) {
        creatorResult.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                               masterObject);
        return;
    }
    // A RAW+JPEG pair is the asset of its JPEG: the asset's file, whose fate and kind are the photo's.
    // A pair whose second file is not there is its first file alone.
    const auto pair = NewApplePhotosFilePair::of(*master, coordinator.source().pairedFilePath(*master));
    const std::string& file = pair ? pair->jpegPath : *path;
    // A file that cannot be read here (its disk not connected, the file moved) is not copied,
    // whatever the mode: the photo keeps its place as a reference to the path the source records,
    // missing until the file is back, and the report says so once.
    const MasterFileFate fate = master_file_fate::of(
        _options, master->fileIsReference(), master_file_fate::readableFile(file, volumes()).has_value());
    const bool offline = fate == MasterFileFate::keptAsOfflineReference;
    const bool copied = fate == MasterFileFate::copied;
    if (offline) {
        QUOR_CATALOG_LOG(LogLevel::warning, kProcessMaster,
                         "The master at path {} is offline: it is referenced where the source records it",
                         file);
        master_file_fate::noteKeptAsOfflineReference(creatorResult, masterObject, file);
    }
    const SourceCatalog& source = coordinator.source();
    const auto masterVersion = source.masterVersion(*master);
    std::string extension = fs::path(file).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    const ImageType imageType = image_type::fromFileExtension(extension);
    if (EXCLUDED_IMAGE_TYPES.count(imageType)) {
        creatorResult.addIssue(CatalogCreatorIssueCategory::catalogContent,
                               Issue::unsupportedMasterFormat(std::string(image_type::rawValue(imageType))),
                               masterObject);
        return;
    }
    if (!masterVersion) {
        QUOR_CATALOG_LOG(LogLevel::warning, kProcessMaster,
                         "Skip master at path {} because we could not find a master version", *path);
        // A photo that is not written is a loss the report names.
        creatorResult.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                               masterObject);
        return;
    }
    if (pair) {
        // The pair's second file is in the library with the photo; the report names it once.
        paired_files::notePairKeptTogether(creatorResult, *master);
        if (!master_file_fate::readableFile(pair->rawPath, volumes())) {
            QUOR_CATALOG_LOG(
                LogLevel::warning, kProcessMaster,
                "The raw file at path {} is offline: it is referenced where the source records it",
                pair->rawPath);
            master_file_fate::noteKeptAsOfflineReference(
                creatorResult, Proxy::named(Proxy::Kind::master, pair->rawName), pair->rawPath);
        }
    }
    processVersion(masterVersion, *master, coordinator, creatorResult, copied, masterFolderHelper, offline);
    if (const auto versions = source.versionsOf(*master)) {
        for (const auto& version : *versions) {
            if (version && version->uuid() != masterVersion->uuid())
                processVersion(version, *master, coordinator, creatorResult, copied, masterFolderHelper,
                               offline);
        }
    }
}

// MARK: Versions

void NewApplePhotosCatalogCreator::processVersion(
    const std::shared_ptr<VersionDefinition>& version, const MasterDefinition& master,
    ConversionCoordinator& coordinator, CatalogCreatorResult& creatorResult, bool masterNeedsToBeCopied,
    NewApplePhotosFolderHelper* masterFolderHelper, bool masterIsOffline) {
    QUOR_CATALOG_LOG(LogLevel::debug, kProcessVersion, "Processing version '{}' - {} with preview '{}'",
                     version->uuid(), version->versionName().value_or(""),
                     lastComponent(version->fullSizePreviewPath()));
    if (!_entityGenerator)
        return;
    const auto asset = _entityGenerator->createEntity(version->uuid(), "ZASSET");
    if (!asset)
        return;
    const std::string& U = asset->uuid;
    const auto sourcePath = master.masterPath();
    if (!sourcePath) {
        QUOR_CATALOG_LOG(LogLevel::error, kProcessVersion, "Master without Path");
        creatorResult.addIssue(
            CatalogCreatorIssueCategory::catalogContent, Issue::missingFile(),
            Proxy::fileOnDisk(Proxy::named(Proxy::Kind::master, master.defaultDescription()), "undefined"));
        return;
    }
    // The asset's file: a RAW+JPEG pair's JPEG, its raw file placed beside it below.
    const auto pair = NewApplePhotosFilePair::of(master, coordinator.source().pairedFilePath(master));
    const auto masterPath = pair ? std::optional(pair->jpegPath) : sourcePath;

    // The file the asset points to. A master whose file cannot be read stays outside the library,
    // even one that holds its media.
    const bool embed = _photos->embedMediaInLibrary && !masterIsOffline;
    if (masterIsOffline || (!embed && !masterNeedsToBeCopied)) {
        _entityGenerator->createEntity(version->uuid(), "destinations", *masterPath);
    } else {
        // Names from the source are one path component, so that no copy lands outside its folder.
        const std::string name = safeComponent(
            pair ? pair->jpegName
                 : master.preferredFileName().value_or(fs::path(*masterPath).filename().string()));
        std::optional<std::string> destination;
        if (embed) {
            if (masterFolderHelper)
                masterFolderHelper->masterLocation(master, true);
            if (_bundleURL) {
                const fs::path base = *_bundleURL / "originals";
                if (!masterFolderHelper) {
                    destination = freePath(base, name, _plannedCopies);
                } else if (const auto prefix = masterFolderHelper->subfolder(U, base)) {
                    destination = (base / *prefix / (U + "." + libraryExtension(*masterPath))).string();
                }
            }
        } else if (const auto copied = _copiedMasters.find(master.uuid()); copied != _copiedMasters.end()) {
            // One copy per master: its other versions point to the same file.
            _entityGenerator->createEntity(version->uuid(), "destinations", copied->second);
        } else if (masterFolderHelper) {
            if (const auto location = masterFolderHelper->masterLocation(master, false)) {
                const fs::path base = masterFolderHelper->rootURL() / location->relativePath;
                destination = freePath(base, name, _plannedCopies);
            }
        }
        if (destination) {
            QUOR_CATALOG_LOG(LogLevel::debug, kProcessVersion, "RegisterCopy '{}' to  '{}'",
                             lastComponent(masterPath), lastComponent(destination));
            _entityGenerator->createEntity(version->uuid(), "destinations", *destination);
            if (!embed)
                _copiedMasters.emplace(master.uuid(), *destination);
            // A Mac volume's path is copied from where that volume is mounted here.
            FileManagerCopyItemTask copy(
                master_file_fate::readableFile(*masterPath, volumes()).value_or(*masterPath), *destination);
            copy.knownAs = name;
            coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
        }
    }
    if (pair)
        placePairedRawFile(*pair, *version, master, U, embed, coordinator, masterFolderHelper);

    // The derivative, and for an edited version its plist, render and quality album.
    if (masterFolderHelper) {
        std::optional<fs::path> derivatives;
        if (_renderFolderUrl)
            derivatives = _renderFolderUrl->parent_path() / "derivatives";
        const auto prefix = masterFolderHelper->subfolder(U, derivatives);
        if (derivatives && prefix)
            createPreview((*derivatives / *prefix / (U + "_1_105_c.jpeg")).string(), version, coordinator,
                          creatorResult);
        const auto stack = version->adjustments();
        if (stack && stack->hasAnyAdjustment()) {
            const auto renders = masterFolderHelper->subfolder(U, _renderFolderUrl);
            if (_renderFolderUrl && renders) {
                const fs::path folder = *_renderFolderUrl / *renders;
                coordinator.add(NewApplePhotosPlistFileTask(version, (folder / (U + ".plist")).string(),
                                                            master.exifOrientation()),
                                CoordinatorTaskType::coreTask);
                // The derivative's task reports a placeholder; the render gets the same picture.
                createPreview((folder / (U + "_1_201_a.jpeg")).string(), version, coordinator, creatorResult,
                              !derivatives || !prefix);
            }
            const auto quality = conversionQuality(coordinator.source().type(), *stack);
            if (const auto album = brontavelInternalAlbums.find(quality);
                album != brontavelInternalAlbums.end())
                album->second->_versionsUuids.push_back(version->uuid());
        }
    }

    coordinator.add(NewApplePhotosMasterAndVersionTask(version, embed), CoordinatorTaskType::coreTask);
    coordinator.add(NewApplePhotosInternalResAndBookmarkTask(version, !embed, volumes()),
                    CoordinatorTaskType::postFileTask);
}

void NewApplePhotosCatalogCreator::placePairedRawFile(const NewApplePhotosFilePair& pair,
                                                      const VersionDefinition& version,
                                                      const MasterDefinition& master,
                                                      const std::string& assetUuid, bool embed,
                                                      ConversionCoordinator& coordinator,
                                                      NewApplePhotosFolderHelper* masterFolderHelper) {
    const auto readable = master_file_fate::readableFile(pair.rawPath, volumes());
    const MasterFileFate fate =
        master_file_fate::of(_options, master.fileIsReference(), readable.has_value());
    // Copied as the JPEG is, beside it; kept where it lies when it cannot be read, when the media are
    // kept where they are, or when the asset's JPEG stays outside a library that holds its media: a
    // raw file in the library is found beside the asset's own file.
    const bool copies = fate == MasterFileFate::copied && (embed || !_photos->embedMediaInLibrary);
    std::optional<std::string> destination;
    if (!copies) {
        destination = pair.rawPath;
    } else if (embed) {
        if (_bundleURL) {
            const fs::path base = *_bundleURL / "originals";
            if (!masterFolderHelper)
                destination = freePath(base, safeComponent(pair.rawName), _plannedCopies);
            else if (const auto prefix = masterFolderHelper->subfolder(assetUuid, base))
                destination = (base / *prefix / (assetUuid + "." + libraryExtension(pair.rawPath))).string();
        }
    } else if (const auto copied = _copiedPairedFiles.find(master.uuid());
               copied != _copiedPairedFiles.end()) {
        // One copy per master, as its JPEG's.
        _entityGenerator->createEntity(version.uuid(), NewApplePhotosFilePair::destinationCategory,
                                       copied->second);
        return;
    } else if (masterFolderHelper) {
        if (const auto location = masterFolderHelper->masterLocation(master, false)) {
            // Beside its JPEG under the JPEG's own stem, numbered as it may be, so that the two files
            // still tell they are one photo.
            std::string name = safeComponent(pair.rawName);
            if (const auto jpeg = _copiedMasters.find(master.uuid()); jpeg != _copiedMasters.end()) {
                const std::string extension = fs::path(name).extension().string();
                name = safeComponent(fs::path(jpeg->second).stem().string() + extension);
            }
            destination =
                freePath(masterFolderHelper->rootURL() / location->relativePath, name, _plannedCopies);
        }
    }
    if (!destination)
        return;
    _entityGenerator->createEntity(version.uuid(), NewApplePhotosFilePair::destinationCategory, *destination);
    if (*destination == pair.rawPath)
        return;
    if (!embed)
        _copiedPairedFiles.emplace(master.uuid(), *destination);
    FileManagerCopyItemTask copy(readable.value_or(pair.rawPath), *destination);
    copy.knownAs = pair.rawName;
    coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
}

// MARK: Videos

void NewApplePhotosCatalogCreator::processVideo(const std::shared_ptr<VideoMasterDefinition>& video,
                                                ConversionCoordinator& coordinator,
                                                CatalogCreatorResult& creatorResult,
                                                NewApplePhotosFolderHelper* folderHelper) {
    const auto path = video->videoPath();
    if (!path)
        return;
    const auto readable = master_file_fate::readableFile(*path, volumes());
    if (master_file_fate::of(_options, video->fileIsReference(), readable.has_value()) ==
        MasterFileFate::keptAsOfflineReference) {
        // As a master whose file cannot be read: a reference to the path the source records,
        // outside the library whatever the mode.
        QUOR_CATALOG_LOG(LogLevel::warning, kProcessMaster,
                         "The video at path {} is offline: it is referenced where the source records it",
                         *path);
        master_file_fate::noteKeptAsOfflineReference(
            creatorResult, Proxy::named(Proxy::Kind::videoMaster, video->defaultDescription()), *path);
        if (_entityGenerator)
            _entityGenerator->createEntity(video->uuid(), "destinations", *path);
        coordinator.add(NewApplePhotosMasterAndVersionTask(video, false), CoordinatorTaskType::coreTask);
        coordinator.add(NewApplePhotosInternalResAndBookmarkTask(video, true, volumes()),
                        CoordinatorTaskType::postFileTask);
        return;
    }
    const bool embed = _photos->embedMediaInLibrary;
    std::string fileName =
        safeComponent(video->originalFileName().value_or(fs::path(*path).filename().string()));
    const std::string knownAs = fileName;
    std::shared_ptr<ExportLocation> location;
    if (folderHelper)
        location = folderHelper->masterLocation(*video, false);
    std::optional<std::string> prefix;
    if (embed && _entityGenerator) {
        if (const auto asset = _entityGenerator->createEntity(video->uuid(), "ZASSET");
            asset && folderHelper) {
            prefix = folderHelper->subfolder(asset->uuid);
            fileName = asset->uuid;
            std::string extension = fs::path(*path).extension().string();
            if (!extension.empty())
                fileName += "." + safeComponent(extension.substr(1));
        }
    }
    if (folderHelper && location) {
        const fs::path folder = folderHelper->rootURL() / location->relativePath / prefix.value_or("");
        const std::string destination =
            prefix ? (folder / fileName).string() : freePath(folder, fileName, _plannedCopies);
        if (_entityGenerator)
            _entityGenerator->createEntity(video->uuid(), "destinations", destination);
        FileManagerCopyItemTask copy(*readable, destination);
        copy.knownAs = knownAs;
        coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
    }
    coordinator.add(NewApplePhotosMasterAndVersionTask(video, embed), CoordinatorTaskType::coreTask);
    coordinator.add(NewApplePhotosInternalResAndBookmarkTask(video, !embed, volumes()),
                    CoordinatorTaskType::postFileTask);
}

// MARK: Previews

void NewApplePhotosCatalogCreator::createPreview(const std::string& destPreviewPath,
                                                 const std::shared_ptr<VersionDefinition>& version,
                                                 ConversionCoordinator& coordinator, CatalogCreatorResult&,
                                                 bool reportsPlaceholder) {
    coordinator.add(NewApplePhotosCopyPreviewTask(version, destPreviewPath, reportsPlaceholder),
                    CoordinatorTaskType::coreTask);
    QUOR_CATALOG_LOG(LogLevel::debug, kCreatePreview, "RegisterPreview  '{}'",
                     fs::path(destPreviewPath).filename().string());
}

} // namespace quor
