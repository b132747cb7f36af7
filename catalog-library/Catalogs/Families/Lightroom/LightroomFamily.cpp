#include "catalog-library/Catalogs/Families/Lightroom/LightroomFamily.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomApp.h"
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomCatalogOpener.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"

namespace quor::catalog_families {

namespace {

using T = CatalogType;
using C = CatalogCreatorConstraints;

} // namespace

std::vector<CatalogFamily> lightroomRows() {
    std::vector<CatalogFamily> rows;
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
        // The row answers for the application itself, so that the version checks know Lightroom
        // before anything has made a Lightroom reader or used the application object.
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return LightroomApp::shared(); },
        .extensions = {"lrcat"},
        .form = CatalogForm::file,
        .factoryExtensions = {"lrcat"},
        // The previews and the plug-ins beside a catalog, and the cloud library.
        .applicationPackageExtensions = {"lrdata", "lrlibrary", "lrplugin"},
        .readerError = CatalogText{"CatalogHelperFactory.LightroomError",
                                   "Unable to create the Lightroom helper because of an error."},
        .reader = LightroomCatalogHelper::maker(),
        .creator = LightroomCatalogCreator::make,
        .destinations =
            std::vector<T>{T::LuminarAI, T::FileSystem, T::CaptureOne, T::Luminar4, T::NewApplePhotos},
        .constraints = C::requiresCloudAssetsDecision,
        .destinationOrder = 0,
        // Measured on catalogs of 500 and 4,000 photos converted with the pane's defaults: 3,719 bytes
        // a version from a folder tree, 6,456 from a Capture One catalog (its develop settings); the
        // larger, rounded up.
        .catalogBytesPerVersion = 6'500,
        .adjustmentModels = ModelApp::LR,
        .developGroups = {DevelopGroup::light, DevelopGroup::color, DevelopGroup::structure,
                          DevelopGroup::effects, DevelopGroup::curves, DevelopGroup::bwChannelMixer,
                          DevelopGroup::vignettes},
        .opener = catalogOpenerMaker<LightroomCatalogOpener>(),
        .openerExtensions = {"lrcat"},
        .offeredAsSource = true,
        .offeredAsDestination = true,
        .minimumVersion = CatalogMinimumVersion{CatalogAppDescriptor::LightroomApp, true, T::Lightroom},
        .viewTagBit = 2,
        .showsTaggedControls = true,
        .applicationIconName = "LightroomIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .hasConversionDoneIcon = true,
        .tint = 0x31A8FF,
    });
    return rows;
}

} // namespace quor::catalog_families
