#include "catalog-library/Catalogs/Families/IView/IViewFamily.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"

namespace quor::catalog_families {

namespace {

using T = CatalogType;
using C = CatalogCreatorConstraints;

const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::CaptureOne,
                                   T::Luminar4,  T::Lightroom,  T::NewApplePhotos};
constexpr std::uint16_t kConstraints = C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced;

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
        .extensions = {"ivc"},
        .form = CatalogForm::file,
        .factoryExtensions = {"ivc"},
        .readerError = CatalogText{"CatalogHelperFactory.IViewError",
                                   "Unable to create the iViewMedia helper because of an error"},
        .destinations = kDestinations,
        .constraints = kConstraints,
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
        .extensions = {"mpcatalog"},
        .form = CatalogForm::file,
        .factoryExtensions = {"mpcatalog"},
        .readerError = CatalogText{"CatalogHelperFactory.MediaProError",
                                   "Unable to create the PhaseOne MediaPro helper because of an error"},
        .destinations = kDestinations,
        .constraints = kConstraints,
    });
    return rows;
}

} // namespace quor::catalog_families
