#pragma once

// The native records of a Luminar source as the tool layers read them: a record of the tool's kind
// becomes the numbers of the tool's `Field` order (a flag 1 or 0) and, for the sky tools, the
// texture's name and path.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

#include <optional>
#include <string>
#include <vector>

namespace quor {

class LuminarNativeAdjustment;

// A record's values, owning what its view points to.
struct ToolRecord {
    LayerStateIdentifier identifier = {};
    LuminarAppVersion appVersion = LuminarAppVersion::luminarAI;
    std::vector<double> numbers;
    std::string textureName;
    std::string texturePath;

    ToolRecordView view() const { return {identifier, appVersion, numbers, textureName, texturePath}; }
};

namespace tool_layer_engine {

// The record the tool can use: none without a record, or for a record of another tool's kind.
std::optional<ToolRecord> toolRecord(const ToolLayerTable& table, const LuminarNativeAdjustment* record);

} // namespace tool_layer_engine

} // namespace quor
