/*
 * Supplies the constant table from which the engine writes the tool's one effect. Six plain rows
 * each point at one record number by its field index, and the engine falls back to a row's written
 * default when no usable record is given.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MysticalEffectAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = MysticalEffectAdjustmentLayer;

// Kept as text in the entry, so the key inside it has to match the Amount row's key.
constexpr std::string_view amountShown = "Amount.value = 0";

// Without a record Shadows Repair is written as 25 and the others as 0, the same numbers as the
// header's neutral list.
constexpr ToolParameterRow rows[] = {
    {.key = "Amount", .field = L::amount},
    {.key = "Brightness",
     .field = L::brightness,
     .hidden = true,
     .valueFillFalse = true,
     .hiddenCondition = amountShown},
    {.key = "Shadows Repair",
     .field = L::shadowsRepair,
     .writtenDefault = 25,
     .name = "Shadows",
     .valueFillFalse = true,
     .hiddenCondition = amountShown},
    {.key = "Smoothness", .field = L::smoothness, .hiddenCondition = amountShown},
    {.key = "Vividness",
     .field = L::vividness,
     .name = "Saturation",
     .valueFillFalse = true,
     .hiddenCondition = amountShown},
    {.key = "Warmth", .field = L::warmth, .valueFillFalse = true, .hiddenCondition = amountShown},
};

} // namespace

const ToolLayerTable& MysticalEffectAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "MysticalEffectAdjustmentLayer",
        .identifier = LayerStateIdentifier::MysticalEffectAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
