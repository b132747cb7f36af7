/*
 * Describes three grain parameters as constant rows, two of which are visible only when the first
 * is in use, and exposes them through table().
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FilmGrainAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = FilmGrainAdjustmentLayer;

// Despite its name, this is the condition for hiding: at Amount 0 Roughness and Size disappear,
// and at Amount 10 they are shown. It refers to the "Amount" key below.
constexpr std::string_view grainShown = "Amount.value = 0";

constexpr ToolParameterRow rows[] = {
    {.key = "Amount", .field = L::amount, .skipUpdate = true},
    {.key = "Roughness",
     .field = L::roughness,
     .writtenDefault = 30,
     .skipUpdate = true,
     .hiddenCondition = grainShown},
    {.key = "Size",
     .field = L::size,
     .writtenDefault = 30,
     .skipUpdate = true,
     .hiddenCondition = grainShown},
};

} // namespace

const ToolLayerTable& FilmGrainAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "FilmGrainAdjustmentLayer",
        .identifier = LayerStateIdentifier::FilmGrainAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
