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
    struct Neutral {
        static constexpr double fixClouds = 20;
        static constexpr double fixGaps = 10;
        static constexpr double horizon = 0;
        static constexpr double horizonSmooth = 0;
        static constexpr double preserveColor = 100;
        static constexpr double relighting = 0;
        static constexpr double skyBlur = 0;
        static constexpr double skyExposure = 0;
        static constexpr double skyFlip = 0;
        static constexpr double skyLocal = 0;
        static constexpr double skyGlobal = 0;
        static constexpr double temperature = 0;
        static constexpr double white = 0;
    };
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::SkyReplacementAiEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLSkyReplacementEffect"};
};

} // namespace quor
