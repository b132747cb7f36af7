#pragma once

// The Advanced Contrast tool ("Supercontrast" to the user): six plain numbers, all neutral at 0.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class AdvancedContrastEffect : std::uint8_t { MIPLSmartContrastEffect };

struct AdvancedContrastAdjustmentLayer
    : ToolLayerOperationsWithDefaults<AdvancedContrastAdjustmentLayer, AdvancedContrastEffect> {
    // The record's numbers, in its field order.
    enum Field : std::uint8_t { highlights, middleH, middleM, middleS, midtones, shadows, fieldCount };
    // What a state lacking a parameter reads as.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0, 0, 0, 0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::AdvancedContrastEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLSmartContrastEffect"};
};

} // namespace quor
