#pragma once

// The white balance of a converted version as Lightroom Classic stores it: absolute (a temperature in
// kelvin and a tint on Lightroom's ±150 scale) or incremental (offsets from the image's own white
// balance), chosen by the source's white-balance model; every model that maps onto neither becomes
// the camera's own white balance ("As Shot"). Also the reference temperature and tint the exposure
// predictions take.
//
// A value that is not finite counts as absent. An active temperature-and-tint balance that lacks its
// temperature or its tint is written as a switched-off one is, since nothing could stand in for the
// missing value.

#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/Adjustments/WhiteBalance.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quor::lightroom_develop {

struct WhiteBalanceConversion {
    // custom or asShot.
    WhiteBalance name = WhiteBalance::asShot;
    bool incremental = false;
    // T and t, or IT and It in incremental mode.
    double temperature = 5500;
    double tint = 0;
    // Counts as a develop adjustment of the version.
    bool adjusted = false;
    // T0 and t0 of the exposure predictions.
    double referenceTemperature = 5500;
    double referenceTint = 0;
    // "WhiteBalance = …", then the custom or incremental values.
    std::vector<std::string> entries;
};

// The value when it is a finite number; NaN and infinities are no value.
inline std::optional<double> finite(std::optional<double> value) {
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// The source tint (−100…100) on Lightroom's scale: × 150 ÷ 100, held to −150…150.
double lightroomTint(double tint);

// `models` is asked for its white-balance model only when `useModels` is on and a prediction is due;
// a prediction that throws passes its error on. Logs a warning for a model Lightroom cannot take.
WhiteBalanceConversion convertWhiteBalance(const PhotoDevelopmentAdjustment* develop, bool useModels,
                                           const MLModelContext* models);

} // namespace quor::lightroom_develop
