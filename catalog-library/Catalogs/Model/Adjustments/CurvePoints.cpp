/*
 * Makes the shared empty curve and writes curves and their points as text.
 */
#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"

#include "catalog-library/Catalogs/Model/Adjustments/WhiteBalance.h"

#include <fmt/format.h>

namespace quor {

const std::shared_ptr<const std::vector<CurvePoint>>& CurvePoints::empty() {
    // Default-made curves share this one block, so comparing two of them ends at the pointer test.
    static const auto none = std::make_shared<const std::vector<CurvePoint>>();
    return none;
}

std::string CurvePoints::description() const {
    std::string text = "[";
    for (std::size_t index = 0; index < size(); ++index) {
        if (index > 0)
            text += ", ";
        text += controlPointText((*this)[index]);
    }
    return text + "]";
}

std::string controlPointText(const CurvePoint& point) {
    return fmt::format("ControlPoint[x={:5.3f},y={:5.3f}]", point.x, point.y);
}

bool isIdentityCurve(const CurvePoints& curve) {
    // A vector also converts to CurvePoints, so without a vector overload in view this would call
    // itself.
    return isIdentityCurve(curve.points());
}

} // namespace quor
