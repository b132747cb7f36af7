/*
 * Builds the develop effect of a Luminar state from a neutral adjustment stack: its parameters,
 * their groups, the white balance presets and the selected one. effects picks the raw or the
 * common effect from the stack, effect assembles it, and parameters computes the numbers. There
 * the sliders are gathered first, then the white balance is settled, and its source values feed
 * the exposure and contrast predictions. The models are optional throughout: without a model, or
 * when a prediction yields nothing, the source value is written instead.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopEffects.h"

#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "raw-bridge/CCT.h"

namespace quor {

namespace luminar_predictions {

// Missing, NaN and infinite values all give the fallback, so a broken number never reaches a model
// or the written state: NaN with a fallback of 6500 gives 6500.
double sliderValue(const std::optional<double>& value, double fallback) {
    return value && std::isfinite(*value) ? *value : fallback;
}

} // namespace luminar_predictions

namespace luminar_develop_effects {

namespace {

using luminar_predictions::bestEffort;
using luminar_predictions::sliderValue;
using Parameter = DevelopAdjustmentSubLayer::Parameter;

// The starting temperature of a raw image when no CCT is given.
constexpr double neutralRawTemperature = 6500;

std::string key(Parameter parameter) {
    return std::string(luminar_vocabulary::rawValue(parameter));
}

// The base of the other slider builders in this file; they add their gradient and flags to what it
// returns.
LuminarEffectParameter number(double value) {
    LuminarEffectParameter parameter;
    parameter.optionalDataType = 0;
    parameter.value = value;
    return parameter;
}

LuminarEffectParameter greySlider(double value) {
    LuminarEffectParameter parameter = number(value);
    parameter.gradient = LuminarGradient{std::nullopt, LuminarGradient::defaultColors()};
    parameter.valueFill = false;
    return parameter;
}

// The two optionals are passed through as they are, so an empty one stays unset in the parameter
// and is not turned into 0 or false.
LuminarEffectParameter tintSlider(double value, std::optional<double> normalizedValue,
                                  std::optional<bool> nonlinearForRaw) {
    LuminarEffectParameter parameter = number(value);
    parameter.gradient = LuminarGradient{std::nullopt, LuminarGradient::tintColors()};
    parameter.valueFill = false;
    parameter.normalizedValue = normalizedValue;
    parameter.nonlinearForRaw = nonlinearForRaw;
    return parameter;
}

// Unlike sliderValue it puts nothing in place of a bad number: the optional normalised value is
// then left out.
std::optional<double> finiteOrNothing(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// The source values every parameter is made from.
struct Sources {
    // parameters fills this struct by position, with a plain list of doubles. Reordering or
    // inserting a field here without changing that list would still compile and would swap sliders
    // silently.
    double exposure = 0, contrast = 0, highlights = 0, shadows = 0, blacks = 0, whites = 0;
    double saturation = 0, vibrance = 0;
};

// Keeps what is written apart from what the predictions read. temperature and tint may already be
// model results, while T and t are the values from before any model, so one prediction is not fed
// into another.
struct WhiteBalanceParameters {
    LuminarEffectParameter temperature, tint;
    double T = 0, t = 0; // the source values the later predictions see
};

// For a source with no white balance to write. The starting values still go along, because the
// exposure and contrast predictions need a temperature and a tint.
WhiteBalanceParameters asShot(const std::optional<CCT>& cct, double T0, double t0) {
    return {LuminarEffectParameter::asShotTemperatureParameter(cct),
            LuminarEffectParameter::asShotTintParameter(cct), T0, t0};
}

// Takes the first source that applies: the native record, then the develop adjustment's white
// balance if it is switched on, then as shot.
WhiteBalanceParameters rawWhiteBalance(const std::optional<PhotoDevelopmentAdjustment>& develop,
                                       const std::optional<LuminarNativeRecords>& natives, const Sources& s,
                                       const MLModelContext* mlContext, const std::optional<CCT>& cct,
                                       double T0, double t0) {
    // The cast gives null for a missing record and for a record of another type alike; both move
    // on to the develop adjustment.
    if (const auto* wb = dynamic_cast<const LuminarWBTemperature*>(
            luminar_state_building::record(natives, LayerStateIdentifier::DevelopAdjustmentSubLayer))) {
        WhiteBalanceParameters result;
        result.temperature = LuminarEffectParameter::rawTemperatureParameter(
            sliderValue(wb->temperature), finiteOrNothing(wb->n_temperature));
        result.tint = tintSlider(sliderValue(wb->tint), finiteOrNothing(wb->n_tint), false);
        // The record's numbers are written without passing through a model, and the later
        // predictions get the starting values, not the record's temperature and tint.
        result.T = T0;
        result.t = t0;
        return result;
    }
    if (develop && develop->color.wb.isEnabled) {
        const auto& wb = develop->color.wb;
        const double T = sliderValue(wb.temperature(), T0);
        const double t = sliderValue(wb.tint(), t0);
        double temperature = T, tint = t;
        // Only a white balance in the temperature and tint model is converted; any other is
        // written as stored. Both predictions take the unconverted T and t, so the tint does not
        // depend on the new temperature. With T = 5200 and no ML context, 5200 is written.
        if (wb.wbModel() == WBModel::TemperatureAndTint && mlContext) {
            if (const auto model = mlContext->whiteBalanceMLModel()) {
                temperature = bestEffort([&] { return model->temperature(T, t, s.exposure); }).value_or(T);
                tint = bestEffort([&] { return model->tint(T, t, s.exposure); }).value_or(t);
            }
        }
        return {LuminarEffectParameter::temperatureParameter(temperature, cct),
                LuminarEffectParameter::tintParameter(tint, cct), T, t};
    }
    return asShot(cct, T0, t0);
}

// The counterpart for the common effect: it works with the RGB temperature and does not look at
// native records.
WhiteBalanceParameters commonWhiteBalance(const std::optional<PhotoDevelopmentAdjustment>& develop,
                                          const Sources& s, const MLModelContext* mlContext,
                                          const std::optional<CCT>& cct, double T0, double t0) {
    if (!develop)
        return asShot(cct, T0, t0);
    const auto& wb = develop->color.wb;
    const double T = sliderValue(wb.rgbTemperature(), T0);
    const double t = sliderValue(wb.tint(), t0);
    double temperature = T, tint = t;
    // These predictions also take saturation and vibrance, which the raw ones do not, so the
    // sources must be filled before this is called.
    if (mlContext) {
        if (const auto model = mlContext->whiteBalanceMLModel()) {
            temperature = bestEffort([&] {
                              return model->nRGBTemperature(T, t, s.exposure, s.saturation, s.vibrance);
                          }).value_or(T);
            tint = bestEffort([&] {
                       return model->nRGBTint(T, t, s.exposure, s.saturation, s.vibrance);
                   }).value_or(t);
        }
    }
    // The empty braces leave nonlinearForRaw unset, which differs from the false that the native
    // raw tint carries.
    return {LuminarEffectParameter::developTemperatureParameter(temperature),
            tintSlider(tint, std::nullopt, {}), T, t};
}

} // namespace

// The stack may be null: the image then counts as not raw and every source slider is 0. The effect
// and the raw-ness of the stack are separate inputs here: the effect chooses the white balance
// path and the extra parameters, the raw-ness chooses the starting values.
std::map<std::string, LuminarEffectParameter> parameters(Effect effect, const ImageAdjustmentStack* stack,
                                                         const std::optional<LuminarNativeRecords>& natives,
                                                         const MLModelContext* mlContext,
                                                         const std::optional<CCT>& cct) {
    const bool isRaw = stack && stack->originalImageIsRaw();
    // A raw with a CCT of 5000 starts at 5000 and the CCT's tint, a raw without one at 6500 and 0,
    // and anything else at 0 and 0.
    const double T0 = isRaw ? (cct ? cct->temperature() : neutralRawTemperature) : 0;
    const double t0 = isRaw && cct ? cct->tint() : 0;
    const auto develop = stack ? stack->developAdjustment() : std::nullopt;
    Sources s;
    if (develop) {
        // The order must match the fields of Sources: blacks come before whites, and the two
        // colour sliders come last.
        s = {sliderValue(develop->light.exposure),   sliderValue(develop->light.contrast),
             sliderValue(develop->light.highlights), sliderValue(develop->light.shadows),
             sliderValue(develop->light.blacks),     sliderValue(develop->light.whites),
             sliderValue(develop->color.saturation), sliderValue(develop->color.vibrance)};
    }
    const bool rawEffect = effect == Effect::MIPLRawDevelopCommonEffect;
    // Settled before the exposure model runs, because that model takes wb.T and wb.t.
    const WhiteBalanceParameters wb = rawEffect ? rawWhiteBalance(develop, natives, s, mlContext, cct, T0, t0)
                                                : commonWhiteBalance(develop, s, mlContext, cct, T0, t0);

    // These start as the source values, so a missing model leaves its sliders unchanged. Every
    // prediction below reads from s and not from these variables; the contrast prediction, for
    // example, sees the source exposure even though the new exposure is already known.
    double exposure = s.exposure, contrast = s.contrast, highlights = s.highlights, shadows = s.shadows;
    if (mlContext) {
        if (const auto model = mlContext->exposureMLModel()) {
            exposure = bestEffort([&] {
                           return model->exposure(wb.T, wb.t, s.exposure, s.contrast);
                       }).value_or(s.exposure);
            contrast = bestEffort([&] {
                           return model->contrast(wb.T, wb.t, s.exposure, s.contrast);
                       }).value_or(s.contrast);
        }
        if (const auto model = mlContext->dynamicRangeMLModel()) {
            // The brightness input is fixed: Luminar's develop effect has no brightness of its own.
            highlights =
                bestEffort([&] {
                    return model->highlights(s.exposure, 100, s.highlights, s.shadows, s.blacks, s.whites);
                }).value_or(s.highlights);
            shadows = bestEffort([&] {
                          return model->shadows(s.exposure, 100, s.highlights, s.shadows, s.blacks, s.whites);
                      }).value_or(s.shadows);
        }
    }

    // The map orders its entries by key, so the order of the assignments below has no effect on
    // the result.
    std::map<std::string, LuminarEffectParameter> result;
    LuminarEffectParameter contrastParameter = number(contrast);
    // Changes the name alone; the entry is still stored under the Contrast key, which is also the
    // key effect puts in its groups.
    contrastParameter.name = "Smart Contrast";
    result[key(Parameter::Contrast)] = contrastParameter;
    result[key(Parameter::Exposure)] = LuminarEffectParameter::exposureParameter(exposure);
    result[key(Parameter::Highlights)] = greySlider(highlights);
    result[key(Parameter::Shadows)] = greySlider(shadows);
    result[key(Parameter::Temperature)] = wb.temperature;
    result[key(Parameter::Tint)] = wb.tint;
    // Fixed values that the raw effect carries in addition; none of them is taken from the stack
    // or from a model.
    if (rawEffect) {
        result[key(Parameter::Brightness)] = number(100);
        result[key(Parameter::Denoise_Boost)] = number(50);
        result[key(Parameter::Denoise_Color)] = number(0);
        result[key(Parameter::Denoise_Denoise)] = number(16);
        result[key(Parameter::Denoise_Luminosity)] = number(0);
        LuminarEffectParameter texture = number(50);
        texture.hidden = true;
        texture.skipUpdateLowResOnChange = true;
        result[key(Parameter::Texture)] = texture;
    } else {
        // The common effect gets this single hidden entry in place of the raw extras.
        LuminarEffectParameter smartTone = number(0);
        smartTone.hidden = true;
        result[key(Parameter::SmartTone)] = smartTone;
    }
    return result;
}

// The fixed preset list for raw images, in the order of the list: as shot, a separator, then the
// six rows of the table.
std::vector<LuminarEffectPreset> luminarPresets() {
    using Presets = DevelopAdjustmentSubLayer::WBPresets;
    struct Row {
        Presets preset;
        double temperature, tint;
    };
    static constexpr Row rows[] = {
        {Presets::Daylight, -13.0243, 0.00641142},    {Presets::Cloudy, 0.0, 0.00546417},
        {Presets::Shade, 10.9951, 0.00480217},        {Presets::Tungsten, -67.3014, -0.000280494},
        {Presets::Fluorescent, -50.8817, 0.00212759}, {Presets::Flash, -20.5624, 0.00704913}};
    std::vector<LuminarEffectPreset> presets;
    // The first two entries have no parameters at all, which is different from a preset with
    // zeros: Cloudy, for instance, does carry a temperature of 0.0.
    presets.push_back({std::string(luminar_vocabulary::rawValue(Presets::AsShot)), std::nullopt});
    presets.push_back({std::string(luminar_vocabulary::rawValue(Presets::Separator)), std::nullopt});
    for (const Row& row : rows)
        presets.push_back(
            {std::string(luminar_vocabulary::rawValue(row.preset)),
             std::map<std::string, LuminarEffectPresetParameter>{
                 {key(Parameter::Temperature), {row.temperature}}, {key(Parameter::Tint), {row.tint}}}});
    return presets;
}

// Empty when there is no stack, no develop adjustment or a white balance that is switched off;
// otherwise the name of the white balance.
std::string selectedPresetId(const ImageAdjustmentStack* stack) {
    const auto develop = stack ? stack->developAdjustment() : std::nullopt;
    if (!develop || !develop->color.wb.isEnabled)
        return "";
    return std::string(white_balance::name(develop->color.wb.whiteBalance));
}

// isRaw counts only when there is no stack. With a null stack, true gives the full preset list and
// an empty selection, and false gives the single as-shot preset with "As Shot" selected.
LuminarEffect effect(Effect effect, const ImageAdjustmentStack* stack,
                     const std::optional<LuminarNativeRecords>& natives, const MLModelContext* mlContext,
                     const std::optional<CCT>& cct, bool isRaw) {
    const bool raw = stack ? stack->originalImageIsRaw() : isRaw;
    LuminarEffect result;
    result.Identifier = std::string(luminar_vocabulary::rawValue(effect));
    // The groups refer to parameters by key. These six are written for both effects, so the two
    // groups are valid for either.
    result.Groups =
        std::vector<LuminarEffectParameterGroup>{{{key(Parameter::Temperature), key(Parameter::Tint)}},
                                                 {{key(Parameter::Exposure), key(Parameter::Contrast),
                                                   key(Parameter::Highlights), key(Parameter::Shadows)}}};
    // Texture is written for the raw effect only, so only that one may name it. The other gets one
    // group without names, not an empty list of groups.
    result.AdvancedGroups = effect == Effect::MIPLRawDevelopCommonEffect
                                ? std::vector<LuminarEffectParameterGroup>{{{key(Parameter::Texture)}}}
                                : std::vector<LuminarEffectParameterGroup>{{}};
    result.Parameters = parameters(effect, stack, natives, mlContext, cct);
    // Decided by the raw-ness of the image, not by which effect was asked for.
    if (raw)
        result.Presets = luminarPresets();
    else
        result.Presets = std::vector<LuminarEffectPreset>{
            {std::string(luminar_vocabulary::rawValue(DevelopAdjustmentSubLayer::WBPresets::AsShot)),
             std::nullopt}};
    result.SelectedPresetId = stack ? selectedPresetId(stack) : (isRaw ? "" : "As Shot");
    return result;
}

std::vector<LuminarEffect> effects(const ImageAdjustmentStack& stack,
                                   const std::optional<LuminarNativeRecords>& natives,
                                   const MLModelContext* mlContext, const std::optional<CCT>& cct) {
    const Effect which =
        stack.originalImageIsRaw() ? Effect::MIPLRawDevelopCommonEffect : Effect::MIPLDevelopCommonEffect;
    // The result holds exactly one effect. The final false has no influence, since a stack is
    // passed and its own raw-ness is used.
    return {effect(which, &stack, natives, mlContext, cct, false)};
}

// For callers that hold only a stack: the native records are taken from the stack itself.
std::vector<LuminarEffect> effects(const ImageAdjustmentStack& stack, const MLModelContext* mlContext,
                                   const std::optional<CCT>& cct) {
    return effects(stack, luminar_state_building::nativeRecords(stack), mlContext, cct);
}

} // namespace luminar_develop_effects

} // namespace quor
