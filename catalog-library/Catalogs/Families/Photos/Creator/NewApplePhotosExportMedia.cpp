// The Photos export's per-object work: a master and its versions, one version, a video, a preview.
// Nothing here writes: every effect is an identity of the generator, a task for the coordinator or
// the folder helper, a log line or an issue of the result. What becomes of each photo's file, its
// names, its date and its part in a pair were decided before the passes (coordinator.written()): the
// export reads them.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFilePair.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFolderHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCopyPreviewTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosInternalResAndBookmarkTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosMasterAndVersionTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosOriginalCopyTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosPlistFileTask.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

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

// The extension of a name, without its dot ("" for none).
std::string extensionOf(const std::string& name) {
    const std::string extension = fs::path(name).extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

// The name a copy beside the library is written under: `planned`, as the destination's disk takes it.
std::string diskName(const ExportFolders& folders, const std::string& planned) {
    return folders.destination().fileName(planned).name;
}

// The raw file of a kept pair goes with its JPEG's copy, under the stem the copy takes, when both are
// copied; the copy then reserves both names at once.
bool rawGoesWithTheCopy(const std::optional<NewApplePhotosFilePair>& pair) {
    return pair && pair->jpeg.isCopied() && pair->raw.isCopied();
}

} // namespace

// MARK: Masters

void NewApplePhotosCatalogCreator::processMasterAndVersion(const std::shared_ptr<MasterDefinition>& master,
                                                           ConversionCoordinator& coordinator,
                                                           CatalogCreatorResult& creatorResult,
                                                           NewApplePhotosFolderHelper* masterFolderHelper) {
    const Proxy masterObject = Proxy::of(*master);
    const WrittenPhoto& photo = coordinator.written().of(*master);
    // A RAW+JPEG pair is the asset of its JPEG: the asset's file, whose fate and kind are the photo's.
    const auto pair = NewApplePhotosFilePair::of(photo);
    const auto file = newApplePhotosAssetFile(photo, pair);
    if (!file) {
        creatorResult.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                               masterObject);
        return;
    }
    if (file->fate == MasterFileFate::keptAsOfflineReference)
        QUOR_CATALOG_LOG(LogLevel::warning, kProcessMaster,
                         "The master at path {} is offline: it is referenced where the source records it",
                         file->path);
    const SourceCatalog& source = coordinator.source();
    const auto masterVersion = source.masterVersion(*master);
    const ImageType imageType = image_type::fromFileExtension(extensionOf(file->path));
    if (EXCLUDED_IMAGE_TYPES.count(imageType)) {
        creatorResult.addIssue(CatalogCreatorIssueCategory::catalogContent,
                               Issue::unsupportedMasterFormat(std::string(image_type::rawValue(imageType))),
                               masterObject);
        return;
    }
    if (!masterVersion) {
        QUOR_CATALOG_LOG(LogLevel::warning, kProcessMaster,
                         "Skip master at path {} because we could not find a master version", file->path);
        // A photo that is not written is a loss the report names.
        creatorResult.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                               masterObject);
        return;
    }

    // Beside the library a master is copied once, for all its versions: it goes where the layout puts
    // it under the name the photographer knows it by (the second file of a pair written as two
    // photos beside its first), and takes another free name there if that one is taken when the copy
    // is made (the resource tasks then point at what the copy made).
    std::optional<std::string> besideLibrary;
    if (file->isCopied() && !_photos->embedMediaInLibrary && masterFolderHelper) {
        const std::string own = pair ? safeComponent(pair->jpeg.name, "file") : photo.copyName();
        const std::string name = diskName(*masterFolderHelper, own);
        if (const auto location = masterFolderHelper->location(photo, name)) {
            if (const auto folder = masterFolderHelper->folderOf(*location)) {
                besideLibrary = (folder->folder.path() / name).string();
                FileKitCopyItemTask copy(*file->copySource, folder->folder, false, std::nullopt, own);
                copy.knownAs = file->name;
                copy.photo = &photo;
                if (rawGoesWithTheCopy(pair))
                    copy.setCompanions({{extensionOf(safeComponent(pair->raw.name, "file")),
                                         fs::path(*pair->raw.copySource)}});
                QUOR_CATALOG_LOG(LogLevel::debug, kProcessMaster, "RegisterCopy '{}' to  '{}'",
                                 lastComponent(file->path), lastComponent(besideLibrary));
                coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
            }
        }
    }

    processVersion(masterVersion, photo, coordinator, creatorResult, masterFolderHelper, besideLibrary);
    if (const auto versions = source.versionsOf(*master)) {
        for (const auto& version : *versions) {
            if (version && version->uuid() != masterVersion->uuid())
                processVersion(version, photo, coordinator, creatorResult, masterFolderHelper, besideLibrary);
        }
    }
}

