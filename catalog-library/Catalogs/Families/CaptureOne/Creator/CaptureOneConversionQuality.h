#pragma once

// How faithfully a version's edits survive the move into Capture One. A Capture One source keeps its
// own settings (original); only Aperture, Luminar 4, Luminar AI and Photos sources are graded, every
// other kind (Lightroom Classic among them) is unknown. Photos develop settings always lose; then
// local work, retouching, corrections and vignettes lose, a black-and-white mix, a white-balance
// preset, curves, colour, light and effects approximate, custom sharpening loses, and the rest is
// exact. Geometry, raw decoding, structure, levels and the camera's white balance never count, and a
// group that is switched off is passed over.

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

namespace quor {

AdjustmentConversionQuality captureOneConversionQuality(CatalogType source,
                                                        const ImageAdjustmentStack& stack);

} // namespace quor
