/*
 * Turns a neutral adjustment into model inputs, asks the virtual prediction methods and assembles
 * their answers. The white-balance and exposure drivers first reduce the source white balance to
 * kelvin and tint through sourceTemperatureAndTint(), while the dynamic-range driver reads only
 * light values. White balance is all or nothing, whereas exposure and dynamic range fall back
 * value by value. The grey overloads just pad missing channels with 0 and forward to one protected
 * virtual method. The only shared state is the installed camera correction, kept behind a mutex.
 */
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"

#include "catalog-library/Catalogs/Model/Adjustments/CorrelatedColorTemperature.h"
#include "catalog-library/QuorCatalogKit.h"

#include <mutex>

namespace quor {

namespace {

// Kelvin. Also the result when an active white balance holds no usable temperature.
constexpr double defaultTemperature = 5500;

// Runs one step of a driver: an error is logged under the driver's name and passed on.
template <class F>
auto logged(const char* driver, const char* message, F&& step) -> decltype(step()) {
    // The bare throw passes on the original exception object, so callers can still catch its
    // concrete type. Anything not derived from std::exception goes through without a log line.
    try {
        return step();
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, driver, "{}{}", message, error.what());
        throw;
    }
}

constexpr const char* mlFailure = "Failed to invoke ML models because of error: ";
constexpr const char* correctedFailure = "Failed to invoke Camera Corrected ML models because of error: ";

std::mutex& correctionMutex() {
    static std::mutex mutex;
    return mutex;
}

// A function-local static is built on first use, so a correction can be installed even while other
// static objects are still being initialised. Hold correctionMutex() whenever this reference is
// read or written.
CameraXYZCorrection& correctionSlot() {
    static CameraXYZCorrection correction;
    return correction;
}

// X and Z are relative to a luminance Y of 1, which is why the models need to predict only two
// numbers.
XYZColor whitePoint(double X, double Z) {
    XYZColor color;
    color._X = X;
    color._Y = 1;
    color._Z = Z;
    color._alpha = 1;
    color._scaled = false;
    return color;
}

} // namespace

double lightSourceTemperature(std::optional<EXIFLightSource> lightSource) {
    // Without a light source the reference is daylight; with one, the light source's own temperature.
    if (!lightSource)
        return defaultTemperature;
    return static_cast<double>(colorTemperature(*lightSource));
}

SourceTemperatureAndTint sourceTemperatureAndTint(const PhotoDevelopmentAdjustment& adjustment) {
    const auto& wb = adjustment.color.wb;
    // With an inactive white balance, any temperature or tint stored in it is ignored.
    if (!wb.hasActiveAdjustments())
        return {lightSourceTemperature(adjustment.cameraWB.lightSource), 0};
    double temperature = defaultTemperature;
    // There is no default case: a model not listed here keeps 5500. A new WBModel with its own
    // temperature scale needs a case, or its temperature is silently dropped.
    switch (wb.wbModel()) {
    case WBModel::TemperatureAndTint:
    case WBModel::ApertureNaturalGray:
    case WBModel::ApertureSkinTones:
        temperature = wb.temperature().value_or(defaultTemperature);
        break;
    case WBModel::RGBTemperatureAndTint:
        // The stored number is on the RGB scale and must not reach the models as kelvin. Without
        // one, 5500 stays.
        if (const auto rgb = wb.temperature())
            temperature = kelvinFromRGBTemperature(*rgb);
        break;
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG:
        // Two things can be absent, the triple and a colour temperature for it; either way 5500
        // stays.
        if (const auto xyz = wb.xyzCaptureOneRAW())
            if (const auto cct = correlatedColorTemperature(xyz->X, xyz->Y, xyz->Z))
                temperature = cct->temperature;
        break;
    }
    // The tint is taken the same way for every model. An active TemperatureAndTint balance with
    // tint 10 and no temperature gives {5500, 10}.
    return {temperature, wb.tint().value_or(0)};
}

void setCameraXYZCorrection(CameraXYZCorrection correction) {
    std::lock_guard lock(correctionMutex());
    // Replaces the earlier correction; an empty function removes it.
    correctionSlot() = std::move(correction);
}

