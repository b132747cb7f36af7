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
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral =
        neutralValues<fieldCount>(0, 0, 100, 20, 0, 0, 0, 100, 0, 50, 20, 10, 0, 100, 20, 0, 0, 0, 0, 0, 0,
                                  25, 0, 45, 100, 100, 0, 0, 0, 0, 0, 0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::AugmentedSkyAiEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLAugmentedSkyEffect"};
};

} // namespace quor
