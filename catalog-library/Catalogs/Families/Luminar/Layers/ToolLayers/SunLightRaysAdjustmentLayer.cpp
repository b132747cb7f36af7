/*
 * Describes the tool's one effect as thirteen rows, each reading one record number by its field
 * index. The field called amount is written under the key Rays Opacity, and ten other rows name
 * that key in their hiding condition.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SunLightRaysAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = SunLightRaysAdjustmentLayer;

// The key contains a space, so the path is quoted. The engine copies the text as it stands, so
// renaming the Rays Opacity key means changing it here too.
constexpr std::string_view raysShown = "SELF.'Rays Opacity.value' = 0";

// A row without a written default falls back to 0. With no record, Rays Length is written as 65
// but Sun Penetration as 0, although its neutral value is 40; a Rays Length that is not finite
// also becomes 65.
constexpr ToolParameterRow rows[] = {
    {.key = "Look",
     .field = L::look,
     .writtenDefault = 50,
     .name = "Overall Look",
     .hiddenCondition = raysShown},
    {.key = "Randomize", .field = L::randomize, .hiddenCondition = raysShown},
    {.key = "Rays Length",
     .field = L::sunraysLength,
     .writtenDefault = 65,
     .name = "Sunrays Length",
     .hiddenCondition = raysShown},
    {.key = "Rays Number",
     .field = L::numberOfRays,
     .writtenDefault = 50,
     .name = "Number of Sunrays",
     .hiddenCondition = raysShown},
    {.key = "Rays Opacity", .field = L::amount, .name = "Amount"},
    {.key = "Rays Warmth", .field = L::sunraysWarmth, .name = "Sunrays Warmth", .hiddenCondition = raysShown},
    {.key = "Sun Glow Amount",
     .field = L::sunGlowAmount,
     .name = "Sun Glow Amount",
     .hiddenCondition = raysShown},
    {.key = "Sun Glow Radius",
     .field = L::sunGlowRadius,
     .name = "Sun Glow Radius",
     .hiddenCondition = raysShown},
    {.key = "Sun Penetration", .field = L::penetration, .name = "Penetration", .hiddenCondition = raysShown},
    {.key = "Sun Radius", .field = L::sunRadius, .name = "Sun Radius", .hiddenCondition = raysShown},
    {.key = "Sun Warmth", .field = L::sunWarmth, .valueFillFalse = true, .hiddenCondition = raysShown},
    {.key = "X", .field = L::X, .hidden = true},
    {.key = "Y", .field = L::Y, .hidden = true},
};

} // namespace

const ToolLayerTable& SunLightRaysAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "SunLightRaysAdjustmentLayer",
        .identifier = LayerStateIdentifier::SunLightRaysAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
