#include "catalog-library/Catalogs/Families/Luminar/LuminarFamily.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Services/LuminarCatalogOpeners.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"

namespace quor::catalog_families {

namespace {

using T = CatalogType;
using C = CatalogCreatorConstraints;

const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::CaptureOne, T::Lightroom,
                                   T::NewApplePhotos};
constexpr std::uint16_t kConstraints =
    C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced | C::requiresCloudAssetsDecision;
constexpr std::uint32_t kTint = 0x3CAA78;

} // namespace

std::vector<CatalogFamily> luminarRows() {
    std::vector<CatalogFamily> rows;
    rows.push_back({
        .type = T::Luminar2018,
        .description = "Luminar2018",
        .shortName = "Luminar2018",
        .uniformTypeIdentifier = "Luminar Library",
        .searchTypeKey = "SearchType.Zividi.Luminar",
        .shortCode = "l1",
        .constraints = kConstraints,
        .adjustmentModels = ModelApp::LU,
        .viewTagBit = 32,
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
        .constraints = kConstraints,
        .adjustmentModels = ModelApp::LU,
        .viewTagBit = 256,
        .applicationIconName = "Luminar4Icon",
        .tint = kTint,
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
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return LuminarApp::shared(); },
        .extensions = {"luminar"},
        .form = CatalogForm::file,
        .factoryExtensions = {"luminar"},
        .readerError = CatalogText{"CatalogHelperFactory.Luminar4Error",
                                   "Unable to create the Luminar4 helper because of an error"},
        .reader = LuminarCatalogHelper::maker(),
        .creator = LuminarCatalogCreator::make,
        .destinations = kDestinations,
        .constraints = kConstraints,
        .destinationOrder = 3,
        .adjustmentModels = ModelApp::LU,
        .developGroups = develop_groups::all(),
        .writersGradeAdjustments = true,
        .opener = catalogOpenerMaker<Luminar4CatalogOpener>(),
        .openerExtensions = {"luminar"},
        .offeredAsSource = true,
        .offeredAsDestination = true,
        .minimumVersion = CatalogMinimumVersion{CatalogAppDescriptor::LuminarApp, true, T::Luminar4},
        // The catalog keeps no previews a conversion could bring over.
        .hasPreviews = false,
        .viewTagBit = 512,
        .showsTaggedControls = true,
        .applicationIconName = "Luminar4Icon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .hasConversionDoneIcon = true,
        .tint = kTint,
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
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return LuminarAIApp::shared(); },
        .extensions = {"luminarai"},
        .form = CatalogForm::file,
        .factoryExtensions = {"luminarai"},
        .readerError = CatalogText{"CatalogHelperFactory.LuminarAIError",
                                   "Unable to create the LuminarAI helper because of an error"},
        .reader = LuminarCatalogHelper::maker(),
        .creator = LuminarCatalogCreator::make,
        .destinations = kDestinations,
        .constraints = kConstraints,
        .destinationOrder = 4,
        .adjustmentModels = ModelApp::LU,
        .writersGradeAdjustments = true,
        .opener = catalogOpenerMaker<LuminarAICatalogOpener>(),
        .openerExtensions = {"luminarai"},
        .offeredAsSource = true,
        .offeredAsDestination = true,
        .minimumVersion = CatalogMinimumVersion{CatalogAppDescriptor::LuminarAIApp, true, T::LuminarAI},
        .hasPreviews = false,
        .viewTagBit = 1024,
        .applicationIconName = "LuminarAIIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .hasConversionDoneIcon = true,
        .tint = kTint,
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
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return LuminarNeoApp::shared(); },
        .extensions = {"luminarneo"},
        .form = CatalogForm::file,
        .factoryExtensions = {"luminarneo"},
        .readerError = CatalogText{"CatalogHelperFactory.LuminarNeoError",
                                   "Unable to create the Luminar Neo helper because of an error"},
        .reader = LuminarCatalogHelper::maker(),
        .destinations = std::vector<T>{T::FileSystem},
        .constraints = kConstraints,
        .adjustmentModels = ModelApp::LU,
        .opener = catalogOpenerMaker<LuminarNeoCatalogOpener>(),
        .openerExtensions = {"luminarneo"},
        .minimumVersion = CatalogMinimumVersion{CatalogAppDescriptor::LuminarNeoApp, true, T::LuminarNeo},
        .viewTagBit = 65536,
        .applicationIconName = "LuminarNeoIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .hasConversionDoneIcon = true,
        .tint = kTint,
    });
    return rows;
}

} // namespace quor::catalog_families
