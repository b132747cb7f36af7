/*
 * Describes three effects with two parallel row lists, one for layers that have a record and one
 * for layers without. table() hands both to the engine, while effectIdentifiers() builds the
 * effect list from the default parameters alone and then adds the advanced group.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/LandscapeEnhancerAdjustmentSubLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = LandscapeEnhancerAdjustmentSubLayer;
using S = ToolEntryShape;
using V = ToolValueSource;

// Indices into LandscapeEnhancerEffect, in declaration order. They are what tells the three
// "Amount" rows apart, since the key repeats in each effect.
constexpr std::uint8_t dehazeEffect = 0;
constexpr std::uint8_t warmSkylight = 1;
constexpr std::uint8_t foliage = 2;

constexpr std::array<std::string_view, 2> dehazeModes{"Fast", "High Quality"};
constexpr std::array<std::string_view, 6> goldenHourColors{"#3b3b3b", "#313831", "#8db94b",
                                                           "#2d18d3", "#c81bab", "#ea0b12"};
// The first and last stops are the same red, so the hue gradient ends where it began.
constexpr std::array<std::string_view, 7> foliageHueColors{"#ff0000", "#fffd00", "#3dcf55", "#00e7ff",
                                                           "#0900ff", "#ff21e0", "#ff0000"};

constexpr ToolParameterRow recordRows[] = {
    {.effect = dehazeEffect, .key = "Amount", .field = L::dehaze, .name = "Dehaze"},
    {.effect = dehazeEffect,
     .key = "Mode",
     .shape = S::combobox,
     .source = V::none,
     .hidden = true,
     .choices = dehazeModes},
    {.effect = warmSkylight, .key = "Amount", .field = L::goldenHour},
    {.effect = warmSkylight, .key = "Color correction", .field = L::goldenHourColorCorrection},
    {.effect = warmSkylight, .key = "FocusArea", .shape = S::bare, .source = V::none},
    {.effect = foliage, .key = "Amount", .field = L::foilageEnhancer},
    {.effect = foliage, .key = "Shift", .field = L::foilageHueShift},
};

// Holds the same seven effect and key pairs as recordRows, in the same order, but no row takes a
// number from a record. Color correction and Shift are hidden here and visible there, so a change
// to one list usually needs a look at the other.
constexpr ToolParameterRow defaultRows[] = {
    {.effect = dehazeEffect, .key = "Amount", .source = V::none, .name = "Dehaze"},
    {.effect = dehazeEffect, .key = "Mode", .source = V::none, .hidden = true, .choices = dehazeModes},
    {.effect = warmSkylight, .key = "Amount", .source = V::none, .name = "Golden Hour"},
    {.effect = warmSkylight,
     .key = "Color correction",
     .source = V::none,
     .name = "Saturation",
     .hidden = true,
     .gradient = goldenHourColors},
    {.effect = warmSkylight, .key = "FocusArea", .shape = S::bare, .source = V::none},
    {.effect = foliage, .key = "Amount", .source = V::none, .name = "Foliage Enhancer"},
    {.effect = foliage,
     .key = "Shift",
     .source = V::none,
     .name = "Foliage Hue",
     .hidden = true,
     .gradient = foliageHueColors},
};

} // namespace

const ToolLayerTable& LandscapeEnhancerAdjustmentSubLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "LandscapeEnhancerAdjustmentSubLayer",
        .identifier = LayerStateIdentifier::LandscapeEnhancerAdjustmentLayer,
        .rows = recordRows,
        .defaultRows = defaultRows,
    });
    return table;
}

// Builds one effect for each enum case and pairs its raw name with its default parameters. No
// record is consulted, so the result is the same on each call.
std::vector<LuminarEffect> LandscapeEnhancerAdjustmentSubLayer::effectIdentifiers() {
    std::vector<LuminarEffect> list;
    for (const LandscapeEnhancerEffect effect : luminar_vocabulary::allCases<LandscapeEnhancerEffect>())
        list.push_back(
            tool_layer_engine::effect(luminar_vocabulary::rawValue(effect), defaultParameters(effect)));
    // Indexing by enum value relies on the loop having pushed the cases in declaration order:
    // foliage is case 2 and so the third element. "Shift" must match the key of the foliage hue
    // row.
    list[static_cast<std::size_t>(LandscapeEnhancerEffect::MIPLFoliageEnhanceEffect)].AdvancedGroups =
        std::vector<LuminarEffectParameterGroup>{{{"Shift"}}};
    return list;
}

} // namespace quor::luminar_tool_layers
