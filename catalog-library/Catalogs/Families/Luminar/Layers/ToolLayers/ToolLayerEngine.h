#pragma once

// One engine for every Luminar tool layer: a tool is a table of rows, one per written parameter, and
// the engine turns the table and the tool's native record (or its absence) into the tool's effects.
//
// A tool's record reaches the engine as a ToolRecordView: the record's numbers in the tool's field
// order (its `Field` enumeration; a flag is 1 or 0), plus the texture texts of the sky tools. The
// engine never sees the record classes, so a table is read the same way whoever holds the record.

#include "catalog-library/Catalogs/Families/Luminar/Layers/LayerStateIdentifier.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class MLModelContext;

using ToolParameterSet = std::map<std::string, LuminarEffectParameter>;

// What an entry carries besides the row's extras.
enum class ToolEntryShape : std::uint8_t {
    plain,      // "OptionalDataType" 0 and the value
    noValue,    // "OptionalDataType" 0 without a value
    hiddenOnly, // hidden, no type and no value
    choice,     // name and choices, no type and no value
    combobox,   // choices and the "Combobox" type, no data type and no value
    checkbox,   // the "Checkbox" type, data type 0, 10 when on and 0 when off
    texture,    // a resource reference (type 6) to the record's texture
    bare        // no field at all
};

// Where the number of an entry comes from when the tool has a record.
enum class ToolValueSource : std::uint8_t {
    field,    // the record's number, unchanged
    flag,     // 10 when the record's flag is on, 0 when off
    constant, // the row's constant whatever the record holds
    none      // the entry has no number
};

struct ToolParameterRow {
    std::uint8_t effect = 0; // the case of the tool's Effect the entry belongs to
    std::string_view key = {};
    ToolEntryShape shape = ToolEntryShape::plain;
    ToolValueSource source = ToolValueSource::field;
    std::uint8_t field = 0;     // with `field` and `flag`: the record number used
    double constant = 0;        // with `constant`: the value written with a record
    double writtenDefault = 0;  // the value written without a record (and for a non-finite number)
    std::string_view name = {}; // empty: no display name
    bool hidden = false;
    bool skipUpdate = false;
    bool valueFillFalse = false;
    std::string_view hiddenCondition = {}; // stored byte for byte, never evaluated
    std::span<const std::string_view> gradient = {};
    std::span<const std::string_view> choices = {};
};

// A number written the same with or without a record.
constexpr ToolParameterRow fixedRow(std::string_view key, double value, std::uint8_t effect = 0) {
    return {.effect = effect,
            .key = key,
            .source = ToolValueSource::constant,
            .constant = value,
            .writtenDefault = value};
}

// An entry the tool keeps hidden and writes without a number, with or without a record.
constexpr ToolParameterRow hiddenRow(std::string_view key, std::uint8_t effect = 0,
                                     std::string_view name = {}, std::string_view hiddenCondition = {}) {
    return {.effect = effect,
            .key = key,
            .shape = ToolEntryShape::hiddenOnly,
            .source = ToolValueSource::none,
            .name = name,
            .hiddenCondition = hiddenCondition};
}

// A named list of choices without a number, with or without a record.
constexpr ToolParameterRow choiceRow(std::string_view key, std::string_view name,
                                     std::span<const std::string_view> choices, std::uint8_t effect = 0) {
    return {.effect = effect,
            .key = key,
            .shape = ToolEntryShape::choice,
            .source = ToolValueSource::none,
            .name = name,
            .choices = choices};
}

// The sky tools' texture entry: the resource of the record's texture (see ToolLuminar4Texture).
constexpr ToolParameterRow textureRow() {
    return {.key = "Texture", .shape = ToolEntryShape::texture, .source = ToolValueSource::none};
}

// A tool's record as the engine reads it.
struct ToolRecordView {
    LayerStateIdentifier identifier = {}; // the kind of record: a view of another tool is no record
    LuminarAppVersion appVersion = LuminarAppVersion::luminarAI;
    std::span<const double> numbers = {}; // in the tool's field order
    std::string_view textureName = {};
    std::string_view texturePath = {};
};