std::optional<XYZColor> cameraCorrectedXYZ(const std::string& path, const XYZColor& xyz) {
    CameraXYZCorrection correction;
    {
        // Only the copy is made under the lock. The correction then runs unlocked, so it may take
        // long or call setCameraXYZCorrection() itself without deadlock, and it can run on several
        // threads at once.
        std::lock_guard lock(correctionMutex());
        correction = correctionSlot();
    }
    // Calling an empty std::function would throw, so it is tested first.
    return correction ? correction(path, xyz) : std::nullopt;
}

// MARK: White balance

std::optional<XYZColor> WhiteBalanceMLModel::allXYZPredictions(const PhotoDevelopmentAdjustment* adjustment,
                                                               CameraMake cameraMake) const {
    if (!adjustment)
        return std::nullopt;
    const auto source = sourceTemperatureAndTint(*adjustment);
    const double exposure = adjustment->light.exposure.value_or(0);
    return logged("allXYZPredictions(adjustment:cameraMake:)", mlFailure, [&]() -> std::optional<XYZColor> {
        const auto X = triX(cameraMake, source.temperature, source.tint, exposure);
        // Tests for a missing answer, not for zero: a predicted 0 counts as a value.
        if (!X)
            return std::nullopt;
        const auto Z = triZ(cameraMake, source.temperature, source.tint, exposure);
        if (!Z)
            return std::nullopt;
        return whitePoint(*X, *Z);
    });
}

std::optional<XYZColor>
WhiteBalanceMLModel::allXYZCameraCorrectedPredictions(const PhotoDevelopmentAdjustment* adjustment,
                                                      CameraMake cameraMake,
                                                      const std::optional<std::string>& path) const {
    if (!adjustment || !path)
        return std::nullopt;
    const auto source = sourceTemperatureAndTint(*adjustment);
    const double exposure = adjustment->light.exposure.value_or(0);
    const char* driver = "allXYZCameraCorrectedPredictions(adjustment:cameraMake:path:)";
    const auto corrected = logged(driver, correctedFailure, [&]() -> std::optional<XYZColor> {
        const auto X = triXCorr(cameraMake, source.temperature, source.tint, exposure);
        if (!X)
            return std::nullopt;
        const auto Z = triZCorr(cameraMake, source.temperature, source.tint, exposure);
        if (!Z)
            return std::nullopt;
        return whitePoint(*X, *Z);
    });
    // A missing corrected prediction ends here with nothing; the plain models are not tried. They
    // serve only when the camera correction below gives no colour.
    if (!corrected)
        return std::nullopt;
    if (auto color = cameraCorrectedXYZ(*path, *corrected))
        return color;
    return logged(driver, correctedFailure, [&] { return allXYZPredictions(adjustment, cameraMake); });
}

// MARK: Exposure and dynamic range

ExposurePredictions ExposureMLModel::allPredictions(const PhotoDevelopmentAdjustment* adjustment) const {
    if (!adjustment)
        return {};
    const auto source = sourceTemperatureAndTint(*adjustment);
    const double exposureIn = adjustment->light.exposure.value_or(0);
    const double contrastIn = adjustment->light.contrast.value_or(0);
    const double saturationIn = adjustment->color.saturation.value_or(0);
    const double vibranceIn = adjustment->color.vibrance.value_or(0);
    return logged("allPredictions(adjustment:)", mlFailure, [&] {
        const double t = source.temperature;
        const double ti = source.tint;
        ExposurePredictions result;
        // Each call gets the source values, never an earlier prediction. If exposure 0.5 is
        // predicted as 0.8, contrast is still asked with 0.5; if there is no answer, 0.5 itself is
        // kept.
        result.exposure = exposure(t, ti, exposureIn, contrastIn).value_or(exposureIn);
        result.contrast = contrast(t, ti, exposureIn, contrastIn).value_or(contrastIn);
        result.saturation = saturation(t, ti, exposureIn, saturationIn, vibranceIn).value_or(saturationIn);
        result.vibrance = vibrance(t, ti, exposureIn, saturationIn, vibranceIn).value_or(vibranceIn);
        return result;
    });
}

