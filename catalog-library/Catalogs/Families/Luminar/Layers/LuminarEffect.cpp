#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"

namespace quor {

namespace {
constexpr std::int64_t doubleArrayData = 1;
constexpr std::int64_t legacyDictionaryData = 5;
constexpr std::int64_t dictionaryData = 6;
} // namespace

LuminarEffectParameterGroup LuminarEffectParameterGroup::decode(const PlistKeyedDecoder& decoder) {
    return {decoder.require<std::vector<std::string>>("Parameters")};
}
void LuminarEffectParameterGroup::encode(PlistKeyedEncoder& encoder) const {
    encoder.encode("Parameters", Parameters);
}

LuminarEffectPresetParameter LuminarEffectPresetParameter::decode(const PlistKeyedDecoder& decoder) {
    return {decoder.require<double>("Value")};
}
void LuminarEffectPresetParameter::encode(PlistKeyedEncoder& encoder) const {
    encoder.encode("Value", Value);
}

LuminarEffectPreset LuminarEffectPreset::decode(const PlistKeyedDecoder& decoder) {
    return {decoder.require<std::string>("Name"),
            decoder.optional<std::map<std::string, LuminarEffectPresetParameter>>("Parameters")};
}
void LuminarEffectPreset::encode(PlistKeyedEncoder& encoder) const {
    encoder.encode("Name", Name);
    encoder.encodeIfPresent("Parameters", Parameters);
}

LuminarEffectTabGroup LuminarEffectTabGroup::decode(const PlistKeyedDecoder& decoder) {
    return {decoder.optional<std::string>("Color"), decoder.require<std::string>("Name"),
            decoder.require<std::vector<std::string>>("Parameters"),
            decoder.optional<bool>("SelectedByDefault")};
}
void LuminarEffectTabGroup::encode(PlistKeyedEncoder& encoder) const {
    encoder.encodeIfPresent("Color", Color);
    encoder.encode("Name", Name);
    encoder.encode("Parameters", Parameters);
    encoder.encodeIfPresent("SelectedByDefault", SelectedByDefault);
}

LuminarEffectTabGroupList LuminarEffectTabGroupList::decode(const PlistKeyedDecoder& decoder) {
    return {decoder.require<std::string>("Identifier"),
            decoder.require<std::vector<LuminarEffectTabGroup>>("TabGroups")};
}
void LuminarEffectTabGroupList::encode(PlistKeyedEncoder& encoder) const {
    encoder.encode("Identifier", Identifier);
    encoder.encode("TabGroups", TabGroups);
}

LuminarEffectParameter LuminarEffectParameter::decode(const PlistKeyedDecoder& decoder) {
    LuminarEffectParameter p;
    p.gradient = decoder.optional<LuminarGradient>("GradientColors");
    p.hidden = decoder.optional<bool>("Hidden");
    p.name = decoder.optional<std::string>("Name");
    p.optionalDataType = decoder.optional<std::int64_t>("OptionalDataType");
    p.value = decoder.optional<double>("Value");
    p.valueFill = decoder.optional<bool>("ValueFill");
    p.normalizedValue = decoder.optional<double>("NormalizedValue");
    p.nonlinearForRaw = decoder.optional<bool>("NonlinearForRaw");
    p.numberFormat = decoder.optional<std::string>("NumberFormat");
    p.numberMultiplier = decoder.optional<double>("NumberMultiplier");
    p.defaultValueRAW = decoder.optional<std::int64_t>("DefaultValueRAW");
    p.defaultForNonlinearRaw = decoder.optional<std::int64_t>("DefaultForNonlinearRaw");
    p.discreteValues = decoder.optional<std::vector<std::string>>("DiscreteValues");
    p.discreteValuesMultiplier = decoder.optional<std::int64_t>("DiscreteValuesMultiplier");
    p.skipUpdateLowResOnChange = decoder.optional<bool>("SkipUpdateLowResOnChange");
    p.type = decoder.optional<std::string>("Type");
    p.viewControllerType = decoder.optional<std::string>("ViewControllerType");
    p.hiddenCondition = decoder.optional<std::string>("hiddenCondition");
    p.historySuffix = decoder.optional<std::string>("HistorySuffix");
    p.historyPrefix = decoder.optional<std::string>("HistoryPrefix");
    p.visibleMin = decoder.optional<double>("VisibleMin");
    p.visibleMax = decoder.optional<double>("VisibleMax");
    // The one "OptionalData" key is read by the type read above; other types leave it unread.
    if (p.optionalDataType == doubleArrayData)
        p.optionalDataAsDoubleArray = decoder.optional<std::vector<double>>("OptionalData");
    else if (p.optionalDataType == legacyDictionaryData || p.optionalDataType == dictionaryData)
        p.optionalDataAsStringDictionary =
            decoder.optional<std::map<std::string, std::string>>("OptionalData");
    return p;
}

void LuminarEffectParameter::encode(PlistKeyedEncoder& encoder) const {
    encoder.encodeIfPresent("GradientColors", gradient);
    encoder.encodeIfPresent("Hidden", hidden);
    encoder.encodeIfPresent("Name", name);
    encoder.encodeIfPresent("OptionalDataType", optionalDataType);
    encoder.encodeIfPresent("Value", value);
    encoder.encodeIfPresent("ValueFill", valueFill);
    encoder.encodeIfPresent("NormalizedValue", normalizedValue);
    encoder.encodeIfPresent("NonlinearForRaw", nonlinearForRaw);
    encoder.encodeIfPresent("NumberFormat", numberFormat);
    encoder.encodeIfPresent("NumberMultiplier", numberMultiplier);
    encoder.encodeIfPresent("DefaultValueRAW", defaultValueRAW);
    encoder.encodeIfPresent("DefaultForNonlinearRaw", defaultForNonlinearRaw);
    encoder.encodeIfPresent("DiscreteValues", discreteValues);
    encoder.encodeIfPresent("DiscreteValuesMultiplier", discreteValuesMultiplier);
    encoder.encodeIfPresent("SkipUpdateLowResOnChange", skipUpdateLowResOnChange);
    encoder.encodeIfPresent("Type", type);
    encoder.encodeIfPresent("ViewControllerType", viewControllerType);
    encoder.encodeIfPresent("hiddenCondition", hiddenCondition);
    encoder.encodeIfPresent("HistorySuffix", historySuffix);
    encoder.encodeIfPresent("HistoryPrefix", historyPrefix);
    encoder.encodeIfPresent("VisibleMin", visibleMin);
    encoder.encodeIfPresent("VisibleMax", visibleMax);
    // Type 5 is read but never written: Luminar's own states written today use 6.
    if (optionalDataType == doubleArrayData)
        encoder.encodeIfPresent("OptionalData", optionalDataAsDoubleArray);
    else if (optionalDataType == dictionaryData)
        encoder.encodeIfPresent("OptionalData", optionalDataAsStringDictionary);
}

LuminarEffect LuminarEffect::decode(const PlistKeyedDecoder& decoder) {
    LuminarEffect effect;
    effect.AdvancedGroups = decoder.optional<std::vector<LuminarEffectParameterGroup>>("AdvancedGroups");
    effect.Groups = decoder.optional<std::vector<LuminarEffectParameterGroup>>("Groups");
    effect.Identifier = decoder.require<std::string>("Identifier");
    effect.Parameters = decoder.require<std::map<std::string, LuminarEffectParameter>>("Parameters");
    effect.Presets = decoder.optional<std::vector<LuminarEffectPreset>>("Presets");
    effect.SelectedPresetId = decoder.require<std::string>("SelectedPresetId");
    effect.ExtendedTabGroups = decoder.optional<std::vector<LuminarEffectTabGroupList>>("ExtendedTabGroups");
    return effect;
}

void LuminarEffect::encode(PlistKeyedEncoder& encoder) const {
    encoder.encodeIfPresent("AdvancedGroups", AdvancedGroups);
    encoder.encodeIfPresent("Groups", Groups);
    encoder.encode("Identifier", Identifier);
    encoder.encode("Parameters", Parameters);
    encoder.encodeIfPresent("Presets", Presets);
    encoder.encode("SelectedPresetId", SelectedPresetId);
    encoder.encodeIfPresent("ExtendedTabGroups", ExtendedTabGroups);
}

} // namespace quor
