#include "catalog-library/Catalogs/Families/Luminar/LuminarFamily.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Services/LuminarCatalogOpeners.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::catalog_families {

namespace {

using T = CatalogType;
using C = CatalogCreatorConstraints;

const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::CaptureOne, T::Lightroom,
                                   T::NewApplePhotos};
constexpr std::uint16_t kConstraints =
    C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced | C::requiresCloudAssetsDecision;
constexpr std::uint32_t kTint = 0x3CAA78;

// What sets one Luminar application's catalogs apart from the other two's.
struct LuminarApplication {
    T type = T::Unknown;
    // The kind's description, short name and application key alike.
    std::string_view name;
    // What a person reads ("Luminar AI" for "LuminarAI").
    std::string_view displayName;
    // The catalog file's extension: recognised, read, opened.
    std::string_view extension;
    std::string_view applicationName;
    std::string_view uniformTypeIdentifier;
    std::string_view searchTypeKey;
    // The catalog's icon, large and small.
    std::string_view catalogIcon;
    std::string_view monochromeIcon;
    std::string_view applicationIcon;
    std::function<std::shared_ptr<const CatalogApp>()> descriptor;
    // The descriptor whose version is the oldest the application converts.
    CatalogAppDescriptor minimumVersionOf = CatalogAppDescriptor::LuminarApp;
    CatalogText readerError;
    CatalogOpenerMaker opener;
    std::int64_t viewTagBit = 0;
};

// The row of an application's catalog file, read by the Luminar reader; what the three rows share is
// stated here once.
CatalogFamily applicationRow(const LuminarApplication& app) {
    return {
        .type = app.type,
        .description = app.name,
        .displayName = app.displayName,
        .shortName = app.name,
        .fileExtension = app.extension,
        .applicationName = app.applicationName,
        .appName = app.name,
        .uniformTypeIdentifier = app.uniformTypeIdentifier,
        .searchTypeKey = app.searchTypeKey,
        .iconName = app.catalogIcon,
        .smallIconName = app.catalogIcon,
        .monochromeIconName = app.monochromeIcon,
        .shortCode = "lu",
        .descriptor = app.descriptor,
        .extensions = {app.extension},
        .form = CatalogForm::file,
        .factoryExtensions = {app.extension},
        .readerError = app.readerError,
        .reader = LuminarCatalogHelper::maker(),
        .constraints = kConstraints,
        .adjustmentModels = ModelApp::LU,
        .opener = app.opener,
        .openerExtensions = {app.extension},
        .minimumVersion = CatalogMinimumVersion{app.minimumVersionOf, true, app.type},
        .viewTagBit = app.viewTagBit,
        .applicationIconName = app.applicationIcon,
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .hasConversionDoneIcon = true,
        .tint = kTint,
    };
}

// The row of a kind the Luminar writer also writes: a source and a destination, offered `order`th.
CatalogFamily writtenRow(CatalogFamily row, int order) {
    row.creator = LuminarCatalogCreator::make;
    row.destinations = kDestinations;
    row.destinationOrder = order;
    // Measured on catalogs of 500 and 4,000 photos converted with the pane's defaults: 460 bytes a
    // version into Luminar 4, 477 into Luminar AI; rounded up for both.
    row.catalogBytesPerVersion = 500;
    // Every edited version gets a history of its own, state files beside the database: measured on a
    // thousand versions with one exposure change each, 58,068,992 bytes on an ext4 disk into Luminar 4
    // and 58,163,200 into Luminar AI, the database's rows included.
    row.catalogFileBytesPerVersion = 57'600;
    row.offeredAsSource = true;
    row.offeredAsDestination = true;
    // The catalog keeps no previews a conversion could bring over.
    row.hasPreviews = false;
    // The Luminar writer grades the adjustments it carries into either catalog.
    row.writersGradeAdjustments = true;
    return row;
}

} // namespace

