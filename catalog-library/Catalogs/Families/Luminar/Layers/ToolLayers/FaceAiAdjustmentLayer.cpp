/*
 * Describes the face effect's parameters as constant rows: numbers from the record, a chooser with
 * a fixed list of choices, and one constant amount. table() returns them as a single constant
 * table.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FaceAiAdjustmentLayer.h"

namespace quor::luminar_tool_layers {

namespace {

using L = FaceAiAdjustmentLayer;
using S = ToolEntryShape;
using V = ToolValueSource;

// FaceSelector has no number behind it (its source is none), so it has no enumerator in Field and
// offers its choices from faceSelectorValues. Field does have irisAmount, but no row refers to it:
// a record holding 40 there is still written as 100. Keys are matched as text, so their uneven
// spelling, such as "Teeth whitening" beside "Eye Whitening", has to stay.
constexpr ToolParameterRow rows[] = {
    {.key = "Dark Circles Removal", .field = L::darkCirclesRemoval},
    {.key = "Enlarge Eyes", .field = L::enlargeEyes},
    {.key = "Eye Enhancer", .field = L::eyeEnhancer},
    {.key = "Eye Whitening", .field = L::eyeWhitening},
    {.key = "Eyebrow Improve", .field = L::eyebrowImprove},
    {.key = "Face Light", .field = L::faceLight},
    {.key = "FaceSelector",
     .shape = S::combobox,
     .source = V::none,
     .name = "Select Face",
     .choices = L::faceSelectorValues},
    // Written at full strength: Luminar keeps the iris amount a fixed setting of the tool.
    fixedRow("Iris Amount", 100),
    {.key = "Iris Flare", .field = L::irisFlare},
    {.key = "Iris Visibility", .field = L::irisVisibility},
    {.key = "Lips Darkening", .field = L::lipsDarkening},
    {.key = "Lips Redness", .field = L::lipsRedness},
    {.key = "Lips Saturation", .field = L::lipsSaturation},
    {.key = "Red Eye Removal", .field = L::redEyeRemoval},
    {.key = "Slim Face", .field = L::slimFace},
    {.key = "Teeth whitening", .field = L::teethWhitening},
    {.key = "TextureIris", .field = L::textureIris},
};

} // namespace

const ToolLayerTable& FaceAiAdjustmentLayer::table() {
    static constexpr ToolLayerTable table = layerTable<L>({
        .tool = "FaceAiAdjustmentLayer",
        .identifier = LayerStateIdentifier::FaceAiAdjustmentLayer,
        .rows = rows,
    });
    return table;
}

} // namespace quor::luminar_tool_layers
