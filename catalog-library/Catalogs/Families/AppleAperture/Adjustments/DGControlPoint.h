#pragma once

// One control point of a tone curve, as Aperture archives it in its adjustment data: the neutral
// curve point under the name the archives give its class.

#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"

namespace quor {

using DGControlPoint = CurvePoint;

} // namespace quor
