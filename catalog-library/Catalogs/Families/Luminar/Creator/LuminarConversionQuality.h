#pragma once

// How faithfully a version's edits survive the move into Luminar. A Luminar 4 source keeps its own
// edit state (original) unless it has masks or several layers, which Luminar's single-state history
// cannot hold (losses); a Luminar AI source is approximate at best, and loses with masks, several
// layers or any native tool. Photos edits always lose. Capture One, Aperture and Lightroom stacks are
// graded from their neutral form: local work, retouching, corrections, vignettes, a black-and-white
// mix, custom sharpening and a neutral luma curve lose; curves, colour, light and effects
// approximate; the rest is exact. Every other source is unknown. Geometry, raw decoding, structure,
// levels and the camera's white balance never count, and a group that is switched off is passed over.

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

namespace quor {

class ImageAdjustmentStack;

AdjustmentConversionQuality luminarConversionQuality(CatalogType source, const ImageAdjustmentStack& stack);

} // namespace quor
