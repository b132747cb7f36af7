#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AdvancedContrastAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = AdvancedContrastAdjustmentLayer;

constexpr ToolParameterRow rows[] = {
    {.key = "Highlights", .field = L::highlights}, {.key = "MiddleH", .field = L::middleH},
    {.key = "MiddleM", .field = L::middleM},       {.key = "MiddleS", .field = L::middleS},
    {.key = "Midtones", .field = L::midtones},     {.key = "Shadows", .field = L::shadows},
};

} // namespace

// The table is a constant with static storage, so the returned reference stays valid for the whole
// run and callers need not copy it.
const ToolLayerTable& AdvancedContrastAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "AdvancedContrastAdjustmentLayer",
        .identifier = LayerStateIdentifier::AdvancedContrastAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
