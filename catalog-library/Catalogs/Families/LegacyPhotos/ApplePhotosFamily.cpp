#include "catalog-library/Catalogs/Families/LegacyPhotos/ApplePhotosFamily.h"
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"

namespace quor::catalog_families {

namespace {

using T = CatalogType;

const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::CaptureOne, T::Luminar4, T::Lightroom};

} // namespace

std::vector<CatalogFamily> legacyPhotosRows() {
    std::vector<CatalogFamily> rows;
    rows.push_back({
        .type = T::ApplePhotos,
        .description = "Apple Photos(legacy)",
        .displayName = "Apple Photos (legacy)",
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
        // The library's own package extension (fileExtension), which no reader is made for.
        .applicationPackageExtensions = {"migratedphotolibrary"},
        // Made by the factory for a "photoslibrary" package of schema 4000 to 4999.
        .reader = ApplePhotosCatalogHelper::maker(),
        .destinations = kDestinations,
        .adjustmentModels = ModelApp::AP,
        // Its application keeps no state the opener could use here: it declines, without an error.
        .opener = [](const std::string&) -> std::unique_ptr<CatalogOpener> { return nullptr; },
        .openerExtensions = {"migratedphotolibrary"},
        .viewTagBit = 4,
        .applicationIconName = "LegacyApplePhotosIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::applicationImage,
        .blackAndWhiteImageName = "LegacyPhotosAppIconBW",
        .hasConversionDoneIcon = true,
        .tint = 0xF09628,
    });
    return rows;
}

} // namespace quor::catalog_families
