/*
 * Describes the four denoise parameters as constant rows, including their display names and one
 * visibility rule, and exposes them through table().
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DenoiseAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = DenoiseAdjustmentLayer;

// Boost is hidden while Luminosity is 0. The condition names the row key "Luminosity", not the
// display name "Luminosity Denoise", so a renamed key has to be changed there too.
constexpr ToolParameterRow rows[] = {
    {.key = "Boost",
     .field = L::boost,
     .name = "Boost",
     .skipUpdate = true,
     .hiddenCondition = "Luminosity.value = 0"},
    {.key = "Color", .field = L::colorDenoise, .name = "Color Denoise", .skipUpdate = true},
    {.key = "Denoise", .field = L::denoise},
    {.key = "Luminosity", .field = L::luminosityDenoise, .name = "Luminosity Denoise", .skipUpdate = true},
};

} // namespace

const ToolLayerTable& DenoiseAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "DenoiseAdjustmentLayer",
        .identifier = LayerStateIdentifier::DenoiseLaplacianEffect,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
