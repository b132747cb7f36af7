/*
 * Describes the sky object effect as constant data: numbers taken from the record, one flag, a
 * texture row and a few values that are fixed here. table() joins these rows with the policy for a
 * missing record, which is an empty parameter set plus a message. The layer therefore needs no
 * written defaults in its rows.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AugmentedSkyAiAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = AugmentedSkyAiAdjustmentLayer;
using S = ToolEntryShape;
using V = ToolValueSource;

// Rows are tied to numbers by enumerator, not by position: SkyGlobal comes before SkyLocal here
// but after it in Field, and Width comes late here but first there. The fixedRow entries have no
// counterpart in Field, so UseCorners is 100 whatever the numbers are. The enumerator for "try"
// has a leading underscore because the bare word is a C++ keyword, while the key keeps the plain
// spelling.
constexpr ToolParameterRow rows[] = {
    {.key = "AlphaContrast", .field = L::alphaContrast},
    {.key = "AlphaMattingEps", .field = L::alphaMattingEps},
    {.key = "Amount", .field = L::amount},
    {.key = "Angle", .field = L::angle},
    {.key = "BlendType", .field = L::blendType},
    {.key = "Contrast", .field = L::contrast},
    {.key = "Exposure", .field = L::exposure},
    {.key = "Feathering", .field = L::feathering},
    {.key = "FixClouds", .field = L::fixClouds},
    {.key = "FixGaps", .field = L::fixGaps},
    {.key = "FlipH", .shape = S::checkbox, .source = V::flag, .field = L::flipH, .name = "Flip Object"},
    {.key = "GlobalEps", .field = L::globalEps},
    {.key = "Haze", .field = L::haze},
    {.key = "Height", .field = L::height},
    {.key = "Horizon", .field = L::horizon},
    {.key = "HorizonSmooth", .field = L::horizonSmooth},
    {.key = "Plants", .field = L::plants},
    {.key = "Relighting", .field = L::relighting},
    fixedRow("ShowInpaint", 0),
    fixedRow("ShowMask", 0),
    {.key = "SkyBlur", .field = L::skyBlur},
    {.key = "SkyExposure", .field = L::skyExposure},
    {.key = "SkyGlobal", .field = L::skyGlobal},
    {.key = "SkyLocal", .field = L::skyLocal},
    {.key = "Smooth", .field = L::smooth},
    {.key = "SmoothEps", .field = L::smoothEps},
    {.key = "SmoothGamma", .field = L::smoothGamma},
    {.key = "Temperature", .field = L::temperature},
    textureRow(),
    fixedRow("TextureInfo", 0),
    fixedRow("UseCorners", 100),
    {.key = "Width", .field = L::width},
    {.key = "blx", .field = L::blx},
    {.key = "bly", .field = L::bly},
    {.key = "tlx", .field = L::tlx},
    {.key = "tly", .field = L::tly},
    {.key = "trx", .field = L::trx},
    {.key = "try", .field = L::_try},
};

} // namespace

// The message belongs with emptySet: both describe the one case in which no record is there to
// supply an object.
const ToolLayerTable& AugmentedSkyAiAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "AugmentedSkyAiAdjustmentLayer",
        .identifier = LayerStateIdentifier::AugmentedSkyAiAdjustmentLayer,
        .rows = rows,
        .missingRecord = ToolMissingRecord::emptySet,
        .missingRecordMessage =
            "Could not access the LuminarAugmentedSkyAi object from the stack. It should have been present",
        .luminar4Texture = ToolLuminar4Texture::skySFXScreen,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
