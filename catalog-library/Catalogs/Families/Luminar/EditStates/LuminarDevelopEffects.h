#pragma once

// The effect of a Luminar 4 or Luminar AI develop sub-layer ("Light"): the raw develop effect for a
// raw original, the common one otherwise, with white balance, exposure, contrast, highlights and
// shadows from the neutral develop settings (through the mapping models when a context is given)
// and every other parameter fixed. A Luminar source's own temperature and tint are written back as
// they were.
//
// Predictions are best effort: a model that fails, answers nothing or answers a number that is not
// finite leaves the source value; a neutral value that is not finite counts as absent.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class ImageAdjustmentStack;
class MLModelContext;
struct CCT;

namespace luminar_develop_effects {

using Effect = DevelopAdjustmentSubLayer::Effect;

// One effect, chosen by the stack's raw flag.
std::vector<LuminarEffect> effects(const ImageAdjustmentStack& stack, const MLModelContext* mlContext,
                                   const std::optional<CCT>& cct);
// The same with the native records given (a Luminar source's temperature and tint).
std::vector<LuminarEffect> effects(const ImageAdjustmentStack& stack,
                                   const std::optional<LuminarNativeRecords>& natives,
                                   const MLModelContext* mlContext, const std::optional<CCT>& cct);
// One effect of the given case; without a stack the parameters are those of a non-raw original
// without develop settings, and the presets and selected preset follow `isRaw`.
LuminarEffect effect(Effect effect, const ImageAdjustmentStack* stack,
                     const std::optional<LuminarNativeRecords>& natives, const MLModelContext* mlContext,
                     const std::optional<CCT>& cct, bool isRaw);
std::map<std::string, LuminarEffectParameter> parameters(Effect effect, const ImageAdjustmentStack* stack,
                                                         const std::optional<LuminarNativeRecords>& natives,
                                                         const MLModelContext* mlContext,
                                                         const std::optional<CCT>& cct);
// The raw effect's eight white-balance presets, in case order.
std::vector<LuminarEffectPreset> luminarPresets();
// "" without develop settings or with the white balance off; else the white balance's preset name.
std::string selectedPresetId(const ImageAdjustmentStack* stack);

} // namespace luminar_develop_effects

namespace luminar_predictions {

// A model's answer when it is a finite number; nothing when it throws or answers nothing.
template <class Predict>
std::optional<double> bestEffort(Predict&& predict) noexcept {
    try {
        const std::optional<double> value = predict();
        if (value && std::isfinite(*value))
            return value;
    } catch (...) {
    }
    return std::nullopt;
}

// A neutral slider value: absent or not finite counts as `fallback`.
double sliderValue(const std::optional<double>& value, double fallback = 0);

} // namespace luminar_predictions

} // namespace quor
