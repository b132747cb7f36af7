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

} // namespace

std::vector<CatalogFamily> captureOneRows() {
    std::vector<CatalogFamily> rows;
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
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return CaptureOneApp::shared(); },
        .extensions = {"cocatalog"},
        .form = CatalogForm::package,
        .factoryExtensions = {"cocatalog"},
        .kindExtensionsInAnyForm = {"cocatalog"},
        .readerError = CatalogText{"CatalogHelperFactory.CaptureOneError",
                                   "Unable to create the CaptureOne helper because of an error"},
        .reader = CaptureOneCatalogHelper::maker(),
        .creator = CaptureOneCatalogCreator::make,
        .destinations = kDestinations,
        .constraints = kConstraints,
        .destinationOrder = 2,
        .adjustmentModels = ModelApp::CO,
        .developGroups = develop_groups::all(),
        .writersGradeAdjustments = true,
        .opener = catalogOpenerMaker<CaptureOneCatalogOpener>(),
        .openerExtensions = {"cocatalog"},
        .offeredAsSource = true,
        .offeredAsDestination = true,
        .minimumVersion = kMinimumVersion,
        .viewTagBit = 64,
        .applicationIconName = "CaptureOneIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .hasConversionDoneIcon = true,
        .tint = kTint,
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
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return CaptureOneApp::shared(); },
        .extensions = {"cosessiondb"},
        .form = CatalogForm::folder,
        .kindExtensionsInAnyForm = {"cosessiondb"},
        .memberFileExtensions = {"cosessiondb"},
        .probe = sessionProbe,
        .readerError = CatalogText{"CatalogHelperFactory.CaptureOneError",
                                   "Unable to create the CaptureOne helper because of an error"},
        .memberReaderError =
            CatalogText{"CatalogHelperFactory.CaptureOneSessionError",
                        "Unable to create the CaptureOne Session helper because of an error."},
        .reader = CaptureOneSessionHelper::maker(),
        .destinations = kDestinations,
        .constraints = kConstraints,
        .adjustmentModels = ModelApp::CO,
        .minimumVersion = kMinimumVersion,
        .viewTagBit = 131072,
        .applicationIconName = "CaptureOneIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .hasConversionDoneIcon = true,
        .tint = kTint,
    });
    return rows;
}

} // namespace quor::catalog_families
