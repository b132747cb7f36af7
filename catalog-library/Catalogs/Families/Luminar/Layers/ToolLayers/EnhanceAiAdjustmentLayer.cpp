#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/EnhanceAiAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = EnhanceAiAdjustmentLayer;
using S = ToolEntryShape;
using V = ToolValueSource;

constexpr std::uint8_t accent = 0;
constexpr std::uint8_t sky = 1;

constexpr ToolParameterRow rows[] = {
    {.effect = accent, .key = "Boost", .field = L::boost},
    {.effect = sky, .key = "Amount", .field = L::amount},
    {.effect = sky, .key = "Blend", .shape = S::hiddenOnly, .source = V::none},
    {.effect = sky, .key = "HorizontalShift", .shape = S::hiddenOnly, .source = V::none},
    {.effect = sky, .key = "Rotation", .shape = S::hiddenOnly, .source = V::none},
    {.effect = sky, .key = "VerticalShift", .shape = S::hiddenOnly, .source = V::none},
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
