#pragma once

// The crop and straighten of a converted version as Lightroom Classic stores them: four edges as
// fractions of the uncropped image and an angle in the develop-settings text, and the cropped size
// in the develop-settings row.
//
// Four cases: nothing; a straightening alone (the crop keeps the master's proportions and is sized
// from the angle, with the single-precision ceilings Lightroom itself applies); a crop alone; a crop
// with a straightening (enabled or not: its rotation is used either way). Nothing is written, and a
// warning is logged, when an edge would not be a finite number (a frame of size 0) or when a
// straightening alone comes without the master's pixel size; the version then counts as uncropped.
// A rotation that is not finite counts as no straightening.

#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "core/Geometry/Size.h"

#include <optional>
#include <string>
#include <vector>

namespace quor::lightroom_develop {

struct CropConversion {
    std::vector<std::string> entries;
    bool cropped = false;
    double croppedWidth = 0;
    double croppedHeight = 0;
    // Where the version's hasDevelopAdjustmentsEx starts: 1 for an enabled crop, −1 otherwise.
    int startingHasDevelopAdjustmentsEx = -1;
};

// `masterPixelSize` is used only for a straightening without crop.
CropConversion convertCrop(const std::optional<CropAdjustment>& crop,
                           const std::optional<StraightenAdjustment>& straighten,
                           const std::optional<Size>& masterPixelSize);

// The cropped width as the row stores it: the shortest decimal that reads back as the same double,
// with at least one digit after the point ("5705.0"); "uncropped" for an uncropped version.
std::string croppedWidthText(const CropConversion& conversion);

} // namespace quor::lightroom_develop
