#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneFamily.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneApp.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneSessionHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneCatalogOpener.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"

namespace quor::catalog_families {

namespace {

namespace fs = std::filesystem;
using T = CatalogType;
using C = CatalogCreatorConstraints;

const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::Luminar4, T::Lightroom, T::NewApplePhotos};
constexpr std::uint16_t kConstraints =
    C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced | C::requiresCloudAssetsDecision;
// No installed Capture One says which generation applies here: the oldest one's minimum stands for
// both kinds, and a summary without version passes.
constexpr CatalogMinimumVersion kMinimumVersion{CatalogAppDescriptor::CaptureOne20App, false, T::CaptureOne};
constexpr std::uint32_t kTint = 0x5A5A5A;

// A folder holding "<its own name>.cosessiondb"; the session's reader is made at the folder.
std::optional<CatalogFolderProbe> sessionProbe(const fs::path& folder) {
    if (catalog_type::isCaptureOneSession(folder, true))
        return CatalogFolderProbe{folder};
    return std::nullopt;
}

// A row of Capture One's: what a catalog and a session share (the application, its descriptor and
// pictures, the reader's error, the destinations, constraints and minimum version) added to the
// row's own.
CatalogFamily captureOneRow(CatalogFamily row) {
    row.description = "CaptureOne";
    row.displayName = "Capture One";
    row.applicationName = "Capture One";
    row.applicationNameFromDescriptor = true;
    row.appName = "Capture One";
    row.monochromeIconName = "C1App-BW";
    row.shortCode = "co";
    row.descriptor = []() -> std::shared_ptr<const CatalogApp> { return CaptureOneApp::shared(); };
    row.readerError = CatalogText{"CatalogHelperFactory.CaptureOneError",
                                  "Unable to create the Capture One helper because of an error"};
    row.destinations = kDestinations;
    row.constraints = kConstraints;
    row.adjustmentModels = ModelApp::CO;
    row.minimumVersion = kMinimumVersion;
    row.applicationIconName = "CaptureOneIcon";
    row.blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon;
    row.hasConversionDoneIcon = true;
    row.tint = kTint;
    return row;
}

} // namespace

std::vector<CatalogFamily> captureOneRows() {
    std::vector<CatalogFamily> rows;
    rows.push_back(captureOneRow({
        .type = T::CaptureOne,
        .shortName = "C1",
        .fileExtension = "cocatalog",
        .uniformTypeIdentifier = "com.phaseone.captureone.catalog",
        .searchTypeKey = "SearchType.PhaseOne.CaptureOne",
        .iconName = "C1Catalog",
        .smallIconName = "C1Catalog",
        .extensions = {"cocatalog"},
        .form = CatalogForm::package,
        .factoryExtensions = {"cocatalog"},
        .kindExtensionsInAnyForm = {"cocatalog"},
        .reader = CaptureOneCatalogHelper::maker(),
        .creator = CaptureOneCatalogCreator::make,
        .destinationOrder = 2,
        // Measured on catalogs of 500 and 4,000 photos converted with the pane's defaults: 2,197 bytes a
        // version, rounded up.
        .catalogBytesPerVersion = 2'200,
        .developGroups = develop_groups::all(),
        .writersGradeAdjustments = true,
        .opener = catalogOpenerMaker<CaptureOneCatalogOpener>(),
        .openerExtensions = {"cocatalog"},
        .offeredAsSource = true,
        .offeredAsDestination = true,
        .viewTagBit = 64,
    }));
    rows.push_back(captureOneRow({
        .type = T::CaptureOneSession,
        .shortName = "C1 Session",
        .fileExtension = "cosessiondb",
        .uniformTypeIdentifier = "com.phaseone.captureone.session",
        .searchTypeKey = "SearchType.PhaseOne.CaptureOneSession",
        .iconName = "C1Session",
        .smallIconName = "C1Session",
        .extensions = {"cosessiondb"},
        .form = CatalogForm::folder,
        .kindExtensionsInAnyForm = {"cosessiondb"},
        .memberFileExtensions = {"cosessiondb"},
        .probe = sessionProbe,
        .memberReaderError =
            CatalogText{"CatalogHelperFactory.CaptureOneSessionError",
                        "Unable to create the Capture One session helper because of an error."},
        .reader = CaptureOneSessionHelper::maker(),
        .offeredAsSource = true,
        .viewTagBit = 131072,
    }));
    return rows;
}

} // namespace quor::catalog_families
