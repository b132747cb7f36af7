/*
 * Decides whether a crop counts by size alone; a moved origin changes nothing.
 */
#include "catalog-library/Catalogs/Adjustments/GeometryAdjustments.h"

namespace quor {

bool CropAdjustment::hasActiveAdjustments() const
{
    if (isSyntheticFromRotation)
        return false;
    return newSize != originalSize && newSize.width > 0 && newSize.height > 0;
}

} // namespace quor
