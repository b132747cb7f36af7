/*
 * Settles the grade by source kind first: a case that returns is final, while a case that breaks
 * leaves the switch and is graded from the stack alone by folderExportQuality.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomConversionQuality.h"

#include "catalog-library/Catalogs/Conversion/Export/FoldersAdjustmentQuality.h"

namespace quor {

AdjustmentConversionQuality lightroomConversionQuality(CatalogType source,
                                                       const ImageAdjustmentStack& stack) {
    using Q = AdjustmentConversionQuality;
    switch (source) {
    case CatalogType::Lightroom:
        return Q::original;
    case CatalogType::CaptureOne:
    case CatalogType::Aperture:
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
        break;
    case CatalogType::NewApplePhotos:
        // Unsupported edits count as well; a stack with neither goes on to the folder export's
        // grading.
        if (stack.hasAnyAdjustment() || stack.hasNonSupportedAdjustments())
            return Q::withLosses;
        break;
    default:
        return Q::unknown;
    }
    return folderExportQuality(stack);
}

} // namespace quor
