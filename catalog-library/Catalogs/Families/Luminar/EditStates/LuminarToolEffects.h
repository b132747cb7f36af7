#pragma once

// The effect lists of the develop layer's tool sub-layers and of the colour and black-and-white
// layers, as the Luminar 4 and Luminar AI state factories write them: lens correction (fixed),
// blacks and whites, clarity, curves, extended colour and black-and-white channels. Only the
// neutral values each names are carried; everything else is Luminar's neutral descriptor.

#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class ImageAdjustmentStack;
class MLModelContext;

namespace luminar_tool_effects {

using ParameterMap = std::map<std::string, LuminarEffectParameter>;

// The Luminar 4 "MIPLLensCorrectionEffect", every value 0.
std::vector<LuminarEffect> lensCorrectionEffects();
LuminarEffect lensCorrectionEffect();
ParameterMap lensCorrectionParameters();

// "MIPLBlackWhiteEffect": blacks and whites, through the dynamic-range model with a context.
std::vector<LuminarEffect> blacksWhitesEffects(const ImageAdjustmentStack* stack,
                                               const MLModelContext* mlContext);
ParameterMap blacksWhitesParameters(const ImageAdjustmentStack* stack, const MLModelContext* mlContext);

// "MIPLClarityEffect": the clarity as it is.
std::vector<LuminarEffect> clarityEffects(const ImageAdjustmentStack* stack);

// "MIPLCurveEffect": the RGB, red, green and blue curves as Luminar's number lists.
std::vector<LuminarEffect> curveEffects(const ImageAdjustmentStack* stack);
ParameterMap curveParameters(const ImageAdjustmentStack* stack);

// The five colour effects in case order; only saturation and vibrance come from the stack.
std::vector<LuminarEffect> extendedColorEffects(const ImageAdjustmentStack* stack);
LuminarEffect extendedColorEffect(ExtendedColorAdjustmentSubLayer::Effect effect,
                                  const ImageAdjustmentStack* stack);
ParameterMap extendedColorParameters(ExtendedColorAdjustmentSubLayer::Effect effect,
                                     const ImageAdjustmentStack* stack);

// "MIPLBWChannels_v1_Effect": luminance through the grey-mix model, saturation from the alternative
// mix; no parameters without a black-and-white mix. A failing model keeps the source channels.
std::vector<LuminarEffect> bwChannelsEffects(const ImageAdjustmentStack* stack,
                                             const MLModelContext* mlContext);
ParameterMap bwChannelsParameters(const ImageAdjustmentStack* stack, const MLModelContext* mlContext);
// The prefix and each channel name in case order: "lRed", "lYellow", … "lViolet".
std::vector<std::string> bwChannelParameterNames(std::string_view prefix);

} // namespace luminar_tool_effects

} // namespace quor