DynamicRangePredictions
DynamicRangeMLModel::allPredictions(const PhotoDevelopmentAdjustment* adjustment) const {
    if (!adjustment)
        return {};
    const auto& light = adjustment->light;
    const double e = light.exposure.value_or(0);
    const double br = light.brightness.value_or(0);
    const double hi = light.highlights.value_or(0);
    const double sh = light.shadows.value_or(0);
    const double bl = light.blacks.value_or(0);
    const double wh = light.whites.value_or(0);
    return logged("allPredictions(adjustment:)", mlFailure, [&] {
        DynamicRangePredictions result;
        // Blacks come before whites in the arguments. All six are doubles, so a swap would compile
        // and quietly change the predictions. Brightness is an input only and has no prediction of
        // its own.
        result.highlights = highlights(e, br, hi, sh, bl, wh).value_or(hi);
        result.shadows = shadows(e, br, hi, sh, bl, wh).value_or(sh);
        result.whites = whites(e, br, hi, sh, bl, wh).value_or(wh);
        result.blacks = blacks(e, br, hi, sh, bl, wh).value_or(bl);
        return result;
    });
}

// MARK: Grey

std::optional<double> ExposureGreyMLModel::exposure(double red, double green, double blue, double exposure,
                                                    double contrast) const {
    // The braces fill GreyChannels by position, so the order must follow its fields. The overloads
    // differ only in argument count: five, eight or ten.
    return greyExposure({red, green, blue, 0, 0, 0, 0, 0}, exposure, contrast);
}

std::optional<double> ExposureGreyMLModel::contrast(double red, double green, double blue, double exposure,
                                                    double contrast) const {
    return greyContrast({red, green, blue, 0, 0, 0, 0, 0}, exposure, contrast);
}

std::optional<double> ExposureGreyMLModel::exposure(double red, double green, double blue, double cyan,
                                                    double yellow, double magenta, double exposure,
                                                    double contrast) const {
    return greyExposure({red, green, blue, cyan, yellow, magenta, 0, 0}, exposure, contrast);
}

std::optional<double> ExposureGreyMLModel::contrast(double red, double green, double blue, double cyan,
                                                    double yellow, double magenta, double exposure,
                                                    double contrast) const {
    return greyContrast({red, green, blue, cyan, yellow, magenta, 0, 0}, exposure, contrast);
}

std::optional<ColorMix> ColorMixMLModel::colorMix(double red, double green, double blue, double exposure,
                                                  double contrast) const {
    return greyMix({red, green, blue, 0, 0, 0, 0, 0}, exposure, contrast);
}

std::optional<ColorMix> ColorMixMLModel::colorMix(double red, double green, double blue, double cyan,
                                                  double yellow, double magenta, double exposure,
                                                  double contrast) const {
    return greyMix({red, green, blue, cyan, yellow, magenta, 0, 0}, exposure, contrast);
}

std::optional<ColorMix> ColorMixMLModel::colorMix(const ColorMix& from, double exposure,
                                                  double contrast) const {
    // Yellow precedes magenta, as in GreyChannels. The mix's source and type are not passed on, so
    // the model sees only numbers.
    return greyMix({from.redValue, from.greenValue, from.blueValue, from.cyanValue, from.yellowValue,
                    from.magentaValue, from.orangeValue, from.purpleValue},
                   exposure, contrast);
}

// Exposure and contrast have no influence here, and there is an answer for every input.
std::optional<ColorMix> EyeGreyMixMLModel::greyMix(const GreyChannels& channels, double, double) const {
    ColorMix mix;
    mix.source = source;
    mix.type = ColorMixType::FullColorMix;
    mix.redValue = channels.red;
    mix.greenValue = channels.green;
    mix.blueValue = channels.blue;
    mix.cyanValue = channels.cyan;
    mix.yellowValue = channels.yellow;
    mix.magentaValue = channels.magenta;
    mix.orangeValue = channels.orange;
    mix.purpleValue = channels.purple;
    return mix;
}

// The source is needed by the grey-mix model, which stamps it on each mix it returns. That member
// is held through the ColorMixMLModel interface so setGrayMixMLModel() can swap in another kind;
// callers holding the old pointer keep it alive.
EyeMLModelContext::EyeMLModelContext(CatalogType source)
    : _source(source), _whiteBalanceMLModel(std::make_shared<const EyeWhiteBalanceMLModel>()),
      _exposureMLModel(std::make_shared<const EyeExposureMLModel>()),
      _dynamicRangeMLModel(std::make_shared<const EyeDynamicRangeMLModel>()),
      _exposureGreyMLModel(std::make_shared<const EyeExposureGreyMLModel>()),
      _grayMixMLModel(std::make_shared<const EyeGreyMixMLModel>(source)) {}

} // namespace quor
