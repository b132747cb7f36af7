#pragma once

// What the tool-layer tests share: the sixteen layers behind one signature, the records whose i-th
// number holds 100 + i, and the written XML flattened into one line per parameter, so a golden reads
// like the tables it was written from.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::testing {

struct ToolLayerUnderTest {
    std::string_view name;
    const ToolLayerTable& table;
    std::function<std::vector<LuminarEffect>(const ToolRecordView*)> effects;
};

const std::vector<ToolLayerUnderTest>& allToolLayers();

// A record of the table's kind whose field i holds 100 + i.
struct CountingRecord {
    explicit CountingRecord(const ToolLayerTable& table,
                            LuminarAppVersion version = LuminarAppVersion::luminarAI,
                            std::string textureName = "Clouds.jpg",
                            std::string texturePath = "/a/b/Clouds 3.jpg");
    std::vector<double> numbers;
    std::string textureName;
    std::string texturePath;
    ToolRecordView view;
};

// The effects as Luminar III writes them into a state, read back as text and printed as
//   <Identifier> SelectedPresetId="" [other effect keys]
//     <parameter key>: <Key>=<value>; ... (keys in the stored order)
// Reals end in ".0" when whole, integers do not, texts are quoted.
std::string flattenedEffects(const std::vector<LuminarEffect>& effects);

} // namespace quor::testing
