#pragma once

// The High Key tool: eleven plain numbers.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class HighKeyEffect : std::uint8_t { MIPLHighKeyEffect };

struct HighKeyAdjustmentLayer : ToolLayerOperationsWithDefaults<HighKeyAdjustmentLayer, HighKeyEffect> {
    enum Field : std::uint8_t {
        amount,
        blacks,
        contrast,
        dynamicHighKey,
        eps,
        glow,
        glowBlur,
        glowContrast,
        rad,
        saturation,
        standardHighKey,
        fieldCount
    };
    struct Neutral {
        static constexpr double amount = 0;
        static constexpr double blacks = 40;
        static constexpr double contrast = 30;
        static constexpr double dynamicHighKey = 25;
        static constexpr double eps = 0;
        static constexpr double glow = 25;
        static constexpr double glowBlur = 0;
        static constexpr double glowContrast = 0;
        static constexpr double rad = 140;
        static constexpr double saturation = 50;
        static constexpr double standardHighKey = 50;
    };
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::HighKeyEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLHighKeyEffect"};
};

} // namespace quor
