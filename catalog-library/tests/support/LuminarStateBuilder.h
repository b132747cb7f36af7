#pragma once

// Builds Luminar edit-state trees for tests: valid ones, and the malformed shapes a decoder must
// refuse (a missing required key, a value of another kind, deep nesting, extra keys).

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quor::test {

// Identifiers 00000000-0000-4000-8000-000000000001, …002, … in the order they are drawn, while the
// answer lives.
inline luminar_state_building::ScopedUUIDSource countedUUIDs() {
    return luminar_state_building::ScopedUUIDSource([counter = std::uint64_t{0}]() mutable {
        LuminarUUIDBytes bytes{};
        ++counter;
        for (int i = 0; i < 8; ++i)
            bytes[15 - i] = static_cast<unsigned char>(counter >> (8 * i));
        bytes[6] = 0x40;
        bytes[8] = 0x80;
        return bytes;
    });
}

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

#include <nlohmann/json.hpp>

namespace quor::test {

// A Luminar Neo parameter as the format holds it: every scalar a string.
inline nlohmann::json luminarNeoParameter(std::string name, std::string value) {
    return {{"name", std::move(name)},
            {"value", std::move(value)},
            {"default", "0"},
            {"min", "-100"},
            {"max", "100"},
            {"opt_data_type", "0"}};
}

// A Neo document with a crop, a canvas size and one layer whose one tool holds one effect with two
// parameters; tests change or remove what they look at.
inline nlohmann::json luminarNeoDocument() {
    nlohmann::json effect{{"id", "Develop"},
                          {"params_array", nlohmann::json::array({luminarNeoParameter("exposure", "0.5"),
                                                                  luminarNeoParameter("contrast", "-12")})}};
    nlohmann::json tool{{"permanent", "false"},
                        {"enabled", "true"},
                        {"tool_name", "DefaultEffectsRAW"},
                        {"mask", "mask-1"},
                        {"blend_mode", "normal"},
                        {"source_image", ""},
                        {"effects_array", nlohmann::json::array({effect})}};
    nlohmann::json layer{{"enabled", "true"},
                         {"alive", "true"},
                         {"curr_edit_inedx", "0"},
                         {"opacity", "1"},
                         {"blend_mode", "normal"},
                         {"transformation", nlohmann::json::array({"1", "0", "0", "1"})},
                         {"edits_array", nlohmann::json::array({tool})}};
    return {{"crop_canvas",
             {{"crop_rotation", "0.25"},
              {"crop_rect", {{"x", "10"}, {"y", "20"}, {"w", "600"}, {"h", "400"}}},
              {"crop_ratio", {{"w", "3"}, {"h", "2"}}},
              {"crop_flip_h", "true"}}},
            {"canvas_size", {{"w", "6000"}, {"h", "4000"}}},
            {"layers_array", nlohmann::json::array({layer})},
            {"creation_info", {{"app_name", "Luminar Neo"}, {"platform", "mac"}, {"state_version", "3"}}}};
}

} // namespace quor::test
