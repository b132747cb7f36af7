/*
 * Builds the two registry rows of the iView and Media Pro catalogs. Each row starts with the
 * fields that are its own and then passes through applicationRow, which adds what both share.
 * Building the rows opens no catalog: the readers are stored as functions that make one when
 * called with a path.
 */
#include "catalog-library/Catalogs/Families/IView/IViewFamily.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogHelper.h"
#include "catalog-library/Catalogs/Families/IView/Services/IVApp.h"

namespace quor::catalog_families {

namespace {

using T = CatalogType;
using C = CatalogCreatorConstraints;

// Filled at run time during static initialization: iViewRows must not be called from another
// file's static initializer, where this list may still be empty.
const std::vector<T> kDestinations{T::LuminarAI, T::FileSystem, T::CaptureOne,
                                   T::Luminar4,  T::Lightroom,  T::NewApplePhotos};
// Two flags combined in one mask; both rows carry both.
constexpr std::uint16_t kConstraints = C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced;
// Both applications' catalogs keep less than the others: the user is told before converting one.
constexpr CatalogConversionWarning kWarning{"Alert.Conversion.IVAppPreFlight.Warning.Title",
                                            "Alert.Conversion.IVAppPreFlight.Warning.Message"};
constexpr std::uint32_t kTint = 0x9650AA;

// A row of one of the two applications: what their catalogs share (a single file, the destinations
// and constraints, the warning before a conversion, the pictures' style) added to the row's own.
CatalogFamily applicationRow(CatalogFamily row) {
    // The row must come with fileExtension set, as it is dereferenced here without a check. For
    // "ivc" both extension lists become {"ivc"}. The assignments here replace whatever the row
    // already held in these fields, so a value meant for one application only has to be set after
    // this call.
    row.extensions = {*row.fileExtension};
    row.form = CatalogForm::file;
    row.factoryExtensions = {*row.fileExtension};
    row.destinations = kDestinations;
    row.constraints = kConstraints;
    row.offeredAsSource = true;
    row.conversionWarning = kWarning;
    row.blackAndWhiteIcon = CatalogBlackAndWhiteIcon::monochromeIcon;
    row.tint = kTint;
    return row;
}

} // namespace

std::vector<CatalogFamily> iViewRows() {
    std::vector<CatalogFamily> rows;
    // Designated initializers must follow the order in which CatalogFamily declares its fields,
    // and a field left out keeps its default. Only this row sets hasProjects.
    rows.push_back(applicationRow({
        .type = T::iViewMedia,
        .description = "iViewMedia",
        .displayName = "iView MediaPro",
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
        .readerError = CatalogText{"CatalogHelperFactory.IViewError",
                                   "Unable to create the iView MediaPro helper because of an error"},
        .reader = IVCatalogHelper::maker(),
        .viewTagBit = 4096,
        .applicationIconName = "iViewMediaIcon",
    }));
    // Only this row sets a uniform type identifier. Its viewTagBit, 8192, is the single bit next
    // above the 4096 of the row before, so the two stay distinct when combined in a mask; a new
    // row needs a bit of its own.
    rows.push_back(applicationRow({
        .type = T::MediaPro,
        .description = "PhaseOne MediaPro",
        .displayName = "Phase One Media Pro",
        .shortName = "MediaPro",
        .fileExtension = "mpcatalog",
        .applicationName = "Phase One Media Pro",
        .appName = "MediaPro",
        .uniformTypeIdentifier = "com.phaseone.mediaprocatalog",
        .searchTypeKey = "SearchType.MediaPro",
        .iconName = "MediaProCatalog",
        .smallIconName = "MediaProCatalog",
        .monochromeIconName = "MediaPro-BW",
        .shortCode = "mp",
        .descriptor = []() -> std::shared_ptr<const CatalogApp> { return MediaProApp::shared(); },
        .readerError = CatalogText{"CatalogHelperFactory.MediaProError",
                                   "Unable to create the Phase One Media Pro helper because of an error"},
        .reader = MediaProCatalogHelper::maker(),
        .viewTagBit = 8192,
        .applicationIconName = "MediaProIcon",
    }));
    return rows;
}

} // namespace quor::catalog_families
