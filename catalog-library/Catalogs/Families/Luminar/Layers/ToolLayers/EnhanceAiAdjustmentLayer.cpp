/*
 * Describes two effects in one row list, split by effect index, with one record number for each
 * effect. The remaining rows are hidden and belong to the second effect.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/EnhanceAiAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = EnhanceAiAdjustmentLayer;

// These indices must match the declaration order of EnhanceAiEffect, or Boost and Amount would
// land in each other's effect.
constexpr std::uint8_t accent = 0;
constexpr std::uint8_t sky = 1;

constexpr ToolParameterRow rows[] = {
    {.effect = accent, .key = "Boost", .field = L::boost},
    {.effect = sky, .key = "Amount", .field = L::amount},
    hiddenRow("Blend", sky),
    hiddenRow("HorizontalShift", sky),
    hiddenRow("Rotation", sky),
    hiddenRow("VerticalShift", sky),
};

} // namespace

const ToolLayerTable& EnhanceAiAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "EnhanceAiAdjustmentLayer",
        .identifier = LayerStateIdentifier::EnhanceAiAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
