/*
 * Describes two effects in one row list and leaves it to the engine to pick each effect's rows by
 * index. Three rows read the record by field index; the others are constants or entries without a
 * number, so they come out the same with or without a record.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkinAiAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = SkinAiAdjustmentLayer;
using V = ToolValueSource;

// These have to equal the positions of the SkinAiEffect cases, because the engine compares a row's
// effect with the index of the effect being built.
constexpr std::uint8_t defects = 0;
constexpr std::uint8_t softener = 1;

// The rows hold spans onto these arrays rather than copies, so the arrays need static storage.
constexpr std::array<std::string_view, 2> methods{"Erase", "OpenCV"};
constexpr std::array<std::string_view, 2> models{"strong (2.0)", "light (2.1)"};
constexpr std::array<std::string_view, 2> showMask{"NO", "YES"};
constexpr std::array<std::string_view, 2> sources{"Original image", "Filtered image"};
constexpr std::array<std::string_view, 3> modes{"Detected", "Merged with faces", "Human"};

// The tool's choices are hidden controls.
constexpr ToolParameterRow choice(std::uint8_t effect, std::string_view key, std::string_view name,
                                  std::span<const std::string_view> choices) {
    // choiceRow has no parameter for hiding, so the flag is set on the returned copy.
    ToolParameterRow row = choiceRow(key, name, choices, effect);
    row.hidden = true;
    return row;
}

// Model can appear twice because each effect gets a map of its own. RemoveDefects uses the flag
// source: a record number of 1 is written as 10, and 0 stays 0.
constexpr ToolParameterRow rows[] = {
    choice(defects, "Method", "Method", methods),
    choice(defects, "Model", "Model", models),
    // On is 10 as for a checkbox, but Luminar writes it as a plain number without a type.
    {.effect = defects, .key = "RemoveDefects", .source = V::flag, .field = L::removeSkinDefects},
    choice(defects, "ShowMask", "Show mask", showMask),
    choice(defects, "Source", "Image source", sources),
    hiddenRow("dilation", defects),
    {.effect = softener, .key = "Amount", .field = L::amount},
    fixedRow("Boost", 90, softener),
    hiddenRow("DarkCircles", softener, "Dark Circles"),
    fixedRow("Fine", 30, softener),
    fixedRow("Large", 30, softener),
    fixedRow("Mask", 0, softener),
    fixedRow("Medium", 90, softener),
    choice(softener, "Mode", "Mode", modes),
    choice(softener, "Model", "Model", models),
    hiddenRow("Multiplier", softener, "Multiplier"),
    fixedRow("Noise", 28, softener),
    {.effect = softener, .key = "ShineRemoval", .field = L::shineRemoval},
    fixedRow("SigmaFine", 10, softener),
    fixedRow("SigmaLarge", 100, softener),
    fixedRow("SigmaMedium", 20, softener),
    fixedRow("Softness", 60, softener),
};

} // namespace

const ToolLayerTable& SkinAiAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "SkinAiAdjustmentLayer",
        .identifier = LayerStateIdentifier::SkinAiAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
