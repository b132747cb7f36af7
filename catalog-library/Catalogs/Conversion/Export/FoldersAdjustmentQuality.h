#pragma once

// How faithfully the folder export carries a version's adjustments: local and retouching work is lost
// (withLosses), active global tone, colour and effect settings are only approximated by the copied
// master (approximate), and a version with neither is exact. The answer decides which versions get
// their preview exported. Geometry (crop, straighten, flip, rotation), raw decoding, the camera's
// white balance, structure, levels, noise reduction and the alternative colour mix never change it.

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

namespace quor {

// withLosses, approximate or exact; the first rule that answers wins (unsupported or locally applied
// adjustments, local work, red-eye and corrections lose; then, with develop settings, a
// black-and-white mix or custom sharpening lose, curves, colour, light and effects approximate, and
// an active vignette makes an otherwise exact answer approximate). A group is looked at only when
// its switch is on.
AdjustmentConversionQuality folderExportQuality(const ImageAdjustmentStack& stack);

} // namespace quor