// MARK: Versions

void NewApplePhotosCatalogCreator::processVersion(const std::shared_ptr<VersionDefinition>& version,
                                                  const WrittenPhoto& photo,
                                                  ConversionCoordinator& coordinator,
                                                  CatalogCreatorResult& creatorResult,
                                                  NewApplePhotosFolderHelper* masterFolderHelper,
                                                  const std::optional<std::string>& besideLibrary) {
    QUOR_CATALOG_LOG(LogLevel::debug, kProcessVersion, "Processing version '{}' - {} with preview '{}'",
                     version->uuid(), version->versionName().value_or(""),
                     lastComponent(version->fullSizePreviewPath()));
    if (!_entityGenerator)
        return;
    const auto asset = _entityGenerator->createEntity(version->uuid(), "ZASSET");
    if (!asset)
        return;
    const std::string& U = asset->uuid;
    const auto pair = NewApplePhotosFilePair::of(photo);
    const auto file = newApplePhotosAssetFile(photo, pair);
    if (!file) {
        QUOR_CATALOG_LOG(LogLevel::error, kProcessVersion, "Master without Path");
        creatorResult.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingFile(),
                               Proxy::fileOnDisk(written_photos::objectOf(photo), "undefined"));
        return;
    }

    // The file the asset points to. A file that is not copied (referenced where it lies, or not
    // readable here) stays where the source records it, outside the library even when the library
    // holds its media. Media embedded: each asset has its own original, under its UUID.
    const bool embed = _photos->embedMediaInLibrary && file->isCopied();
    // Which of the photo's copies the asset's file is (WrittenPhoto::copy()): the asset's own copy in
    // the library (its version's, the photo's own for its master's version), the master's one copy
    // beside it.
    std::optional<const VersionDefinition*> copyOf;
    if (!file->isCopied()) {
        _entityGenerator->createEntity(version->uuid(), "destinations", file->path);
    } else if (embed) {
        const auto prefix =
            _bundleURL && masterFolderHelper
                ? masterFolderHelper->subfolder(U, destination()->folder(*_bundleURL / "originals"))
                : std::nullopt;
        if (prefix) {
            const std::string name = U + "." + libraryExtension(file->path);
            const std::string destination = (prefix->path() / name).string();
            _entityGenerator->createEntity(version->uuid(), "destinations", destination);
            const VersionDefinition* ofVersion = version->isMasterVersion() ? nullptr : version.get();
            NewApplePhotosOriginalCopyTask copy(*file->copySource, *prefix, name, photo, ofVersion);
            copy.copy.knownAs = file->name;
            // The raw file of a kept pair beside the JPEG under the asset's UUID, in lower case.
            if (rawGoesWithTheCopy(pair))
                copy.copy.setCompanions(
                    {{libraryExtension(pair->raw.path), fs::path(*pair->raw.copySource)}});
            QUOR_CATALOG_LOG(LogLevel::debug, kProcessVersion, "RegisterCopy '{}' to  '{}'",
                             lastComponent(file->path), lastComponent(destination));
            coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
            copyOf = ofVersion;
        }
    } else if (besideLibrary) {
        // One copy per master: its other versions point to the same file.
        _entityGenerator->createEntity(version->uuid(), "destinations", *besideLibrary);
        copyOf.emplace(nullptr);
    }

    // The derivative, and for an edited version its plist, render and quality album.
    if (masterFolderHelper) {
        std::optional<DestinationFolder> derivatives;
        std::optional<DestinationFolder> renderFolder;
        if (_renderFolderUrl) {
            derivatives = destination()->folder(_renderFolderUrl->parent_path() / "derivatives");
            renderFolder = destination()->folder(*_renderFolderUrl);
        }
        const auto prefix = derivatives ? masterFolderHelper->subfolder(U, derivatives) : std::nullopt;
        if (prefix)
            createPreview({*prefix, U + "_1_105_c.jpeg"}, version, coordinator, creatorResult);
        const auto stack = version->adjustments();
        if (stack && stack->hasAnyAdjustment()) {
            const auto renders = renderFolder ? masterFolderHelper->subfolder(U, renderFolder) : std::nullopt;
            if (renders) {
                coordinator.add(NewApplePhotosPlistFileTask(version, {*renders, U + ".plist"},
                                                            photo.master()->exifOrientation()),
                                CoordinatorTaskType::coreTask);
                // The derivative's task reports a placeholder; the render gets the same picture.
                createPreview({*renders, U + "_1_201_a.jpeg"}, version, coordinator, creatorResult, !prefix);
            }
            const auto quality = conversionQuality(coordinator.source().type(), *stack);
            if (const auto album = brontavelInternalAlbums.find(quality);
                album != brontavelInternalAlbums.end())
                album->second->_versionsUuids.push_back(version->uuid());
        }
    }

    NewApplePhotosMasterAndVersionTask assetTask(version, embed);
    assetTask.photo = &photo;
    coordinator.add(std::move(assetTask), CoordinatorTaskType::coreTask);
    NewApplePhotosInternalResAndBookmarkTask resources(version, !embed, volumes());
    resources.photo = &photo;
    resources.copyOf = copyOf;
    coordinator.add(std::move(resources), CoordinatorTaskType::postFileTask);
}

