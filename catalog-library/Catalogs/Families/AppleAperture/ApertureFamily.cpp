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

// A row of Aperture's: what a library and a migrated library share (the application, its names and
// pictures, the destinations, the minimum version and the Aperture bit) added to the row's own.
CatalogFamily apertureRow(CatalogFamily row) {
    row.applicationName = "Aperture";
    row.appName = "AppleAperture";
    row.searchTypeKey = "SearchType.Apple.Aperture";
    row.iconName = "ApertureCatalog";
    row.smallIconName = "ApertureCatalogSmall";
    row.monochromeIconName = "Aperture-BW";
    row.shortCode = "aa";
    row.hasProjects = true;
    row.descriptor = []() -> std::shared_ptr<const CatalogApp> { return ApertureApp::shared(); };
    row.destinations = kDestinations;
    row.adjustmentModels = ModelApp::AA;
    row.offeredAsSource = true;
    row.minimumVersion = kMinimumVersion;
    row.viewTagBit = 1;
    row.showsTaggedControls = true;
    row.applicationIconName = "AppleApertureIcon";
    row.tint = kTint;
    return row;
}

} // namespace

std::vector<CatalogFamily> apertureRows() {
    std::vector<CatalogFamily> rows;
    rows.push_back(apertureRow({
        .type = T::Aperture,
        .description = "Apple Aperture",
        .shortName = "Aperture",
        .fileExtension = "aplibrary",
        .uniformTypeIdentifier = "com.apple.aperture.library",
        // A migrated library is still an Aperture library, read by the same reader.
        .extensions = {"aplibrary", "migratedaplibrary"},
        .form = CatalogForm::package,
        .factoryExtensions = {"aplibrary", "migratedaplibrary"},
        .kindExtensionsInAnyForm = {"aplibrary", "migratedaplibrary"},
        .readerError = CatalogText{"CatalogHelperFactory.ApertureError",
                                   "Unable to create the Aperture helper because of an error."},
        .reader = ApertureCatalogHelper::maker(),
        .developGroups = develop_groups::all(),
        .writersGradeAdjustments = true,
        .opener = catalogOpenerMaker<ApertureCatalogOpener>(),
        .openerExtensions = {"aplibrary", "migratedaplibrary"},
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
    }));
    // Recognised and read as Aperture (the Aperture row); shares its bit and icons, but has no
    // black-and-white icon.
    rows.push_back(apertureRow({
        .type = T::MigratedAperture,
        .description = "Migrated Apple Aperture",
        .shortName = "Migrated Aperture",
        .fileExtension = "migratedaplibrary",
        .uniformTypeIdentifier = "com.apple.migratedaplibrary",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::none,
    }));
    return rows;
}

} // namespace quor::catalog_families
