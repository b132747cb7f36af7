#pragma once

// The Film Grain tool: three numbers. A state without "Size" reads as 20, while a layer written
// without a record says 30.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class FilmGrainEffect : std::uint8_t { MIPLGrainNewEffect };

struct FilmGrainAdjustmentLayer : ToolLayerOperationsWithDefaults<FilmGrainAdjustmentLayer, FilmGrainEffect> {
    enum Field : std::uint8_t { amount, roughness, size, fieldCount };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 30, 20);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::FilmGrainEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLGrainNewEffect"};
};

} // namespace quor
