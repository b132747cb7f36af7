#pragma once

// The effects a Luminar 4 or Luminar AI layer lists under "EffectsArray", with their parameters by
// Luminar parameter name.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarGradient.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quor {

struct LuminarEffectParameterGroup {
    std::vector<std::string> Parameters;

    static LuminarEffectParameterGroup decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarEffectParameterGroup&, const LuminarEffectParameterGroup&) = default;
};

struct LuminarEffectPresetParameter {
    double Value = 0;

    static LuminarEffectPresetParameter decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarEffectPresetParameter&,
                           const LuminarEffectPresetParameter&) = default;
};

struct LuminarEffectPreset {
    std::string Name;
    std::optional<std::map<std::string, LuminarEffectPresetParameter>> Parameters;

    static LuminarEffectPreset decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarEffectPreset&, const LuminarEffectPreset&) = default;
};

struct LuminarEffectTabGroup {
    std::optional<std::string> Color;
    std::string Name;
    std::vector<std::string> Parameters;
    std::optional<bool> SelectedByDefault;

    static LuminarEffectTabGroup decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarEffectTabGroup&, const LuminarEffectTabGroup&) = default;
};

struct LuminarEffectTabGroupList {
    std::string Identifier;
    std::vector<LuminarEffectTabGroup> TabGroups;

    static LuminarEffectTabGroupList decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarEffectTabGroupList&, const LuminarEffectTabGroupList&) = default;
};

struct LuminarEffectParameter {
    std::optional<LuminarGradient> gradient;
    std::optional<bool> hidden;
    std::optional<std::string> name;
    std::optional<std::int64_t> optionalDataType;
    // Both live under the one key "OptionalData"; which one is read and written follows the type.
    std::optional<std::vector<double>> optionalDataAsDoubleArray;
    std::optional<std::map<std::string, std::string>> optionalDataAsStringDictionary;
    std::optional<double> value;
    std::optional<bool> valueFill;
    std::optional<double> normalizedValue;
    std::optional<bool> nonlinearForRaw;
    std::optional<std::string> numberFormat;
    std::optional<double> numberMultiplier;
    std::optional<std::int64_t> defaultValueRAW;
    std::optional<std::int64_t> defaultForNonlinearRaw;
    std::optional<std::vector<std::string>> discreteValues;
    std::optional<std::int64_t> discreteValuesMultiplier;
    std::optional<bool> skipUpdateLowResOnChange;
    std::optional<std::string> type;
    std::optional<std::string> viewControllerType;
    std::optional<std::string> hiddenCondition;
    std::optional<std::string> historySuffix;
    std::optional<std::string> historyPrefix;
    std::optional<double> visibleMin;
    std::optional<double> visibleMax;

    static LuminarEffectParameter decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarEffectParameter&, const LuminarEffectParameter&) = default;
};

struct LuminarEffect {
    std::optional<std::vector<LuminarEffectParameterGroup>> AdvancedGroups;
    std::optional<std::vector<LuminarEffectParameterGroup>> Groups;
    std::string Identifier;
    std::map<std::string, LuminarEffectParameter> Parameters;
    std::optional<std::vector<LuminarEffectPreset>> Presets;
    std::string SelectedPresetId;
    std::optional<std::vector<LuminarEffectTabGroupList>> ExtendedTabGroups;

    static LuminarEffect decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarEffect&, const LuminarEffect&) = default;
};

} // namespace quor