// MARK: Videos

void NewApplePhotosCatalogCreator::processVideo(const std::shared_ptr<VideoMasterDefinition>& video,
                                                ConversionCoordinator& coordinator, CatalogCreatorResult&,
                                                NewApplePhotosFolderHelper* folderHelper) {
    const auto path = video->videoPath();
    if (!path)
        return;
    const WrittenPhoto& photo = coordinator.written().of(*video);
    const bool copied = photo.isCopied() && photo.copySource();
    const bool embed = _photos->embedMediaInLibrary && copied;
    std::optional<std::string> destination;
    bool copiedHere = false;
    if (!copied) {
        // Referenced where it lies, or not readable here (as a master whose file cannot be read: a
        // reference to the path the source records, outside the library whatever the mode).
        if (photo.fate() == MasterFileFate::keptAsOfflineReference)
            QUOR_CATALOG_LOG(LogLevel::warning, kProcessMaster,
                             "The video at path {} is offline: it is referenced where the source records it",
                             *path);
        destination = *path;
    } else if (embed) {
        // Into the library's originals under its asset's UUID, as a master's.
        if (const auto asset =
                _entityGenerator ? _entityGenerator->createEntity(video->uuid(), "ZASSET") : std::nullopt;
            asset && folderHelper) {
            if (const auto prefix = folderHelper->subfolder(asset->uuid)) {
                // The originals of a library are found by their asset's UUID in its one-character
                // folder, whatever the layout of copies beside the library would give.
                std::string name = asset->uuid;
                if (const auto extension = extensionOf(*path); !extension.empty())
                    name += "." + safeComponent(extension);
                destination = (prefix->path() / name).string();
                NewApplePhotosOriginalCopyTask copy(*photo.copySource(), *prefix, name, photo);
                copy.copy.knownAs = photo.copyName();
                coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
                copiedHere = true;
            }
        }
    } else if (folderHelper) {
        const std::string name = diskName(*folderHelper, photo.copyName());
        if (const auto location = folderHelper->location(photo, name))
            if (const auto folder = folderHelper->folderOf(*location)) {
                destination = (folder->folder.path() / name).string();
                FileKitCopyItemTask copy(*photo.copySource(), folder->folder, false, std::nullopt,
                                         photo.copyName());
                copy.knownAs = name;
                copy.photo = &photo;
                coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
                copiedHere = true;
            }
    }
    if (destination && _entityGenerator)
        _entityGenerator->createEntity(video->uuid(), "destinations", *destination);
    NewApplePhotosMasterAndVersionTask assetTask(video, embed);
    assetTask.photo = &photo;
    coordinator.add(std::move(assetTask), CoordinatorTaskType::coreTask);
    NewApplePhotosInternalResAndBookmarkTask resources(video, !embed, volumes());
    resources.photo = &photo;
    if (copiedHere)
        resources.copyOf.emplace(nullptr);
    coordinator.add(std::move(resources), CoordinatorTaskType::postFileTask);
}

// MARK: Previews

void NewApplePhotosCatalogCreator::createPreview(DestinationPlace place,
                                                 const std::shared_ptr<VersionDefinition>& version,
                                                 ConversionCoordinator& coordinator, CatalogCreatorResult&,
                                                 bool reportsPlaceholder) {
    QUOR_CATALOG_LOG(LogLevel::debug, kCreatePreview, "RegisterPreview  '{}'", place.name);
    coordinator.add(NewApplePhotosCopyPreviewTask(version, std::move(place), reportsPlaceholder),
                    CoordinatorTaskType::coreTask);
}

} // namespace quor
