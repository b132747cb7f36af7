#include "catalog-library/Catalogs/Families/IView/IViewFamily.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogHelper.h"
#include "catalog-library/Catalogs/Families/IView/Services/IVApp.h"

namespace quor::catalog_families {

namespace {

using T = CatalogType;
using C = CatalogCreatorConstraints;

const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::CaptureOne,
                                   T::Luminar4,  T::Lightroom,  T::NewApplePhotos};
constexpr std::uint16_t kConstraints = C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced;
// Both applications' catalogs keep less than the others: the user is told before converting one.
constexpr CatalogConversionWarning kWarning{"Alert.Conversion.IVAppPreFlight.Warning.Title",
                                            "Alert.Conversion.IVAppPreFlight.Warning.Message"};
constexpr std::uint32_t kTint = 0x9650AA;

} // namespace

std::vector<CatalogFamily> iViewRows() {
    std::vector<CatalogFamily> rows;
    rows.push_back({
        .type = T::iViewMedia,
        .description = "iViewMedia",
        .shortName = "iViewMedia",
        .fileExtension = "ivc",
        .applicationName = "iView MediaPro",
        .appName = "iViewMedia",
        .searchTypeKey = "SearchType.iViewMedia",
        .iconName = "iViewMediaCatalog",
        .smallIconName = "iViewMediaCatalog",
        .monochromeIconName = "iViewMedia-BW",
        .shortCode = "iv",
        .hasProjects = true,
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return IVApp::shared(); },
        .extensions = {"ivc"},
        .form = CatalogForm::file,
        .factoryExtensions = {"ivc"},
        .readerError = CatalogText{"CatalogHelperFactory.IViewError",
                                   "Unable to create the iViewMedia helper because of an error"},
        .reader = IVCatalogHelper::maker(),
        .destinations = kDestinations,
        .constraints = kConstraints,
        .offeredAsSource = true,
        .conversionWarning = kWarning,
        .viewTagBit = 4096,
        .applicationIconName = "iViewMediaIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .tint = kTint,
    });
    rows.push_back({
        .type = T::MediaPro,
        .description = "PhaseOne MediaPro",
        .shortName = "MediaPro",
        .fileExtension = "mpcatalog",
        .applicationName = "PhaseOne MediaPro",
        .appName = "MediaPro",
        .uniformTypeIdentifier = "com.phaseone.mediaprocatalog",
        .searchTypeKey = "SearchType.MediaPro",
        .iconName = "MediaProCatalog",
        .smallIconName = "MediaProCatalog",
        .monochromeIconName = "MediaPro-BW",
        .shortCode = "mp",
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return MediaProApp::shared(); },
        .extensions = {"mpcatalog"},
        .form = CatalogForm::file,
        .factoryExtensions = {"mpcatalog"},
        .readerError = CatalogText{"CatalogHelperFactory.MediaProError",
                                   "Unable to create the PhaseOne MediaPro helper because of an error"},
        .reader = MediaProCatalogHelper::maker(),
        .destinations = kDestinations,
        .constraints = kConstraints,
        .offeredAsSource = true,
        .conversionWarning = kWarning,
        .viewTagBit = 8192,
        .applicationIconName = "MediaProIcon",
        .blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon,
        .tint = kTint,
    });
    return rows;
}

} // namespace quor::catalog_families
