// The rows of the family registry (CatalogFamily.h), one per catalog kind in declaration order. A
// family joins here: its reader maker, its writer maker, its descriptor and its recognition go in
// its row, and nowhere else (docs/adding-a-family.md).

#include "catalog-library/Catalogs/CatalogFamily.h"

#include "catalog-library/Catalogs/AdobeLightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/CatalogApp.h"
#include "catalog-library/Catalogs/CatalogError.h"
#include "catalog-library/Catalogs/CatalogHelper.h"
#include "catalog-library/Catalogs/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/FileSystem/FSCatalogHelperDetector.h"
#include "catalog-library/Catalogs/FileSystem/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/FileSystem/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Folders/FoldersCatalogCreator.h"

#include <algorithm>
#include <atomic>

namespace quor::catalog_families {
namespace {

namespace fs = std::filesystem;
using T = CatalogType;
using C = CatalogCreatorConstraints;

// A folder holding "<its own name>.cosessiondb".
std::optional<fs::path> captureOneSessionProbe(const fs::path& folder) {
    if (catalog_type::isCaptureOneSession(folder, true))
        return folder;
    return std::nullopt;
}

// A Google Photos takeout; its reader is made at the takeout's root.
std::optional<fs::path> takeoutProbe(const fs::path& folder) {
    auto detection = FSCatalogHelperDetector::detect(folder.string());
    if (!detection.isTakeout)
        return std::nullopt;
    return fs::path(detection.root.value_or(folder.string()));
}

// A plain folder read as a catalog; no reader makes the factory answer the row's reader error.
CatalogReaderMakerResult makeFolderReader(const fs::path& location,
                                          const CatalogHelperConfiguration& configuration) {
    return std::shared_ptr<CatalogHelper>(FinderCatalogHelper::make(location.string(), configuration));
}

// A Google Photos takeout read as a catalog, from the root the probe named.
CatalogReaderMakerResult makeTakeoutReader(const fs::path& location,
                                           const CatalogHelperConfiguration& configuration) {
    return std::shared_ptr<CatalogHelper>(GooglePhotoCatalogHelper::make(location.string(), configuration));
}

CatalogCreatorMakerResult makeFoldersCreator(const CatalogCreatorOptions& options) {
    if (auto creator = FoldersCatalogCreator::make(options))
        return std::shared_ptr<CatalogCreator>(std::move(creator));
    return Unexpected(CatalogCreatorError::invalidParameter("The options are not those of a folder export."));
}

const std::vector<T> kFromApertureAndMediaPro{T::LuminarAI, T::FileSystem, T::CaptureOne,
                                              T::Luminar4,  T::Lightroom,  T::NewApplePhotos};
const std::vector<T> kFromPhotos{T::LuminarAI, T::FileSystem, T::CaptureOne, T::Luminar4, T::Lightroom};
const std::vector<T> kFromCaptureOne{T::LuminarAI, T::FileSystem, T::Luminar4, T::Lightroom,
                                     T::NewApplePhotos};
const std::vector<T> kFromLuminar{T::LuminarAI, T::FileSystem, T::CaptureOne, T::Lightroom,
                                  T::NewApplePhotos};
constexpr std::uint16_t kLuminarOrCaptureOneConstraints =
    C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced | C::requiresCloudAssetsDecision;
constexpr std::uint16_t kMediaProConstraints =
    C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced;

std::vector<CatalogFamily> makeRows() {
    std::vector<CatalogFamily> rows;
    rows.push_back({
        .type = T::Unknown,
        .description = "Unknown.Catalog",
        .descriptionKey = "CatalogType.Unknown",
        .shortName = "???",
    });
    rows.push_back({
        .type = T::Aperture,
        .description = "Apple Aperture",
        .shortName = "Aperture",
        .fileExtension = "aplibrary",
        .applicationName = "Aperture",
        .appName = "AppleAperture",
        .uniformTypeIdentifier = "com.apple.aperture.library",
        .searchTypeKey = "SearchType.Apple.Aperture",
        .iconName = "ApertureCatalog",
        .smallIconName = "ApertureCatalogSmall",
        .monochromeIconName = "Aperture-BW",
        .shortCode = "aa",
        .hasProjects = true,
        // A migrated library is still an Aperture library, read by the same reader.
        .extensions = {"aplibrary", "migratedaplibrary"},
        .form = CatalogForm::package,
        .factoryExtensions = {"aplibrary", "migratedaplibrary"},
        .kindExtensionsInAnyForm = {"aplibrary", "migratedaplibrary"},
        .readerError = CatalogText{"CatalogHelperFactory.ApertureError",
                                   "Unable to create the Aperture helper because of an error."},
        .destinations = kFromApertureAndMediaPro,
    });
    rows.push_back({
        .type = T::Lightroom,
        .description = "Lightroom",
        .shortName = "LR",
        .fileExtension = "lrcat",
        .applicationName = "Adobe Lightroom Classic",
        .appName = "Lightroom",
        .uniformTypeIdentifier = "dyn.ah62d4rv4ge8026xdqf4a",
        .searchTypeKey = "SearchType.Adobe.Lightroom",
        .iconName = "LRCatalog",
        .smallIconName = "LRCatalog",
        .monochromeIconName = "LrC-BW",
        .shortCode = "lr",
        .extensions = {"lrcat"},
        .form = CatalogForm::file,
        .factoryExtensions = {"lrcat"},
        .readerError = CatalogText{"CatalogHelperFactory.LightroomError",
                                   "Unable to create the Lightroom helper because of an error."},
        .reader = LightroomCatalogHelper::maker(),
        .creator = LightroomCatalogCreator::make,
        .destinations =
            std::vector<T>{T::LuminarAI, T::FileSystem, T::CaptureOne, T::Luminar4, T::NewApplePhotos},
        .constraints = C::requiresCloudAssetsDecision,
    });
    rows.push_back({
        .type = T::ApplePhotos,
        .description = "Apple Photos(legacy)",
        .shortName = "Photos (legacy)",
        .fileExtension = "migratedphotolibrary",
        .applicationName = "Apple Photos (v4)",
        .appName = "ApplePhotos",
        .uniformTypeIdentifier = "com.apple.photos.legacylibrary",
        .searchTypeKey = "SearchType.Apple.Photos.Legacy",
        .searchTypeDefault = "SearchType.Apple.Photos",
        .iconName = "LegacyPhotosCatalog",
        .smallIconName = "LegacyPhotosCatalog",
        .monochromeIconName = "LegacyApplePhotos-BW",
        .shortCode = "ap",
        .extensions = {"migratedphotoslibrary"},
        // A package, but the factory reaches this layout only through a "photoslibrary" package's
        // version (the NewApplePhotos row).
        .form = CatalogForm::package,
        .destinations = kFromPhotos,
    });
    rows.push_back({
        .type = T::NewApplePhotos,
        .description = "Apple Photos",
        .shortName = "Photos",
        .fileExtension = "photoslibrary",
        .applicationName = "Apple Photos",
        .appName = "NewApplePhotos",
        .uniformTypeIdentifier = "com.apple.photos.library",
        .searchTypeKey = "SearchType.Apple.Photos",
        .iconName = "ApplePhotosCatalog",
        .smallIconName = "ApplePhotosCatalogSmall",
        .monochromeIconName = "ApplePhotos-BW",
        .shortCode = "a5",
        .extensions = {"photoslibrary"},
        .form = CatalogForm::package,
        .factoryExtensions = {"photoslibrary"},
        .makeReaderAt = CatalogHelperFactory::makePhotosLibraryReader,
        .kindAt = CatalogHelperFactory::photosLibraryType,
        .destinations = kFromPhotos,
    });
    rows.push_back(
        {.type = T::DXO, .description = "DXO", .shortName = "DXO", .shortCode = "dx", .hasProjects = true});
    rows.push_back({.type = T::ACDSee, .description = "ACDSee", .shortName = "ACDSee"});
    rows.push_back({
        .type = T::Luminar2018,
        .description = "Luminar2018",
        .shortName = "Luminar2018",
        .uniformTypeIdentifier = "Luminar Library",
        .searchTypeKey = "SearchType.Zividi.Luminar",
        .shortCode = "l1",
        .constraints = kLuminarOrCaptureOneConstraints,
    });
    rows.push_back({
        .type = T::CaptureOne,
        .description = "CaptureOne",
        .shortName = "C1",
        .fileExtension = "cocatalog",
        .applicationName = "Capture One",
        .applicationNameFromDescriptor = true,
        .appName = "Capture One",
        .uniformTypeIdentifier = "com.phaseone.captureone.catalog",
        .searchTypeKey = "SearchType.PhaseOne.CaptureOne",
        .iconName = "C1Catalog",
        .smallIconName = "C1Catalog",
        .monochromeIconName = "C1App-BW",
        .shortCode = "co",
        .extensions = {"cocatalog"},
        .form = CatalogForm::package,
        .factoryExtensions = {"cocatalog"},
        .kindExtensionsInAnyForm = {"cocatalog"},
        .readerError = CatalogText{"CatalogHelperFactory.CaptureOneError",
                                   "Unable to create the CaptureOne helper because of an error"},
        .destinations = kFromCaptureOne,
        .constraints = kLuminarOrCaptureOneConstraints,
    });
    rows.push_back({
        .type = T::CaptureOneSession,
        .description = "CaptureOne",
        .shortName = "C1 Session",
        .fileExtension = "cosessiondb",
        .applicationName = "Capture One",
        .applicationNameFromDescriptor = true,
        .appName = "Capture One",
        .uniformTypeIdentifier = "com.phaseone.captureone.session",
        .searchTypeKey = "SearchType.PhaseOne.CaptureOneSession",
        .iconName = "C1Session",
        .smallIconName = "C1Session",
        .monochromeIconName = "C1App-BW",
        .shortCode = "co",
        .extensions = {"cosessiondb"},
        .form = CatalogForm::folder,
        .kindExtensionsInAnyForm = {"cosessiondb"},
        .memberFileExtensions = {"cosessiondb"},
        .probe = captureOneSessionProbe,
        .readerError = CatalogText{"CatalogHelperFactory.CaptureOneError",
                                   "Unable to create the CaptureOne helper because of an error"},
        .memberReaderError =
            CatalogText{"CatalogHelperFactory.CaptureOneSessionError",
                        "Unable to create the CaptureOne Session helper because of an error."},
        .destinations = kFromCaptureOne,
        .constraints = kLuminarOrCaptureOneConstraints,
    });
    rows.push_back({
        .type = T::Luminar3,
        .description = "Luminar3",
        .shortName = "Luminar3",
        .fileExtension = "luminar",
        .appName = "Luminar3",
        .searchTypeKey = "SearchType.Zividi.Luminar3",
        .shortCode = "lu",
        .versionsCollectionName = "Versions #",
        // "luminar" files are read as Luminar 4 catalogs (the Luminar4 row).
        .constraints = kLuminarOrCaptureOneConstraints,
    });
    rows.push_back({
        .type = T::Luminar4,
        .description = "Luminar4",
        .shortName = "Luminar4",
        .fileExtension = "luminar",
        .applicationName = "Luminar 4",
        .appName = "Luminar4",
        .uniformTypeIdentifier = "dyn.ah62d4rv4ge8027prrf1gc6u",
        .searchTypeKey = "SearchType.Zividi.Luminar4",
        .iconName = "LuminarCatalog",
        .smallIconName = "LuminarCatalog",
        .monochromeIconName = "Luminar4-BW",
        .shortCode = "lu",
        .versionsCollectionName = "Versions #",
        .extensions = {"luminar"},
        .form = CatalogForm::file,
        .factoryExtensions = {"luminar"},
        .readerError = CatalogText{"CatalogHelperFactory.Luminar4Error",
                                   "Unable to create the Luminar4 helper because of an error"},
        .destinations = kFromLuminar,
        .constraints = kLuminarOrCaptureOneConstraints,
    });
    rows.push_back({
        .type = T::LuminarAI,
        .description = "LuminarAI",
        .shortName = "LuminarAI",
        .fileExtension = "luminarai",
        .applicationName = "LuminarAI",
        .appName = "LuminarAI",
        .uniformTypeIdentifier = "dyn.ah62d4rv4ge8027prrf1gc6xbre",
        .searchTypeKey = "SearchType.Zividi.LuminarAI",
        .iconName = "LuminarAICatalog",
        .smallIconName = "LuminarAICatalog",
        .monochromeIconName = "LuminarAI-BW",
        .shortCode = "lu",
        .extensions = {"luminarai"},
        .form = CatalogForm::file,
        .factoryExtensions = {"luminarai"},
        .readerError = CatalogText{"CatalogHelperFactory.LuminarAIError",
                                   "Unable to create the LuminarAI helper because of an error"},
        .destinations = kFromLuminar,
        .constraints = kLuminarOrCaptureOneConstraints,
    });
    rows.push_back({
        .type = T::LuminarNeo,
        .description = "LuminarNeo",
        .shortName = "LuminarNeo",
        .fileExtension = "luminarneo",
        .applicationName = "Luminar Neo",
        .appName = "LuminarNeo",
        .uniformTypeIdentifier = "dyn.ah62d4rv4ge8027prrf1gc6xsqz1u",
        .searchTypeKey = "SearchType.Zividi.LuminarNeo",
        .iconName = "LuminarNeoCatalog",
        .smallIconName = "LuminarNeoCatalog",
        .monochromeIconName = "LuminarNeo-BW",
        .shortCode = "lu",
        .extensions = {"luminarneo"},
        .form = CatalogForm::file,
        .factoryExtensions = {"luminarneo"},
        .readerError = CatalogText{"CatalogHelperFactory.LuminarNeoError",
                                   "Unable to create the Luminar Neo helper because of an error"},
        .destinations = std::vector<T>{T::FileSystem},
        .constraints = kLuminarOrCaptureOneConstraints,
    });
    rows.push_back({
        .type = T::MigratedAperture,
        .description = "Migrated Apple Aperture",
        .shortName = "Migrated Aperture",
        .fileExtension = "migratedaplibrary",
        .applicationName = "Aperture",
        .appName = "AppleAperture",
        .uniformTypeIdentifier = "com.apple.migratedaplibrary",
        .searchTypeKey = "SearchType.Apple.Aperture",
        .iconName = "ApertureCatalog",
        .smallIconName = "ApertureCatalogSmall",
        .monochromeIconName = "Aperture-BW",
        .shortCode = "aa",
        .hasProjects = true,
        // Recognised and read as Aperture (the Aperture row).
        .destinations = kFromApertureAndMediaPro,
    });
    rows.push_back({
        .type = T::FileSystem,
        .description = "File System",
        .descriptionKey = "CatalogType.FileSystem",
        .fileExtension = "",
        .applicationName = "Finder",
        .appName = "FileSystem",
        .uniformTypeIdentifier = "Files",
        .searchTypeKey = "Files",
        .searchTypeDefault = "Files",
        .searchTypeLocalized = false,
        .iconName = "FileSystemCatalog",
        .smallIconName = "FileSystemCatalog",
        .monochromeIconName = "FileSystem-BW",
        .hasProjects = true,
        .isFileSystemBased = true,
        // Every folder no other folder kind claims.
        .form = CatalogForm::folder,
        .readerError = CatalogText{"CatalogHelperFactory.FileSystemError",
                                   "Unable to create the file system helper because of an error"},
        .reader = makeFolderReader,
        .creator = makeFoldersCreator,
    });
    rows.push_back({
        .type = T::GooglePhotos,
        .description = "Google Photos",
        .descriptionKey = "CatalogType.GooglePhotos",
        .fileExtension = "",
        .appName = "GooglePhotos",
        .uniformTypeIdentifier = "Files",
        .searchTypeKey = "SearchType.GooglePhotosTakeOut",
        .iconName = "GooglePhotosCatalog",
        .smallIconName = "GooglePhotosCatalog",
        .monochromeIconName = "GooglePhotos-BW",
        .hasProjects = true,
        .isFileSystemBased = true,
        .form = CatalogForm::folder,
        .probe = takeoutProbe,
        .readerError = CatalogText{"CatalogHelperFactory.FileSystemError",
                                   "Unable to create the file system helper because of an error"},
        .reader = makeTakeoutReader,
        // A takeout is also written out as a plain folder tree.
        .destinations = std::vector<T>{T::LuminarAI, T::CaptureOne, T::Luminar4, T::Lightroom, T::FileSystem},
    });
    rows.push_back({
        .type = T::Instagram,
        .description = "Instagram",
        .descriptionKey = "CatalogType.Instagram",
        .fileExtension = "",
        .appName = "Instagram",
        .uniformTypeIdentifier = "Files",
        .searchTypeKey = "SearchType.Instagram",
        .iconName = "Instagram",
        .smallIconName = "Instagram",
        .hasProjects = true,
    });
    rows.push_back({
        .type = T::iViewMedia,
        .description = "iViewMedia",
        .shortName = "iViewMedia",
        .fileExtension = "ivc",
        .applicationName = "iView MediaPro",
        .appName = "iViewMedia",
        .searchTypeKey = "SearchType.iViewMedia",
        .iconName = "iViewMediaCatalog",
        .smallIconName = "iViewMediaCatalog",
        .monochromeIconName = "iViewMedia-BW",
        .shortCode = "iv",
        .hasProjects = true,
        .extensions = {"ivc"},
        .form = CatalogForm::file,
        .factoryExtensions = {"ivc"},
        .readerError = CatalogText{"CatalogHelperFactory.IViewError",
                                   "Unable to create the iViewMedia helper because of an error"},
        .destinations = kFromApertureAndMediaPro,
        .constraints = kMediaProConstraints,
    });
    rows.push_back({
        .type = T::MediaPro,
        .description = "PhaseOne MediaPro",
        .shortName = "MediaPro",
        .fileExtension = "mpcatalog",
        .applicationName = "PhaseOne MediaPro",
        .appName = "MediaPro",
        .uniformTypeIdentifier = "com.phaseone.mediaprocatalog",
        .searchTypeKey = "SearchType.MediaPro",
        .iconName = "MediaProCatalog",
        .smallIconName = "MediaProCatalog",
        .monochromeIconName = "MediaPro-BW",
        .shortCode = "mp",
        .extensions = {"mpcatalog"},
        .form = CatalogForm::file,
        .factoryExtensions = {"mpcatalog"},
        .readerError = CatalogText{"CatalogHelperFactory.MediaProError",
                                   "Unable to create the PhaseOne MediaPro helper because of an error"},
        .destinations = kFromApertureAndMediaPro,
        .constraints = kMediaProConstraints,
    });
    return rows;
}

std::atomic<const std::vector<CatalogFamily>*>& activeRows() {
    static std::atomic<const std::vector<CatalogFamily>*> rows{&builtIn()};
    return rows;
}

} // namespace

const std::vector<CatalogFamily>& builtIn() {
    static const std::vector<CatalogFamily> rows = makeRows();
    return rows;
}

const std::vector<CatalogFamily>& all() {
    return *activeRows().load(std::memory_order_acquire);
}

const CatalogFamily& of(CatalogType type) {
    const auto& rows = all();
    for (const auto& row : rows) {
        if (row.type == type)
            return row;
    }
    return rows.front();
}

const std::vector<CatalogType>& destinationTypes() {
    static const std::vector<CatalogType> types{T::Lightroom, T::FileSystem, T::CaptureOne, T::Luminar4,
                                                T::LuminarAI};
    return types;
}

const std::vector<std::string_view>& packageExtensions() {
    static const std::vector<std::string_view> extensions = [] {
        std::vector<std::string_view> result;
        for (const auto& row : builtIn()) {
            if (row.form != CatalogForm::package)
                continue;
            for (const auto& list : {row.extensions, row.factoryExtensions})
                for (auto extension : list)
                    if (std::find(result.begin(), result.end(), extension) == result.end())
                        result.push_back(extension);
        }
        // "migratedphotolibrary" is the legacy Photos library's own package extension (the row's
        // fileExtension); the opener factory must see such a folder as a package.
        for (std::string_view bundle :
             {"migratedphotolibrary", "lrdata", "lrlibrary", "lrplugin", "app", "bundle"})
            result.push_back(bundle);
        return result;
    }();
    return extensions;
}

ScopedFamilies::ScopedFamilies(std::vector<CatalogFamily> rows) : _rows(std::move(rows)) {
    _previous = activeRows().exchange(&_rows, std::memory_order_acq_rel);
}

ScopedFamilies::~ScopedFamilies() {
    activeRows().store(_previous, std::memory_order_release);
}

} // namespace quor::catalog_families
