/*
 * Describes one effect with two record numbers and two choice lists. The rows are not in Field
 * order: Amount reads index 1 and Boost index 0.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/StructureAiAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = StructureAiAdjustmentLayer;

// A choice entry carries these names but no value, so nothing here tells which one is selected.
constexpr std::array<std::string_view, 2> saturationPolicies{"(Post)Increase", "Preserve"};
constexpr std::array<std::string_view, 2> maskChoices{"Hide", "Show"};

// Without a record the two numbers are 0 and nothing is reported.
constexpr ToolParameterRow rows[] = {
    {.key = "Amount", .field = L::amount},
    {.key = "Boost", .field = L::boost},
    choiceRow("Saturation", "Saturation Policy", saturationPolicies),
    choiceRow("ShowMask", "Mask", maskChoices),
};

} // namespace

const ToolLayerTable& StructureAiAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "StructureAiAdjustmentLayer",
        .identifier = LayerStateIdentifier::StructureAiAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