enum class ToolMissingRecord : std::uint8_t {
    neutralSet, // the written defaults
    emptySet    // an error line and no parameter at all (the sky tools need their texture)
};

// How a Luminar 4 record names its texture: the resource the record asks to be copied.
enum class ToolLuminar4Texture : std::uint8_t { skyTextures, skySFXScreen };

struct ToolLayerTable {
    std::string_view tool = {}; // for log texts
    LayerStateIdentifier identifier = {};
    std::span<const std::string_view> effects = {}; // the Effect texts in case order
    std::size_t fieldCount = 0;
    std::span<const ToolParameterRow> rows = {}; // the set from a record, in the enumeration's order
    // The set without a record; empty when it is `rows` with their written defaults.
    std::span<const ToolParameterRow> defaultRows = {};
    ToolMissingRecord missingRecord = ToolMissingRecord::neutralSet;
    std::string_view missingRecordMessage = {};
    ToolLuminar4Texture luminar4Texture = ToolLuminar4Texture::skyTextures;
};

namespace tool_layer_engine {

// The record the table can use: none when there is no view, or the view is another tool's or
// lacks numbers.
const ToolRecordView* usableRecord(const ToolLayerTable& table, const ToolRecordView* record);

ToolParameterSet defaultParameters(const ToolLayerTable& table, std::size_t effect);

// The set of one effect from the record, or the tool's fallback. A number that is not finite is
// written as the entry's written default (states cannot hold one), with one warning per call.
ToolParameterSet parameters(const ToolLayerTable& table, std::size_t effect, const ToolRecordView* record);

// One effect per Effect case, in case order, also without a record; one warning at most.
std::vector<LuminarEffect> effects(const ToolLayerTable& table, const ToolRecordView* record);

// The effect around a parameter set: the identifier, the set and an empty preset.
LuminarEffect effect(std::string_view identifier, ToolParameterSet parameters);

} // namespace tool_layer_engine

namespace luminar_tool_layers {

// The operations every tool layer offers, over the layer's `table()`. `mlContext` is accepted as the
// factory passes it; no tool layer consults it.
template <class Layer, class EffectCase>
struct ToolLayerOperations {
    using Effect = EffectCase;

    static ToolParameterSet parameters(Effect effect, const ToolRecordView* record,
                                       const MLModelContext* /*mlContext*/) {
        return tool_layer_engine::parameters(Layer::table(), static_cast<std::size_t>(effect), record);
    }
    static std::vector<LuminarEffect> effects(const ToolRecordView* record,
                                              const MLModelContext* /*mlContext*/) {
        return tool_layer_engine::effects(Layer::table(), record);
    }
};

// A tool's neutral values, one per field in its `Field` order: a list of another length does not
// build, so a field cannot be left out or a value slip onto the next field's place.
template <std::size_t Count, class... Values>
consteval std::array<double, Count> neutralValues(Values... values) {
    static_assert(sizeof...(Values) == Count, "one neutral value per field");
    return {static_cast<double>(values)...};
}

// A layer's table from the part that is the layer's own (its tool name, identifier, rows and
// fallbacks): the effect texts and the field count follow from the layer's enumerations, so they
// cannot name another tool's.
template <class Layer>
constexpr ToolLayerTable layerTable(ToolLayerTable own) {
    own.effects = LuminarVocabularyTexts<typename Layer::Effect>::rawValues;
    own.fieldCount = Layer::fieldCount;
    return own;
}

// A layer whose neutral set is an operation of its own.
template <class Layer, class EffectCase>
struct ToolLayerOperationsWithDefaults : ToolLayerOperations<Layer, EffectCase> {
    static ToolParameterSet defaultParameters(EffectCase effect) {
        return tool_layer_engine::defaultParameters(Layer::table(), static_cast<std::size_t>(effect));
    }
};

} // namespace luminar_tool_layers

} // namespace quor
