#pragma once

// The Sky AI tool. It has no neutral set: without a record there is no sky to name, so the effect is
// written without parameters and the missing record is reported. The fix-clouds and preserve-colour
// settings are written fixed whatever the record holds.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class SkyReplacementAiEffect : std::uint8_t { MIPLSkyReplacementEffect };

struct SkyReplacementAiAdjustmentLayer
    : ToolLayerOperations<SkyReplacementAiAdjustmentLayer, SkyReplacementAiEffect> {
    // The record's numbers in its field order; the texture name and path travel beside them.
    enum Field : std::uint8_t {
        fixClouds,
        fixGaps,
        horizon,
        horizonSmooth,
        preserveColor,
        relighting,
        skyBlur,
        skyExposure,
        skyFlip,
        skyLocal,
        skyGlobal,
        temperature,
        white,
        fieldCount
    };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(20, 10, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::SkyReplacementAiEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLSkyReplacementEffect"};
};

} // namespace quor
