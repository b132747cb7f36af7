/*
 * Builds the single registry row that describes the Photos library format to the rest of the
 * program. Names, icon keys, sizes and flags are plain data, while behaviour is attached as
 * callables, so code that holds the row can reach the reader, creator and opener without naming
 * the Photos classes. The descriptor is a lambda, so NewApplePhotosApp::shared() runs when the
 * descriptor is called and not while the row is being built.
 */
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosFamily.h"

#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosApp.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Services/NewApplePhotosCatalogOpener.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"

namespace quor::catalog_families {

namespace {

using T = CatalogType;

// The row passes this list on as its destinations, and its own type, NewApplePhotos, is not among
// them. The vector is filled at start-up, so photosRows must not be called from another file's
// static initialiser, which may run first.
const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::CaptureOne, T::Luminar4, T::Lightroom};

} // namespace

std::vector<CatalogFamily> photosRows() {
    std::vector<CatalogFamily> rows;
    // The initialisers are designated, so they must keep the order in which CatalogFamily declares
    // its fields, or the row does not compile. The extension photoslibrary is spelled out in four
    // fields, and a change has to reach each of them. viewTagBit has one bit set: 16384 is 1 <<
    // 14.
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
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return NewApplePhotosApp::shared(); },
        .extensions = {"photoslibrary"},
        .form = CatalogForm::package,
        .factoryExtensions = {"photoslibrary"},
        .makeReaderAt = CatalogHelperFactory::makePhotosLibraryReader,
        .kindAt = CatalogHelperFactory::photosLibraryType,
        .reader = NewApplePhotosCatalogHelper::maker(),
        .creator = NewApplePhotosCatalogCreator::make,
        .destinations = kDestinations,
        .destinationOrder = 5,
        // Measured on libraries of 500 and 4,000 photos converted with the masters kept where they are:
        // 10,538 bytes a version (its database and a file per photo), rounded up.
        .catalogBytesPerVersion = 10'600,
        .adjustmentModels = ModelApp::AP,
        .developGroups = {DevelopGroup::light, DevelopGroup::color, DevelopGroup::curves,
                          DevelopGroup::bwChannelMixer, DevelopGroup::details},
        .writersGradeAdjustments = true,
        .opener = catalogOpenerMaker<NewApplePhotosCatalogOpener>(),
        .openerExtensions = {"photoslibrary"},
        .offeredAsSource = true,
        .offeredAsDestination = true,
        .conversionWarning = CatalogConversionWarning{"Alert.Conversion.PhotosAppPreFlight.Warning.Title",
                                                      "Alert.Conversion.PhotosAppPreFlight.Warning.Message"},
        .viewTagBit = 16384,
        .applicationIconName = "NewApplePhotosIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .hasConversionDoneIcon = true,
        .tint = 0xF09628,
    });
    return rows;
}

} // namespace quor::catalog_families
