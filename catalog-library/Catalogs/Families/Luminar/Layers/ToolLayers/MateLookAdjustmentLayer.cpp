/*
 * Describes seven toning and contrast parameters as constant rows, with display names and
 * visibility rules that depend on other rows, and exposes them through table().
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MateLookAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = MateLookAdjustmentLayer;

// Used as a hiding condition, despite its name: the rows that carry it are hidden while Amount is
// 0. Conditions refer to keys, so the last row tests ToningRange, not its display name "Range".
// With Amount 40 and ToningRange 0, Hue and Range are shown but ToningSaturation stays hidden.
constexpr std::string_view amountShown = "Amount.value = 0";

// "Saturation" shows as "Vividness" and "ToningSaturation" as "Saturation", as in Luminar.
constexpr ToolParameterRow rows[] = {
    {.key = "Amount", .field = L::amount},
    {.key = "Contrast", .field = L::contrast, .hiddenCondition = amountShown},
    {.key = "Fade", .field = L::fade, .hiddenCondition = amountShown},
    {.key = "Saturation",
     .field = L::saturation,
     .writtenDefault = -20,
     .name = "Vividness",
     .valueFillFalse = true,
     .hiddenCondition = amountShown},
    {.key = "ToningHue",
     .field = L::toningHue,
     .name = "Hue",
     .valueFillFalse = true,
     .hiddenCondition = amountShown},
    {.key = "ToningRange", .field = L::toningRange, .name = "Range", .hiddenCondition = amountShown},
    {.key = "ToningSaturation",
     .field = L::toningSaturation,
     .writtenDefault = 30,
     .name = "Saturation",
     .valueFillFalse = true,
     .hiddenCondition = "(Amount.value = 0) || (ToningRange.value = 0)"},
};

} // namespace

// Look rows up by key, not by display name: "Saturation" is the key of one row and the display
// name of another.
const ToolLayerTable& MateLookAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "MateLookAdjustmentLayer",
        .identifier = LayerStateIdentifier::MateLookAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