std::vector<CatalogFamily> luminarRows() {
    std::vector<CatalogFamily> rows;
    rows.push_back({
        .type = T::Luminar2018,
        .description = "Luminar2018",
        .displayName = "Luminar 2018",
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
        .displayName = "Luminar 3",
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
    // The catalogs of the three applications Brontavel opens; Neo's it reads only, into folder trees.
    CatalogFamily luminar4 = writtenRow(
        applicationRow({
            .type = T::Luminar4,
            .name = "Luminar4",
            .displayName = "Luminar 4",
            .extension = "luminar",
            .applicationName = "Luminar 4",
            .uniformTypeIdentifier = "dyn.ah62d4rv4ge8027prrf1gc6u",
            .searchTypeKey = "SearchType.Zividi.Luminar4",
            .catalogIcon = "LuminarCatalog",
            .monochromeIcon = "Luminar4-BW",
            .applicationIcon = "Luminar4Icon",
            .descriptor = []() -> std::shared_ptr<const CatalogApp> { return LuminarApp::shared(); },
            .minimumVersionOf = CatalogAppDescriptor::LuminarApp,
            .readerError = CatalogText{"CatalogHelperFactory.Luminar4Error",
                                       "Unable to create the Luminar 4 helper because of an error"},
            .opener = catalogOpenerMaker<Luminar4CatalogOpener>(),
            .viewTagBit = 512,
        }),
        3);
    luminar4.versionsCollectionName = "Versions #";
    // Luminar 4 counts every develop group a source's stack holds.
    luminar4.developGroups = develop_groups::all();
    luminar4.showsTaggedControls = true;
    rows.push_back(std::move(luminar4));
    rows.push_back(writtenRow(
        applicationRow({
            .type = T::LuminarAI,
            .name = "LuminarAI",
            .displayName = "Luminar AI",
            .extension = "luminarai",
            .applicationName = "Luminar AI",
            .uniformTypeIdentifier = "dyn.ah62d4rv4ge8027prrf1gc6xbre",
            .searchTypeKey = "SearchType.Zividi.LuminarAI",
            .catalogIcon = "LuminarAICatalog",
            .monochromeIcon = "LuminarAI-BW",
            .applicationIcon = "LuminarAIIcon",
            .descriptor = []() -> std::shared_ptr<const CatalogApp> { return LuminarAIApp::shared(); },
            .minimumVersionOf = CatalogAppDescriptor::LuminarAIApp,
            .readerError = CatalogText{"CatalogHelperFactory.LuminarAIError",
                                       "Unable to create the Luminar AI helper because of an error"},
            .opener = catalogOpenerMaker<LuminarAICatalogOpener>(),
            .viewTagBit = 1024,
        }),
        4));
    CatalogFamily neo = applicationRow({
        .type = T::LuminarNeo,
        .name = "LuminarNeo",
        .displayName = "Luminar Neo",
        .extension = "luminarneo",
        .applicationName = "Luminar Neo",
        .uniformTypeIdentifier = "dyn.ah62d4rv4ge8027prrf1gc6xsqz1u",
        .searchTypeKey = "SearchType.Zividi.LuminarNeo",
        .catalogIcon = "LuminarNeoCatalog",
        .monochromeIcon = "LuminarNeo-BW",
        .applicationIcon = "LuminarNeoIcon",
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return LuminarNeoApp::shared(); },
        .minimumVersionOf = CatalogAppDescriptor::LuminarNeoApp,
        .readerError = CatalogText{"CatalogHelperFactory.LuminarNeoError",
                                   "Unable to create the Luminar Neo helper because of an error"},
        .opener = catalogOpenerMaker<LuminarNeoCatalogOpener>(),
        .viewTagBit = 65536,
    });
    neo.destinations = std::vector<T>{T::FileSystem};
    neo.offeredAsSource = true;
    rows.push_back(std::move(neo));
    return rows;
}

} // namespace quor::catalog_families
