#pragma once

// The Augmented Sky AI tool: an object placed in the sky. It has no neutral set: without a record
// there is no object to name, so the effect is written without parameters and the missing record is
// reported.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class AugmentedSkyAiEffect : std::uint8_t { MIPLAugmentedSkyEffect };

struct AugmentedSkyAiAdjustmentLayer
    : ToolLayerOperations<AugmentedSkyAiAdjustmentLayer, AugmentedSkyAiEffect> {
    // The record's numbers in its field order (flipH a flag, 1 when on); the texture name and path
    // travel beside them.
    enum Field : std::uint8_t {
        width,
        height,
        alphaContrast,
        alphaMattingEps,
        amount,
        angle,
        blendType,
        contrast,
        exposure,
        feathering,
        fixClouds,
        fixGaps,
        flipH,
        globalEps,
        haze,
        horizon,
        horizonSmooth,
        plants,
        relighting,
        skyBlur,
        skyExposure,
        skyLocal,
        skyGlobal,
        smooth,
        smoothEps,
        smoothGamma,
        temperature,
        blx,
        bly,
        tlx,
        tly,
        trx,
        _try,
        fieldCount
    };
    struct Neutral {
        static constexpr double width = 0;
        static constexpr double height = 0;
        static constexpr double alphaContrast = 100;
        static constexpr double alphaMattingEps = 20;
        static constexpr double amount = 0;
        static constexpr double angle = 0;
        static constexpr double blendType = 0;
        static constexpr double contrast = 100;
        static constexpr double exposure = 0;
        static constexpr double feathering = 50;
        static constexpr double fixClouds = 20;
        static constexpr double fixGaps = 10;
        static constexpr bool flipH = false;
        static constexpr double globalEps = 100;
        static constexpr double haze = 20;
        static constexpr double horizon = 0;
        static constexpr double horizonSmooth = 0;
        static constexpr double plants = 0;
        static constexpr double relighting = 0;
        static constexpr double skyBlur = 0;
        static constexpr double skyExposure = 0;
        static constexpr double skyLocal = 25;
        static constexpr double skyGlobal = 0;
        static constexpr double smooth = 45;
        static constexpr double smoothEps = 100;
        static constexpr double smoothGamma = 100;
        static constexpr double temperature = 0;
        static constexpr double blx = 0;
        static constexpr double bly = 0;
        static constexpr double tlx = 0;
        static constexpr double tly = 0;
        static constexpr double trx = 0;
        static constexpr double _try = 0;
    };
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::AugmentedSkyAiEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLAugmentedSkyEffect"};
};

} // namespace quor
