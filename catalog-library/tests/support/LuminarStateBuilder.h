#pragma once

// Builds Luminar edit-state trees for tests: valid ones, and the malformed shapes a decoder must
// refuse (a missing required key, a value of another kind, deep nesting, extra keys).

#include "platform/PropertyValue/PropertyValue.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quor::test {

// A Luminar 4 layer dictionary holding every required key and one effect with one parameter.
inline PropertyValue::Dictionary luminar4LayerTree(std::string identifier = "DevelopLayerState") {
    PropertyValue::Dictionary parameter{{"Value", 0.25}, {"OptionalDataType", std::int64_t{0}}};
    PropertyValue::Dictionary effect{{"Identifier", "MIPLDevelopCommonEffectID"},
                                     {"Parameters", PropertyValue::Dictionary{{"Exposure", parameter}}},
                                     {"SelectedPresetId", ""}};
    return {{"Amount", 1.0},
            {"BlendModeIdentifier", "Normal"},
            {"BlendModeModified", false},
            {"EffectsAmount", 1.0},
            {"EffectsArray", PropertyValue::Array{effect}},
            {"Enabled", true},
            {"Hidden", false},
            {"Identifier", std::move(identifier)},
            {"MaskEnabled", false},
            {"Name", "Develop"},
            {"TextureScaleMode", std::int64_t{0}}};
}

inline PropertyValue::Dictionary luminar4StateTree(PropertyValue::Array layers) {
    return {{"Layers", std::move(layers)}, {"kMPHistoryDictionaryOrientationKey", std::int64_t{1}}};
}

// A layer nesting `depth` levels of "SubLayersStates" below it.
inline PropertyValue::Dictionary nestedLuminar4Layer(std::size_t depth) {
    PropertyValue::Dictionary layer = luminar4LayerTree();
    for (std::size_t level = 0; level < depth; ++level) {
        PropertyValue::Dictionary outer = luminar4LayerTree();
        outer.insert_or_assign("SubLayersStates", PropertyValue::Array{std::move(layer)});
        layer = std::move(outer);
    }
    return layer;
}

// Text nesting `depth` arrays inside the root dictionary's "Layers", built without recursion.
inline std::string deeplyNestedLayersText(std::size_t depth) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Layers</key>";
    for (std::size_t i = 0; i < depth; ++i)
        text += "<array>";
    for (std::size_t i = 0; i < depth; ++i)
        text += "</array>";
    text += "<key>kMPHistoryDictionaryOrientationKey</key><integer>1</integer></dict></plist>";
    return text;
}

} // namespace quor::test

namespace quor::test {

// A Luminar AI layer: a Luminar 4 layer with the two keys AI layers add.
inline PropertyValue::Dictionary luminarAILayerTree(std::int64_t plainIndex = 0) {
    PropertyValue::Dictionary layer = luminar4LayerTree();
    layer.insert_or_assign("LocalAdjustment", false);
    layer.insert_or_assign("PlainIndex", plainIndex);
    return layer;
}

} // namespace quor::test
