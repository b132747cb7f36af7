#pragma once

// The Face AI tool: sixteen numbers and the face chooser. The iris amount and the chooser's five
// faces are written fixed, whatever the record holds.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class FaceAiEffect : std::uint8_t { MIPLFaceEnhancerEffect };

struct FaceAiAdjustmentLayer : ToolLayerOperationsWithDefaults<FaceAiAdjustmentLayer, FaceAiEffect> {
    // The record's numbers in its field order (its face list is no number and not written).
    enum Field : std::uint8_t {
        darkCirclesRemoval,
        enlargeEyes,
        eyeEnhancer,
        eyeWhitening,
        eyebrowImprove,
        faceLight,
        irisAmount,
        irisFlare,
        irisVisibility,
        lipsDarkening,
        lipsRedness,
        lipsSaturation,
        redEyeRemoval,
        slimFace,
        teethWhitening,
        textureIris,
        fieldCount
    };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral =
        neutralValues<fieldCount>(0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // The faces offered, also what a state without a face list reads as.
    static constexpr std::array<std::string_view, 5> faceSelectorValues{"#1", "#2", "#3", "#4", "#5"};
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::FaceAiEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLFaceEnhancerEffect"};
};

} // namespace quor
