#pragma once

// How faithfully a version's edits survive the move into Lightroom Classic. A Lightroom source keeps
// its own settings (original); only Capture One, Aperture, Luminar 4, Luminar AI and Photos sources
// have a translation, every other kind is unknown; Photos edits never map exactly (any adjustment
// loses); otherwise the grading of the adjustment stack that the folder export also uses.

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

namespace quor {

AdjustmentConversionQuality lightroomConversionQuality(CatalogType source, const ImageAdjustmentStack& stack);

} // namespace quor
