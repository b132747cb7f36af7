/*
 * Turns the glow record among a source's native records into the effect list of one layer.
 * `ortonGlowEffects` wraps the map from `ortonGlowParameters`, which reads the record or falls
 * back to `defaultOrtonGlowParameters`. Both paths end in `make`, so the map has the same six keys
 * whether or not a record was found.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarOrtonGlow.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopEffects.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/GlowEffectAdjustmentLayer.h"

namespace quor::luminar_orton_glow {

namespace {

using Neutral = luminar_tool_layers::GlowEffectAdjustmentLayer::Neutral;

// The six arguments are all doubles taken by position, so a swapped pair still compiles and stores
// values under the wrong keys.
std::map<std::string, LuminarEffectParameter> make(double amount, double brightness, double contrast,
                                                   double softness, double glowType, double warmth) {
    const auto number = [](double value) {
        LuminarEffectParameter parameter;
        parameter.optionalDataType = 0;
        parameter.value = value;
        return parameter;
    };
    return {{"Amount", number(amount)},     {"Brightness", number(brightness)},
            {"Contrast", number(contrast)}, {"Softness", number(softness)},
            {"Type", number(glowType)},     {"Warmth", number(warmth)}};
}

} // namespace

std::map<std::string, LuminarEffectParameter> defaultOrtonGlowParameters() {
    return make(Neutral::amount, Neutral::brightness, Neutral::contrast, Neutral::softness, Neutral::glowType,
                Neutral::warmth);
}

std::map<std::string, LuminarEffectParameter>
ortonGlowParameters(const std::optional<LuminarNativeRecords>& natives) {
    // The cast yields null for null input too, so no records, no glow entry and a record of
    // another type all end in the defaults.
    const auto* glow = dynamic_cast<const LuminarGlowEffect*>(
        luminar_state_building::record(natives, LayerStateIdentifier::GlowEffectAdjustmentLayer));
    if (!glow)
        return defaultOrtonGlowParameters();
    // A record number that is not finite cannot be stored; it reads as the fresh layer's value.
    using luminar_predictions::sliderValue;
    // The fallback is per value: a NaN contrast becomes 15 while the other five still come from
    // the record.
    return make(
        sliderValue(glow->amount, Neutral::amount), sliderValue(glow->brightness, Neutral::brightness),
        sliderValue(glow->contrast, Neutral::contrast), sliderValue(glow->softness, Neutral::softness),
        sliderValue(glow->glowType, Neutral::glowType), sliderValue(glow->warmth, Neutral::warmth));
}

std::vector<LuminarEffect> ortonGlowEffects(const std::optional<LuminarNativeRecords>& natives) {
    LuminarEffect effect;
    effect.Identifier = "MIPLOrtonGlowEffect";
    effect.Parameters = ortonGlowParameters(natives);
    effect.SelectedPresetId = "";
    return {effect};
}

} // namespace quor::luminar_orton_glow
