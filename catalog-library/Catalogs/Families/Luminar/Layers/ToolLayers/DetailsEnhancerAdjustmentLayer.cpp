/*
 * Describes two effects in one flat row list, where each row carries the index of the effect it
 * belongs to. The list serves twice: table() hands it to the engine, and parameterName() indexes
 * it by parameter case. Row order is therefore part of the contract, not just a matter of layout.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DetailsEnhancerAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = DetailsEnhancerAdjustmentLayer;
using S = ToolEntryShape;
using V = ToolValueSource;

// The two indices follow the order of DetailsEnhancerEffect and of its rawValues, so reordering
// either one means changing these as well.
constexpr std::uint8_t details = 0;
constexpr std::uint8_t sharpen = 1;

// The highlights and shadows detail controls: a name and no number, with or without a record.
constexpr ToolParameterRow detailControl(std::string_view key, std::string_view name) {
    return {.effect = details,
            .key = key,
            .shape = S::noValue,
            .source = V::none,
            .name = name,
            .skipUpdate = true};
}

// The rows follow the parameter cases, so a case's name is its row's key.
constexpr ToolParameterRow rows[] = {
    {.effect = details, .key = "HighlightsProtection", .field = L::detailsProtection},
    detailControl("Highlights_Large_Detail", "Large"),
    detailControl("Highlights_Medium_Detail", "Medium"),
    detailControl("Highlights_Small_Detail", "Small"),
    {.effect = details, .key = "Masking", .field = L::detailsMasking, .writtenDefault = 50},
    {.effect = details, .key = "Overall_Large_Detail", .field = L::largeDetails},
    {.effect = details, .key = "Overall_Medium_Detail", .field = L::mediumDetails},
    {.effect = details, .key = "Overall_Small_Detail", .field = L::smallDetails},
    detailControl("Shadows_Large_Detail", "Large"),
    detailControl("Shadows_Medium_Detail", "Medium"),
    detailControl("Shadows_Small_Detail", "Small"),
    {.effect = sharpen, .key = "Amount", .field = L::amount},
    {.effect = sharpen, .key = "Dehalo", .field = L::dehalo},
    {.effect = sharpen, .key = "Masking", .field = L::sharpeningMasking, .writtenDefault = 50},
    {.effect = sharpen, .key = "Radius", .field = L::sharpeningRadius, .writtenDefault = 50},
};
// Ties the row count to the last case: Radius is 14, so there must be 15 rows. It checks the count
// only; two swapped rows still compile, so the order has to be kept by hand.
static_assert(std::size(rows) == static_cast<std::size_t>(DetailsEnhancerParameter::Radius) + 1);

} // namespace

const ToolLayerTable& DetailsEnhancerAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "DetailsEnhancerAdjustmentLayer",
        .identifier = LayerStateIdentifier::DetailsEnhancerAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

// Uses the case number as the row index, so the argument must be a declared case. Cases 4 and 13
// both give "Masking", which means the key alone does not identify a parameter without its effect.
std::string_view DetailsEnhancerAdjustmentLayer::parameterName(Parameter parameter) {
    return rows[static_cast<std::size_t>(parameter)].key;
}

} // namespace quor::luminar_tool_layers
