#pragma once

// The Landscape tool's three effects: dehaze, golden hour and foliage. Without a record the sets
// carry the display names, colour gradients and hidden flags of a fresh layer; from a record only
// the dehaze amount keeps its name, and the mode becomes a hidden combobox.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class LandscapeEnhancerEffect : std::uint8_t {
    MIPLDehazeEffect,
    MIPLWarmSkylight_v1_Effect,
    MIPLFoliageEnhanceEffect
};

struct LandscapeEnhancerAdjustmentSubLayer
    : ToolLayerOperationsWithDefaults<LandscapeEnhancerAdjustmentSubLayer, LandscapeEnhancerEffect> {
    // The record's field names say "foilage", as the record has them.
    enum Field : std::uint8_t {
        dehaze,
        goldenHour,
        goldenHourColorCorrection,
        foilageEnhancer,
        foilageHueShift,
        fieldCount
    };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0, 0, 0, 0);
    static const ToolLayerTable& table();
    // The list without any input: the default sets, and the foliage effect's advanced group.
    static std::vector<LuminarEffect> effectIdentifiers();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::LandscapeEnhancerEffect> {
    static constexpr std::array<std::string_view, 3> rawValues{
        "MIPLDehazeEffect", "MIPLWarmSkylight_v1_Effect", "MIPLFoliageEnhanceEffect"};
};

} // namespace quor
