/*
 * Describes the tool's one effect as a mix of record numbers, fixed settings, hidden entries
 * without a number and a texture resource. With no usable record the table asks for an empty set
 * and an error line, so through parameters and effects the written defaults matter only for a
 * record number that is not finite.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkyReplacementAiAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = SkyReplacementAiAdjustmentLayer;

// Refers to the entry that textureRow adds under the key Texture.
constexpr std::string_view textureChanged = "Texture.hasChanges = false";

constexpr ToolParameterRow hidden(std::string_view key, std::string_view name = {},
                                  std::string_view condition = {}) {
    // The tool has a single effect, so its index is always 0 here.
    return hiddenRow(key, 0, name, condition);
}

// No row reads fixClouds or preserveColor, yet both keep their place in Field because numbers are
// found by position: dropping fixClouds there alone would make FixGaps read index 0 instead of 1.
constexpr ToolParameterRow rows[] = {
    fixedRow("AlphaMattingEps", 30),
    fixedRow("Amount", 0),
    hidden("Contrast", "Landscape Contrast", textureChanged),
    hidden("Exposure", "Landscape Exposure", textureChanged),
    fixedRow("Feathering", 50),
    // Written as Luminar writes a new sky, not as the record has it.
    fixedRow("FixClouds", 20),
    {.key = "FixGaps", .field = L::fixGaps},
    fixedRow("GlobalEps", 100),
    {.key = "Horizon", .field = L::horizon},
    {.key = "HorizonSmooth", .field = L::horizonSmooth},
    fixedRow("Plants", 0),
    fixedRow("PreserveColor", 100),
    {.key = "Relighting", .field = L::relighting},
    fixedRow("ShowInpaint", 0),
    fixedRow("ShowMask", 0),
    {.key = "SkyBlur", .field = L::skyBlur},
    {.key = "SkyExposure", .field = L::skyExposure},
    {.key = "SkyFlip", .field = L::skyFlip},
    {.key = "SkyGlobal", .field = L::skyGlobal},
    {.key = "SkyLocal", .field = L::skyLocal},
    fixedRow("Smooth", 100),
    fixedRow("SmoothEps", 100),
    fixedRow("SmoothGamma", 100),
    {.key = "Temperature", .field = L::temperature},
    textureRow(),
    hidden("Texture1"),
    hidden("TextureOld"),
    hidden("Tint", "Sky Tint", textureChanged),
    hidden("ToneGradient"),
    {.key = "White", .field = L::white},
};

} // namespace

const ToolLayerTable& SkyReplacementAiAdjustmentLayer::table() {
    // skyTextures applies only to a Luminar 4 record; for other versions the engine writes the
    // general texture parameter.
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "SkyReplacementAiAdjustmentLayer",
        .identifier = LayerStateIdentifier::SkyReplacementAiAdjustmentLayer,
        .rows = rows,
        .missingRecord = ToolMissingRecord::emptySet,
        .missingRecordMessage =
            "Could not access the LuminarSkyReplacementAi object from the stack. It should have been present",
        .luminar4Texture = ToolLuminar4Texture::skyTextures,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
