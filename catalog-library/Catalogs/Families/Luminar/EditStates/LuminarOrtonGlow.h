#pragma once

// The one effect of a Luminar AI Glow layer, "MIPLOrtonGlowEffect": the six values of a Luminar
// source's glow record, or Luminar's fresh-layer values without one.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quor::luminar_orton_glow {

std::vector<LuminarEffect> ortonGlowEffects(const std::optional<LuminarNativeRecords>& natives);
std::map<std::string, LuminarEffectParameter>
ortonGlowParameters(const std::optional<LuminarNativeRecords>& natives);
// Contrast 15, Softness 15, the other four 0.
std::map<std::string, LuminarEffectParameter> defaultOrtonGlowParameters();

} // namespace quor::luminar_orton_glow
