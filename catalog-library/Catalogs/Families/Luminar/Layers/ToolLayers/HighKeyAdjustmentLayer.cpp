/*
 * Describes eleven numbers of a single effect as constant rows and exposes them through table().
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/HighKeyAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = HighKeyAdjustmentLayer;

// The seven written defaults repeat the neutral values in the header, for example 140 for Rad in
// both places, so a layer without a record and a state lacking the parameter agree. Change both
// together to keep that. The rows without a written default are those whose neutral value is 0.
constexpr ToolParameterRow rows[] = {
    {.key = "Amount", .field = L::amount},
    {.key = "Blacks", .field = L::blacks, .writtenDefault = 40},
    {.key = "Contrast", .field = L::contrast, .writtenDefault = 30},
    {.key = "Dynamic High Key", .field = L::dynamicHighKey, .writtenDefault = 25},
    {.key = "Eps", .field = L::eps},
    {.key = "Glow", .field = L::glow, .writtenDefault = 25},
    {.key = "GlowBlur", .field = L::glowBlur},
    {.key = "GlowContrast", .field = L::glowContrast},
    {.key = "Rad", .field = L::rad, .writtenDefault = 140},
    {.key = "Saturation", .field = L::saturation, .writtenDefault = 50},
    {.key = "Standard High Key", .field = L::standardHighKey, .writtenDefault = 50},
};

} // namespace

const ToolLayerTable& HighKeyAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "HighKeyAdjustmentLayer",
        .identifier = LayerStateIdentifier::HighKeyAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
