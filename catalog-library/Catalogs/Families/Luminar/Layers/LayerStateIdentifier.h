/*
 * Ties each layer kind to its stored text by position: the enum's numeric value is the index of
 * its text in the specialised vocabulary table. The two inline functions convert in either
 * direction through the shared vocabulary templates, while the display name comes from a separate
 * table that follows the same order. Stored texts and display names are therefore independent of
 * each other, but both depend on the order of the cases.
 */
#pragma once

// The Luminar layer, sub-layer and tool kinds, each standing for the identifier text Luminar writes
// in a layer's "Identifier" or "LayerIdentifier" and as a Neo tool name. Several texts differ from
// the case names; the texts are what states hold.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarVocabulary.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quor {

// The cases have no explicit values, so they count from 0 to 28 in the order written. Inserting,
// removing or moving one shifts the number of those after it, and both text tables must change in
// the same place.
enum class LayerStateIdentifier : std::uint8_t {
    DevelopAdjustmentLayer,
    DevelopAdjustmentSubLayer,
    ExtendedColorAdjustmentLayer,
    BlacksWhitesEffectSubLayer,
    // Value 4, the first case with a display name; toolDisplayName subtracts it to find its slot.
    // A case placed before this one gets no display name, and one placed after it needs an entry
    // in that table.
    LandscapeEnhancerAdjustmentLayer,
    BWChannelsAdjustmentLayer,
    LensCorrectionAdjustmentSubLayer,
    ClarityLayerSubLayer,
    CurveLayer,
    DenoiseLaplacianEffect,
    VignetteAdjustmentLayer,
    SunLightRaysAdjustmentLayer,
    DetailsEnhancerAdjustmentLayer,
    MateLookAdjustmentLayer,
    FilmGrainAdjustmentLayer,
    GlowEffectAdjustmentLayer,
    MysticalEffectAdjustmentLayer,
    DramaticEffectAdjustmentLayer,
    AdvancedContrastAdjustmentLayer,
    OrtonEffectAdjustmentLayer,
    HighKeyAdjustmentLayer,
    // Shares the display name "Glow" with GlowEffectAdjustmentLayer, so a display name can't be
    // turned back into one case; the stored texts of the two do differ.
    GlowOrtonEffectAdjustmentLayer,
    EnhanceAiAdjustmentLayer,
    StructureAiAdjustmentLayer,
    SkyReplacementAiAdjustmentLayer,
    SkinAiAdjustmentLayer,
    FaceAiAdjustmentLayer,
    AugmentedSkyAiAdjustmentLayer,
    NEO_DefaultEffectsRAW
};

template <>
struct LuminarVocabularyTexts<LayerStateIdentifier> {
    // Entry n belongs to the case with value n: MateLookAdjustmentLayer is 13, and entry 13 is
    // "FadeEffect". The size is fixed at 29, so an extra text fails to compile, but a missing one
    // leaves an empty view at the end without an error. Swapped entries also compile, and would
    // tie states to the wrong kind.
    static constexpr std::array<std::string_view, 29> rawValues{"DevelopAdjustmentLayer",
                                                                "DevelopAdjustmentSubLayer",
                                                                "ExtendedColorAdjustmentLayer",
                                                                "BlacksWhitesEffectSubLayer",
                                                                "LandscapeEnhancerAdjustmentLayer",
                                                                "BWChannels_v1_Effect",
                                                                "LensCorrectionAdjustmentSubLayer",
                                                                "ClarityLayerSubLayer",
                                                                "CurveLayer",
                                                                "DenoiseLaplacianEffect",
                                                                "VignetteAdjustmentLayer",
                                                                "SunLightRaysAdjustmentLayer",
                                                                "DetailsEnhancerAdjustmentLayer",
                                                                "FadeEffect",
                                                                "GrainNewAdjustmentLayer",
                                                                "GlowNewAdjustmentLayer",
                                                                "ImageRadianceAdjustmentLayer",
                                                                "ComplexBleachAdjustmentLayer",
                                                                "ProContrastAdjustmentLayer",
                                                                "OrtonEffectAdjustmentLayer",
                                                                "HighKeyAdjustmentLayer",
                                                                "GlowOrtonAdjustmentLayer",
                                                                "AIEnhanceAdjustmentLayer",
                                                                "AIStructureEffect",
                                                                "SkyReplacementAdjustmentLayer",
                                                                "SkinSoftenerNNEffect",
                                                                "FaceEnhancerEffect",
                                                                "AugmentedSkyEffect",
                                                                "DefaultEffectsRAW"};
};

namespace layer_state_identifier {

inline std::string_view rawValue(LayerStateIdentifier identifier) {
    return luminar_vocabulary::rawValue(identifier);
}
// Expects the stored text, not the case name or the display name: the film grain layer is
// "GrainNewAdjustmentLayer" here, not "FilmGrainAdjustmentLayer" or "Film Grain". The result is
// optional, so callers must check it before use.
inline std::optional<LayerStateIdentifier> fromRawValue(std::string_view text) {
    return luminar_vocabulary::fromRawValue<LayerStateIdentifier>(text);
}
// The tool's name as the user sees it, for state names and log texts; none for the develop,
// develop sub-layer, extended colour and blacks-whites layers.
std::optional<std::string_view> toolDisplayName(LayerStateIdentifier identifier);

} // namespace layer_state_identifier

} // namespace quor
