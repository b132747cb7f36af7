/*
 * Turns a photo's source white balance into Lightroom's settings entries and the reference values
 * kept beside them. The conversion fixes the reference pair first, then settles on an as-shot,
 * absolute custom or incremental custom result, and last of all turns the finished fields into
 * text entries. That order matters, because the entries are built from the fields once and do not
 * follow later changes to them. Nothing is kept between calls.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomWhiteBalanceConversion.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopEntries.h"
#include "core/Utils/Extensions/Numeric.h"

#include <cmath>
#include <optional>

namespace quor::lightroom_develop {

namespace {

// T0 and t0: the source's own temperature when its white balance changes the image, otherwise the
// nominal temperature of the light the camera recorded.
void setReference(WhiteBalanceConversion& result, const PhotoDevelopmentAdjustment* develop) {
    if (develop && develop->color.wb.hasActiveAdjustments()) {
        // Each value falls back on its own: a tint of 12 without a finite temperature gives 5500
        // and 12.
        result.referenceTemperature = finite(develop->color.wb.temperature()).value_or(5500);
        result.referenceTint = finite(develop->color.wb.tint()).value_or(0);
        return;
    }
    // 5500 stands unless a light source was recorded; the tint is 0 in either case.
    result.referenceTemperature = 5500;
    if (develop && develop->cameraWB.lightSource)
        result.referenceTemperature = static_cast<double>(colorTemperature(*develop->cameraWB.lightSource));
    result.referenceTint = 0;
}

// Appends to the entries, so a second call on the same result would duplicate them. The integer
// pair is left out for an as-shot result: an absolute custom balance yields five entries, an
// as-shot one three.
void writeEntries(WhiteBalanceConversion& result) {
    result.entries.push_back(stringEntry("WhiteBalance", white_balance::name(result.name)));
    const bool custom = result.name != WhiteBalance::asShot;
    if (result.incremental) {
        result.entries.push_back(twoDecimalEntry("CustomIncrementalTemperature", result.temperature));
        result.entries.push_back(twoDecimalEntry("CustomIncrementalTint", result.tint));
        if (custom) {
            result.entries.push_back(integerEntry("IncrementalTemperature", result.temperature));
            result.entries.push_back(integerEntry("IncrementalTint", result.tint));
        }
    } else {
        result.entries.push_back(twoDecimalEntry("CustomTemperature", result.temperature));
        result.entries.push_back(twoDecimalEntry("CustomTint", result.tint));
        if (custom) {
            result.entries.push_back(integerEntry("Temperature", result.temperature));
            result.entries.push_back(integerEntry("Tint", result.tint));
        }
    }
}

// Clears the incremental flag so that writeEntries takes its absolute branch. The two values are
// used only as a pair: if either is missing, the other is dropped too and 5500 and 0 are written.
void asShot(WhiteBalanceConversion& result, std::optional<double> temperature, std::optional<double> tint) {
    result.name = WhiteBalance::asShot;
    result.incremental = false;
    result.adjusted = false;
    if (temperature && tint) {
        result.temperature = *temperature;
        result.tint = lightroomTint(*tint);
    } else {
        result.temperature = 5500;
        result.tint = 0;
    }
}

} // namespace

double lightroomTint(double tint) {
    // Scaling comes before the limit: 40 becomes 60, while 120 becomes 180 and is held to 150.
    return clamped(tint * 150.0 / 100.0, -150.0, 150.0);
}

WhiteBalanceConversion convertWhiteBalance(const PhotoDevelopmentAdjustment* develop, bool useModels,
                                           const MLModelContext* models) {
    WhiteBalanceConversion result;
    setReference(result, develop);
    // Without adjustments the defaults of the result already describe an as-shot balance of 5500
    // and 0, so only the entries remain to be made.
    if (!develop) {
        writeEntries(result);
        return result;
    }
    const auto& wb = develop->color.wb;
    // These two stay optional because the branches below treat a missing value differently,
    // whereas the three sliders after them simply count as 0.
    const auto temperature = finite(wb.temperature());
    const auto tint = finite(wb.tint());
    const double exposure = finite(develop->light.exposure).value_or(0);
    const double saturation = finite(develop->color.saturation).value_or(0);
    const double vibrance = finite(develop->color.vibrance).value_or(0);
    // Read from the context only when a prediction is due.
    std::shared_ptr<const WhiteBalanceMLModel> held;
    // The raw pointer handed out stays valid because `held` owns the model until the function
    // returns. It is null when there is no context or the context gives no model.
    const auto model = [&held, models]() -> const WhiteBalanceMLModel* {
        if (!held && models)
            held = models->whiteBalanceMLModel();
        return held.get();
    };

    if (!wb.isEnabled || !wb.hasActiveAdjustments()) {
        asShot(result, temperature, tint);
    } else if (wb.wbModel() == WBModel::TemperatureAndTint) {
        if (!temperature || !tint) {
            asShot(result, std::nullopt, std::nullopt);
        } else {
            result.name = WhiteBalance::custom;
            result.adjusted = true;
            result.temperature = *temperature;
            result.tint = lightroomTint(*tint);
            if (useModels) {
                const auto* predictor = model();
                // The predictor gets the source tint, not the scaled one. With no predictor or a
                // non-finite prediction, the source temperature is kept.
                const auto predictedTemperature =
                    predictor ? finite(predictor->temperature(*temperature, *tint, exposure)) : std::nullopt;
                const auto predictedTint =
                    predictor ? finite(predictor->tint(*temperature, *tint, exposure)) : std::nullopt;
                result.temperature = predictedTemperature.value_or(*temperature);
                result.tint = predictedTint.value_or(*tint);
            }
        }
    } else if (wb.wbModel() == WBModel::RGBTemperatureAndTint) {
        result.name = WhiteBalance::custom;
        result.incremental = true;
        result.adjusted = true;
        // Zero offsets remain when predictions are off or no model is available; the result still
        // counts as custom and adjusted.
        result.temperature = 0;
        result.tint = 0;
        if (useModels) {
            if (const auto* predictor = model()) {
                // A missing input counts as 0 here and does not turn the result into an as-shot
                // one.
                const double t = temperature.value_or(0);
                const double i = tint.value_or(0);
                result.temperature =
                    finite(predictor->nRGBTemperature(t, i, exposure, saturation, vibrance)).value_or(0);
                result.tint = finite(predictor->nRGBTint(t, i, exposure, saturation, vibrance)).value_or(0);
            }
        }
    } else {
        QUOR_CATALOG_LOG(LogLevel::warning, "convertWhiteBalance",
                         "Unsupported WB model {}. Using an AsShot WB setting for now.",
                         wb_model::displayName(wb.wbModel()));
        asShot(result, std::nullopt, std::nullopt);
    }
    writeEntries(result);
    return result;
}

} // namespace quor::lightroom_develop
