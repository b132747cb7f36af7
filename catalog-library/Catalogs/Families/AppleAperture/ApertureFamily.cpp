#include "catalog-library/Catalogs/Families/AppleAperture/ApertureFamily.h"

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Services/ApertureApp.h"

#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Services/ApertureCatalogOpener.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"

namespace quor::catalog_families {

namespace {

using T = CatalogType;

const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::CaptureOne,
                                   T::Luminar4,  T::Lightroom,  T::NewApplePhotos};
// A migrated library is converted from the same versions as any Aperture library.
constexpr CatalogMinimumVersion kMinimumVersion{CatalogAppDescriptor::ApertureApp, true, T::Aperture};
constexpr std::uint32_t kTint = 0x78788C;

} // namespace

std::vector<CatalogFamily> apertureRows() {
    std::vector<CatalogFamily> rows;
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
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return ApertureApp::shared(); },
        // A migrated library is still an Aperture library, read by the same reader.
        .extensions = {"aplibrary", "migratedaplibrary"},
        .form = CatalogForm::package,
        .factoryExtensions = {"aplibrary", "migratedaplibrary"},
        .kindExtensionsInAnyForm = {"aplibrary", "migratedaplibrary"},
        .readerError = CatalogText{"CatalogHelperFactory.ApertureError",
                                   "Unable to create the Aperture helper because of an error."},
        .reader = ApertureCatalogHelper::maker(),
        .destinations = kDestinations,
        .adjustmentModels = ModelApp::AA,
        .developGroups = develop_groups::all(),
        .writersGradeAdjustments = true,
        .opener = catalogOpenerMaker<ApertureCatalogOpener>(),
        .openerExtensions = {"aplibrary", "migratedaplibrary"},
        .offeredAsSource = true,
        .minimumVersion = kMinimumVersion,
        .viewTagBit = 1,
        .showsTaggedControls = true,
        .applicationIconName = "AppleApertureIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .tint = kTint,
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
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return ApertureApp::shared(); },
        // Recognised and read as Aperture (the Aperture row).
        .destinations = kDestinations,
        .adjustmentModels = ModelApp::AA,
        .offeredAsSource = true,
        .minimumVersion = kMinimumVersion,
        // Shares the Aperture bit and icons, but has no black-and-white icon.
        .viewTagBit = 1,
        .showsTaggedControls = true,
        .applicationIconName = "AppleApertureIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::none,
        .tint = kTint,
    });
    return rows;
}

} // namespace quor::catalog_families
