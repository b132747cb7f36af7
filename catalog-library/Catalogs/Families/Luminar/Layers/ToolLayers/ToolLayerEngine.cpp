/*
 * Turns a tool's table and an optional record view into parameter sets and effects. Both
 * parameters and effects go through parametersCollecting, which checks the record before build
 * selects one effect's rows and entry fills in each parameter. The list of replaced keys is passed
 * down by reference, so keys from several effects end up in the same warning.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

#include "catalog-library/CatalogLog.h"

#include <cmath>

namespace quor::tool_layer_engine {

namespace {

constexpr std::int64_t plainNumberData = 0;

std::vector<std::string> texts(std::span<const std::string_view> values) {
    return {values.begin(), values.end()};
}

// The keys whose record number could not be written, for the one warning of a call.
using Replaced = std::vector<std::string_view>;

// Indexes the numbers without a bounds check: usableRecord must have accepted the record first,
// and the row's field must lie below the table's field count. Flags and constants return before
// the finite check, so they are not reported as replaced.
double recordNumber(const ToolParameterRow& row, const ToolRecordView& record, Replaced& replaced) {
    switch (row.source) {
    case ToolValueSource::field:
        break;
    case ToolValueSource::flag:
        return record.numbers[row.field] != 0 ? 10.0 : 0.0;
    case ToolValueSource::constant:
        return row.constant;
    case ToolValueSource::none:
        return row.writtenDefault;
    }
    const double number = record.numbers[row.field];
    if (std::isfinite(number))
        return number;
    // The state encoder refuses a non-finite real, and one bad field must not cost the history.
    replaced.push_back(row.key);
    return row.writtenDefault;
}

// Without a record the name and path are empty and the general texture form is used, since only a
// record can say it is from Luminar 4.
LuminarEffectParameter texture(const ToolLayerTable& table, const ToolRecordView* record) {
    const std::string name(record ? record->textureName : std::string_view());
    const std::string_view path = record ? record->texturePath : std::string_view();
    if (record && record->appVersion == LuminarAppVersion::luminar4)
        return table.luminar4Texture == ToolLuminar4Texture::skySFXScreen
                   ? LuminarEffectParameter::skySFXScreenParameter(name, path)
                   : LuminarEffectParameter::skyTextureParameter(name, path);
    return LuminarEffectParameter::textureParameter(name, std::string(path));
}

// The shape sets what belongs to the kind of entry, then the row's extras are laid over it.
// Texture and bare return early, so a name, condition or hidden flag on such a row has no effect.
LuminarEffectParameter entry(const ToolLayerTable& table, const ToolParameterRow& row,
                             const ToolRecordView* record, Replaced& replaced) {
    // Worked out for every shape, though only plain and checkbox write it. Rows without a number
    // therefore need the source none; with the default source they would read field 0 and could
    // report it as replaced.
    const double number = record ? recordNumber(row, *record, replaced) : row.writtenDefault;
    LuminarEffectParameter parameter;
    switch (row.shape) {
    case ToolEntryShape::plain:
        parameter.optionalDataType = plainNumberData;
        parameter.value = number;
        break;
    case ToolEntryShape::noValue:
        parameter.optionalDataType = plainNumberData;
        break;
    case ToolEntryShape::hiddenOnly:
        parameter.hidden = true;
        break;
    case ToolEntryShape::choice:
        break;
    case ToolEntryShape::combobox:
        parameter.type = "Combobox";
        break;
    case ToolEntryShape::checkbox:
        parameter.optionalDataType = plainNumberData;
        parameter.value = number;
        parameter.type = "Checkbox";
        break;
    case ToolEntryShape::texture:
        return texture(table, record);
    case ToolEntryShape::bare:
        return parameter;
    }
    // A gradient turns the value fill off by itself, so its row need not set valueFillFalse.
    if (!row.gradient.empty()) {
        parameter.gradient = LuminarGradient{std::nullopt, texts(row.gradient)};
        parameter.valueFill = false;
    }
    if (row.hidden)
        parameter.hidden = true;
    if (!row.name.empty())
        parameter.name = std::string(row.name);
    if (row.valueFillFalse)
        parameter.valueFill = false;
    if (!row.choices.empty())
        parameter.discreteValues = texts(row.choices);
    if (row.skipUpdate)
        parameter.skipUpdateLowResOnChange = true;
    if (!row.hiddenCondition.empty())
        parameter.hiddenCondition = std::string(row.hiddenCondition);
    return parameter;
}

ToolParameterSet build(const ToolLayerTable& table, std::span<const ToolParameterRow> rows,
                       std::size_t effect, const ToolRecordView* record, Replaced& replaced) {
    ToolParameterSet set;
    // The map orders entries by key, so row order does not show in the result. If two rows share
    // effect and key, emplace keeps the first.
    for (const ToolParameterRow& row : rows)
        if (row.effect == effect)
            set.emplace(std::string(row.key), entry(table, row, record, replaced));
    return set;
}

// Quotes each key and puts a comma before all but the first: for Look and X the list reads "Look",
// "X" and the verb is "are".
std::string replacedText(const ToolLayerTable& table, const Replaced& replaced) {
    std::string keys;
    for (const std::string_view key : replaced)
        keys += (keys.empty() ? "\"" : ", \"") + std::string(key) + "\"";
    return fmt::format("{}: the record's {} {} not a finite number and written as the neutral value",
                       table.tool, keys, replaced.size() == 1 ? "is" : "are");
}

ToolParameterSet parametersCollecting(const ToolLayerTable& table, std::size_t effect,
                                      const ToolRecordView* record, Replaced& replaced) {
    // A record of the wrong tool or with too few numbers is treated just like no record.
    const ToolRecordView* usable = usableRecord(table, record);
    if (usable)
        return build(table, table.rows, effect, usable, replaced);
    // Logged for each effect asked for. In effects the effect is still listed, with an empty set.
    if (table.missingRecord == ToolMissingRecord::emptySet) {
        QUOR_CATALOG_LOG(LogLevel::error, "parameters(for:from:mlContext:)", "{}",
                         table.missingRecordMessage);
        return {};
    }
    return defaultParameters(table, effect);
}

} // namespace

// The identifier has to match because an index means different things in different tools: 0 is
// boost in the Structure AI tool but amount in the Mystical tool. With a field count of 13, 12
// numbers are refused while 14 pass.
const ToolRecordView* usableRecord(const ToolLayerTable& table, const ToolRecordView* record) {
    if (record == nullptr || record->identifier != table.identifier ||
        record->numbers.size() < table.fieldCount)
        return nullptr;
    return record;
}

// Does not look at missingRecord, so even a table that asks for an empty set gets its written
// defaults here. With no record nothing can be replaced, so the list stays empty.
ToolParameterSet defaultParameters(const ToolLayerTable& table, std::size_t effect) {
    Replaced unused;
    return build(table, table.defaultRows.empty() ? table.rows : table.defaultRows, effect, nullptr, unused);
}

ToolParameterSet parameters(const ToolLayerTable& table, std::size_t effect, const ToolRecordView* record) {
    Replaced replaced;
    ToolParameterSet set = parametersCollecting(table, effect, record, replaced);
    if (!replaced.empty())
        QUOR_CATALOG_LOG(LogLevel::warning, "parameters(for:from:mlContext:)", "{}",
                         replacedText(table, replaced));
    return set;
}

std::vector<LuminarEffect> effects(const ToolLayerTable& table, const ToolRecordView* record) {
    Replaced replaced;
    std::vector<LuminarEffect> list;
    list.reserve(table.effects.size());
    // The index is also the number matched against each row's effect, so the effect texts must
    // stay in case order.
    for (std::size_t index = 0; index < table.effects.size(); ++index)
        list.push_back(effect(table.effects[index], parametersCollecting(table, index, record, replaced)));
    if (!replaced.empty())
        QUOR_CATALOG_LOG(LogLevel::warning, "effects(from:mlContext:)", "{}", replacedText(table, replaced));
    return list;
}

LuminarEffect effect(std::string_view identifier, ToolParameterSet parameters) {
    LuminarEffect result;
    result.Identifier = std::string(identifier);
    result.Parameters = std::move(parameters);
    return result;
}

} // namespace quor::tool_layer_engine
