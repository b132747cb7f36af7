/*
 * Reports active geometry when the combined rotation differs from the original's, or when one of
 * three optional adjustments passes.
 */
#include "catalog-library/Catalogs/Adjustments/EmptyImageAdjustmentStack.h"

namespace quor {

namespace {
template <class Adjustment>
bool passes(const std::optional<Adjustment>& adjustment)
{
    // The enabled flag is tested here because hasActiveAdjustments() ignores it.
    return adjustment && adjustment->isEnabled && adjustment->hasActiveAdjustments();
}
} // namespace

bool EmptyImageAdjustmentStack::hasActiveGeometryAdjustments() const
{
    if (_combinedRotation != _originalImageRotation)
        return true;
    return passes(_cropAdjustment) || passes(_straightenAdjustment) || passes(_flipAdjustment);
}

} // namespace quor
