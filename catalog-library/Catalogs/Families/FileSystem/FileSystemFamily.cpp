/*
 * Supplies the registry rows for three kinds of folder tree, with the functions that recognise,
 * read and write them. A row is plain data plus entry points: a probe that says whether a folder
 * is of that kind, a reader maker that turns a location into a CatalogHelper, and a creator maker
 * for export. A probe's answer comes first, because the root it names is where the takeout reader
 * starts. The rows share no state, and each call of fileSystemRows builds them anew.
 */
#include "catalog-library/Catalogs/Families/FileSystem/FileSystemFamily.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"
#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogOpener.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"

namespace quor::catalog_families {

namespace {

namespace fs = std::filesystem;
using T = CatalogType;

// A Google Photos takeout; its reader is made at the takeout's root when the folder names one.
std::optional<CatalogFolderProbe> takeoutProbe(const fs::path& folder) {
    // The detector works on text, so the path goes in as a string and a root it finds comes back
    // as a path.
    auto detection = FSCatalogHelperDetector::detect(folder.string());
    // An empty answer means that the folder is no takeout; it is not an error.
    if (!detection.isTakeout)
        return std::nullopt;
    CatalogFolderProbe answer;
    // A folder can be a takeout without a root being named. The probe still claims it then, and
    // root keeps the value CatalogFolderProbe starts with.
    if (detection.root)
        answer.root = fs::path(*detection.root);
    return answer;
}

// A plain folder read as a catalog; no reader makes the factory answer the row's reader error.
CatalogReaderMakerResult makeFolderReader(const fs::path& location,
                                          const CatalogHelperConfiguration& configuration) {
    // A null from make stays null through the conversion to the base pointer, so failure leaves
    // here as an empty pointer and not as an Unexpected.
    return std::shared_ptr<CatalogHelper>(FinderCatalogHelper::make(location.string(), configuration));
}

// A Google Photos takeout read as a catalog, from the root the probe named.
CatalogReaderMakerResult makeTakeoutReader(const fs::path& location,
                                           const CatalogHelperConfiguration& configuration) {
    // Follows the same convention as makeFolderReader: whatever pointer make gives, null included,
    // is passed on as the base type.
    return std::shared_ptr<CatalogHelper>(GooglePhotoCatalogHelper::make(location.string(), configuration));
}

// Unlike the two reader makers, this one reports failure itself, as an Unexpected with its own
// message.
CatalogCreatorMakerResult makeFoldersCreator(const CatalogCreatorOptions& options) {
    // The result is tested before it is moved into the base pointer, so a null creator never gets
    // out as a success.
    if (auto creator = FoldersCatalogCreator::make(options))
        return std::shared_ptr<CatalogCreator>(std::move(creator));
    return Unexpected(CatalogCreatorError::invalidParameter("The options are not those of a folder export."));
}

} // namespace

// Designated initialisers must follow the order in which CatalogFamily declares its fields, so a
// new field goes in at its declared place. Fields left out take the defaults of that struct. The
// viewTagBit values are distinct single bits (128 is 1 << 7, 2048 is 1 << 11, 32768 is 1 << 15); a
// new row needs a bit of its own.
std::vector<CatalogFamily> fileSystemRows() {
    std::vector<CatalogFamily> rows;
    // This row has a reader and a creator but no probe, in keeping with its role as the fallback
    // for folders.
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
        .destinationOrder = 1,
        // A single image file is revealed rather than opened in an application.
        .opener = catalogOpenerMaker<FSCatalogOpener>(),
        .opensImageFiles = true,
        .offeredAsDestination = true,
        .viewTagBit = 128,
        .applicationIconName = "FileSystemIcon",
        .hasConversionDoneIcon = true,
        .tint = 0x466EC8,
    });
    // Here the probe is set and the creator is not: takeouts are recognised and read, but never
    // written. The error text is the one the plain folder row uses, key included, so a change to
    // one usually belongs in both.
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
        .offeredAsSource = true,
        .viewTagBit = 2048,
        .applicationIconName = "GooglePhotosIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .tint = 0xDB4437,
    });
    // With neither form, probe, reader nor creator, this row only gives the type its names, icons
    // and tag bit.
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
        .viewTagBit = 32768,
    });
    return rows;
}

} // namespace quor::catalog_families
