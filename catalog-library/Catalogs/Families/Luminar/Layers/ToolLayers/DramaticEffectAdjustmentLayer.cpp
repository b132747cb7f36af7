/*
 * Describes the five numbers of a single effect as constant rows and exposes them through table().
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DramaticEffectAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = DramaticEffectAdjustmentLayer;

// The written defaults of 30, 25 and 60 equal the neutral values, but Saturation differs on
// purpose: 0 here against a neutral of -25. Neither can be derived from the other.
constexpr ToolParameterRow rows[] = {
    {.key = "Amount", .field = L::amount},
    {.key = "Brightness", .field = L::brightness, .writtenDefault = 30},
    {.key = "Contrast", .field = L::contrast, .writtenDefault = 25},
    {.key = "Local Contrast", .field = L::localContrast, .writtenDefault = 60},
    {.key = "Saturation", .field = L::saturation, .writtenDefault = 0},
};

} // namespace

const ToolLayerTable& DramaticEffectAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "DramaticEffectAdjustmentLayer",
        .identifier = LayerStateIdentifier::DramaticEffectAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
