/*
 * Builds effect parameters for the different kinds of Luminar controls and computes the number
 * such a parameter shows. Most colour and tone builders start from plainParameter, which supplies
 * the data type, the value and an optional gradient, and then add their own fields; the others
 * start from an empty parameter, so whatever they do not set stays absent. Temperature and tint
 * are also normalised against an as-shot CCT by two helpers that return nothing when the result
 * would not be a usable number. The functions share no mutable state, so they can be called in any
 * order.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"
#include "core/Utils/Extensions/PathText.h"
#include "raw-bridge/CCT.h"

#include <cmath>

namespace quor {

namespace {

// Decoding and encoding leave "OptionalData" alone for this type.
constexpr std::int64_t plainNumberData = 0;
// Has to equal the dictionary type that encode() tests for, or the file names set by
// textureParameter would not be written.
constexpr std::int64_t resourceData = 6;
// Goes into defaultForNonlinearRaw of each temperature parameter; the tint parameters leave that
// field empty.
constexpr std::int64_t neutralTemperature = 6500;

LuminarGradient temperatureGradient() {
    return {2, LuminarGradient::temperatureColors()};
}
LuminarGradient tintGradient() {
    return {std::nullopt, LuminarGradient::tintColors()};
}
LuminarGradient greyGradient() {
    return {std::nullopt, LuminarGradient::defaultColors()};
}

// Used for the debug log only: 46.5 gives "Optional(46.5)", an empty value "nil".
std::string optionalText(const std::optional<double>& value) {
    return value ? fmt::format("Optional({})", *value) : std::string("nil");
}

// Maps 2000 K, the as-shot temperature t0 and 25000 K to -100, 0 and 100 on a logarithmic curve.
// Returns nothing, after a warning, when the curve has no finite value; the caller still writes
// the temperature itself.
std::optional<double> normalizedTemperature(double temperature, const CCT& cct) {
    const double t0 = cct.temperature();
    // The bounds are strict because t0 - 2000 and 25000 - t0 are both divisors below. Written as a
    // negated range, the test also turns away a NaN.
    if (!(t0 > 2000 && t0 < 25000)) {
        QUOR_CATALOG_LOG(LogLevel::warning, "temperatureParameter(_:cct:)",
                         "The as-shot temperature {} K lies outside 2000...25000 K: the temperature {} K is "
                         "written without a normalised value",
                         t0, temperature);
        return std::nullopt;
    }
    // With t0 = 5000 and 10000 K, a = 5000 * 17000 / (20000 * 3000) = 1.417, and n = 100 *
    // ln(2.417) / ln(6.667), about 46.5. At 2000 K, 1 + a is 0.15, the reciprocal of 6.667, which
    // gives -100.
    const double a = (temperature - t0) * (27000 - 2 * t0) / ((25000 - t0) * (t0 - 2000));
    const double n = 100 * std::log(1 + a) / std::log((25000 - t0) / (t0 - 2000));
    // The logarithm needs 1 + a above 0. With t0 = 5000 that fails from about 1471 K downwards, so
    // temperatures slightly under 2000 K still get a value, one below -100.
    if (!(1 + a > 0) || !std::isfinite(n)) {
        QUOR_CATALOG_LOG(LogLevel::warning, "temperatureParameter(_:cct:)",
                         "The temperature {} K is too far below 2000 K to normalise against {} K: it is "
                         "written without a normalised value",
                         temperature, t0);
        return std::nullopt;
    }
    return n;
}

// Uses one straight line on each side of the as-shot tint t0, so that t0 lands on 0 although the
// two sides differ in length.
std::optional<double> normalizedTint(double tint, const CCT& cct) {
    const double t0 = cct.tint();
    // Strict bounds keep both divisors, 100 - t0 and t0 + 100, above 0.
    if (!(t0 > -100 && t0 < 100)) {
        QUOR_CATALOG_LOG(LogLevel::warning, "tintParameter(_:cct:)",
                         "The as-shot tint {} lies outside -100...100: the tint {} is written without a "
                         "normalised value",
                         t0, tint);
        return std::nullopt;
    }
    // With t0 = 20, a tint of 60 gives 40 * 100 / 80 = 50, and a tint of -40 gives 60 * 100 / 120
    // - 100 = -50. The result is not clamped, so tints beyond 100 in either direction go beyond it
    // here too.
    const double n = tint >= t0 ? (tint - t0) * 100 / (100 - t0) : (tint + 100) * 100 / (t0 + 100) - 100;
    // Catches a tint that is itself infinite or NaN; unlike the range check above, this logs
    // nothing.
    if (!std::isfinite(n))
        return std::nullopt;
    return n;
}

// The common start of the gradient-backed builders. An empty value stays empty rather than
// becoming 0, which the as-shot builders rely on when there is no CCT.
LuminarEffectParameter plainParameter(std::optional<LuminarGradient> gradient, std::optional<double> value) {
    LuminarEffectParameter parameter;
    parameter.gradient = std::move(gradient);
    parameter.optionalDataType = plainNumberData;
    parameter.value = value;
    parameter.valueFill = false;
    return parameter;
}

} // namespace

std::optional<double> LuminarEffectParameter::effectiveValue() const {
    if (!value)
        return std::nullopt;
    // Undoes the scaling of exposureParameter: a stored 30 with the multiplier 0.05 shows as 1.5.
    const double scaled = numberMultiplier ? *value * *numberMultiplier : *value;
    // Also covers a stored value that is infinite or NaN without any multiplier.
    if (!std::isfinite(scaled))
        return std::nullopt;
    return scaled;
}

// The data type and value are plain arguments, so both are present in the result, even as 0. No
// multiplier is set, so effectiveValue() returns the value unscaled.
LuminarEffectParameter LuminarEffectParameter::make(
    std::optional<LuminarGradient> gradient, std::optional<bool> hidden, std::optional<std::string> name,
    std::int64_t optionalDataType, double value, std::optional<std::vector<std::string>> discreteValues,
    std::optional<std::int64_t> discreteValuesMultiplier, std::optional<bool> skipUpdateLowResOnChange,
    std::optional<std::string> type, std::optional<std::string> viewControllerType) {
    LuminarEffectParameter parameter;
    parameter.gradient = std::move(gradient);
    parameter.hidden = hidden;
    parameter.name = std::move(name);
    parameter.optionalDataType = optionalDataType;
    parameter.value = value;
    parameter.discreteValues = std::move(discreteValues);
    parameter.discreteValuesMultiplier = discreteValuesMultiplier;
    parameter.skipUpdateLowResOnChange = skipUpdateLowResOnChange;
    parameter.type = std::move(type);
    parameter.viewControllerType = std::move(viewControllerType);
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::asShotTemperatureParameter(const std::optional<CCT>& cct) {
    LuminarEffectParameter parameter =
        plainParameter(temperatureGradient(), cct ? std::optional<double>(cct->temperature()) : std::nullopt);
    // The as-shot temperature is the zero point of the normalised scale. The 0 is set even without
    // a CCT, when the value itself is absent.
    parameter.normalizedValue = 0.0;
    parameter.nonlinearForRaw = true;
    parameter.defaultForNonlinearRaw = neutralTemperature;
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::asShotTintParameter(const std::optional<CCT>& cct) {
    LuminarEffectParameter parameter =
        plainParameter(tintGradient(), cct ? std::optional<double>(cct->tint()) : std::nullopt);
    parameter.normalizedValue = 0.0;
    parameter.nonlinearForRaw = false;
    return parameter;
}

// Takes the normalised value as given, without checking it against the temperature;
// temperatureParameter is the variant that computes it.
LuminarEffectParameter
LuminarEffectParameter::rawTemperatureParameter(double temperature, std::optional<double> normalizedValue) {
    LuminarEffectParameter parameter = plainParameter(temperatureGradient(), temperature);
    parameter.normalizedValue = normalizedValue;
    parameter.nonlinearForRaw = true;
    parameter.defaultForNonlinearRaw = neutralTemperature;
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::temperatureParameter(double temperature,
                                                                    const std::optional<CCT>& cct) {
    // Without a CCT there is no zero point to measure from, so the helper is not called and no
    // warning is logged.
    const std::optional<double> normalized = cct ? normalizedTemperature(temperature, *cct) : std::nullopt;
    QUOR_CATALOG_LOG(LogLevel::debug, "temperatureParameter(_:cct:)",
                     ">>> NormalizedValue n = {} for temperature {} and {}", optionalText(normalized),
                     temperature, cct ? "Optional(" + cct->description() + ")" : std::string("nil"));
    return rawTemperatureParameter(temperature, normalized);
}

// Shares the gradient and the default with the raw variant, but leaves normalizedValue and
// nonlinearForRaw absent, which is not the same as 0 and false.
LuminarEffectParameter LuminarEffectParameter::developTemperatureParameter(double temperature) {
    LuminarEffectParameter parameter = plainParameter(temperatureGradient(), temperature);
    parameter.defaultForNonlinearRaw = neutralTemperature;
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::tintParameter(double tint, const std::optional<CCT>& cct) {
    LuminarEffectParameter parameter = plainParameter(tintGradient(), tint);
    // The value keeps the tint as passed in; only the normalised value depends on the CCT.
    parameter.normalizedValue = cct ? normalizedTint(tint, *cct) : std::nullopt;
    parameter.nonlinearForRaw = false;
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::exposureParameter(double exposure) {
    constexpr double stopsPerUnit = 0.05;
    // Dividing here and storing the same constant as the multiplier keeps the shown number equal
    // to the exposure: 1.5 is stored as about 30 and shown as 30 * 0.05. Both uses must change
    // together.
    LuminarEffectParameter parameter = plainParameter(greyGradient(), exposure / stopsPerUnit);
    parameter.numberFormat = "0.00";
    parameter.numberMultiplier = stopsPerUnit;
    return parameter;
}

// Starts from an empty parameter instead of plainParameter, so gradient and valueFill stay absent.
LuminarEffectParameter LuminarEffectParameter::colorMethodParameter() {
    LuminarEffectParameter parameter;
    parameter.hidden = true;
    parameter.name = "Method";
    parameter.optionalDataType = plainNumberData;
    parameter.value = 0.0;
    parameter.discreteValues = std::vector<std::string>{"Auto #1", "Auto #2", "Manual"};
    return parameter;
}

LuminarEffectParameter
LuminarEffectParameter::hslParameter(ExtendedColorAdjustmentSubLayer::ColorChannelColors channel,
                                     ExtendedColorAdjustmentSubLayer::ColorChannelComponent component,
                                     double value) {
    const auto& table = ExtendedColorAdjustmentSubLayer::channelGradients();
    std::optional<LuminarGradient> gradient;
    // Both lookups may miss, as the table need not hold each pair of channel and component; the
    // grey gradient then stands in.
    if (const auto colour = table.find(channel); colour != table.end())
        if (const auto found = colour->second.find(component); found != colour->second.end())
            gradient = found->second;
    LuminarEffectParameter parameter = plainParameter(gradient ? *gradient : greyGradient(), value);
    const std::string componentName(luminar_vocabulary::rawValue(component));
    // The component's text serves as name and history prefix alike. The channel influences nothing
    // but the gradient.
    parameter.name = componentName;
    parameter.historyPrefix = componentName;
    return parameter;
}

LuminarEffectParameter
LuminarEffectParameter::bwChannelParameter(BWChannelsAdjustmentSubLayer::Parameter which, double value) {
    using Colour = BWChannelsAdjustmentSubLayer::BWChannelColors;
    const std::optional<Colour> colour = BWChannelsAdjustmentSubLayer::channelColor(which);
    // A parameter that belongs to no colour channel is the "Apply" case, and the value passed in
    // is ignored.
    if (!colour) {
        LuminarEffectParameter apply;
        apply.optionalDataType = plainNumberData;
        apply.value = 0.0;
        return apply;
    }
    struct Shown {
        const char* name;
        const char* colour;
    };
    const Shown shown = [&]() -> Shown {
        switch (*colour) {
        case Colour::Blue:
            return {"Blue", "#004dff"};
        case Colour::Cyan:
            return {"Cyan", "#00fff6"};
        case Colour::Green:
            return {"Green", "#00ff10"};
        case Colour::Red:
            return {"Red", "#ff0000"};
        case Colour::Violet:
            return {"Magenta", "#ff00c3"};
        case Colour::Yellow:
            // Yellow leaves the switch for the return below it, which also gives the lambda a
            // result on every path.
            break;
        }
        return {"Yellow", "#fcff00"};
    }();
    LuminarEffectParameter parameter =
        plainParameter(LuminarGradient{std::nullopt, {"#404243", shown.colour}}, value);
    parameter.name = shown.name;
    // Relies on the declaration order of the enumerators: everything from sBlue onwards counts as
    // saturation, everything before it as luminance. Reordering them would change prefixes and
    // ranges without a compile error.
    const bool saturation = which >= BWChannelsAdjustmentSubLayer::Parameter::sBlue;
    parameter.historyPrefix = saturation ? "Saturation" : "Luminance";
    if (saturation) {
        // Only saturation gets a visible range; for luminance both limits stay absent.
        parameter.visibleMin = 0.0;
        parameter.visibleMax = 200.0;
    }
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::comboboxParameter(std::string name,
                                                                 std::vector<std::string> discreteValues,
                                                                 std::optional<bool> hidden) {
    // Neither a value nor a data type is set, so effectiveValue() returns nothing for such a
    // parameter.
    LuminarEffectParameter parameter;
    parameter.name = std::move(name);
    parameter.discreteValues = std::move(discreteValues);
    parameter.hidden = hidden;
    parameter.type = "Combobox";
    return parameter;
}

LuminarEffectParameter
LuminarEffectParameter::valueParameter(std::string name, std::optional<double> value,
                                       std::optional<std::vector<std::string>> discreteValues,
                                       std::optional<bool> hidden, std::optional<std::string> type) {
    LuminarEffectParameter parameter;
    parameter.name = std::move(name);
    parameter.value = value;
    parameter.discreteValues = std::move(discreteValues);
    parameter.hidden = hidden;
    parameter.type = std::move(type);
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::checkboxParameter(std::string name, bool isOn,
                                                                 std::optional<std::int64_t> optionalDataType,
                                                                 std::optional<bool> hidden) {
    LuminarEffectParameter parameter;
    parameter.name = std::move(name);
    parameter.value = isOn ? 10.0 : 0.0;
    // Passed through as given: an empty type stays absent instead of turning into 0.
    parameter.optionalDataType = optionalDataType;
    parameter.hidden = hidden;
    parameter.type = "Checkbox";
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::textureParameter(std::string origFileName,
                                                                std::string cachedFileName) {
    LuminarEffectParameter parameter;
    // The type and the dictionary belong together, since encode() picks the member to write by
    // this number.
    parameter.optionalDataType = resourceData;
    parameter.value = 0.0;
    parameter.optionalDataAsStringDictionary = std::map<std::string, std::string>{
        {"MPParameterOptionalDataOrigFileNameKey", std::move(origFileName)},
        {"MPCachedFileNameOptionalDataKey", std::move(cachedFileName)}};
    return parameter;
}

LuminarEffectParameter LuminarEffectParameter::skyTextureParameter(std::string origFileName,
                                                                   std::string_view texturePath) {
    // Only the last path component enters the cached name: "a/b/sky.jpg" gives
    // "MIPLResource_%-%SkyTextures%-%sky.jpg".
    return textureParameter(std::move(origFileName),
                            "MIPLResource_%-%SkyTextures%-%" + lastPathComponent(texturePath));
}

LuminarEffectParameter LuminarEffectParameter::skySFXScreenParameter(std::string origFileName,
                                                                     std::string_view texturePath) {
    // Differs from the sky texture only in the prefix, which has one more segment, "Screen".
    return textureParameter(std::move(origFileName),
                            "MIPLResource_%-%SkySFX%-%Screen%-%" + lastPathComponent(texturePath));
}

} // namespace quor
