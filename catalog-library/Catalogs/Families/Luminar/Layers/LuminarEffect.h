#pragma once

// The effects a Luminar 4 or Luminar AI layer lists under "EffectsArray", with their parameters by
// Luminar parameter name.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarGradient.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarVocabulary.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

struct CCT;

struct LuminarEffectParameterGroup {
    std::vector<std::string> Parameters;

    static void fields(auto& coder, auto& group) { coder.required("Parameters", group.Parameters); }
    friend bool operator==(const LuminarEffectParameterGroup&, const LuminarEffectParameterGroup&) = default;
};

struct LuminarEffectPresetParameter {
    double Value = 0;

    static void fields(auto& coder, auto& parameter) { coder.required("Value", parameter.Value); }
    friend bool operator==(const LuminarEffectPresetParameter&,
                           const LuminarEffectPresetParameter&) = default;
};

struct LuminarEffectPreset {
    std::string Name;
    std::optional<std::map<std::string, LuminarEffectPresetParameter>> Parameters;

    static void fields(auto& coder, auto& preset) {
        coder.required("Name", preset.Name);
        coder.optional("Parameters", preset.Parameters);
    }
    friend bool operator==(const LuminarEffectPreset&, const LuminarEffectPreset&) = default;
};

struct LuminarEffectTabGroup {
    std::optional<std::string> Color;
    std::string Name;
    std::vector<std::string> Parameters;
    std::optional<bool> SelectedByDefault;

    static void fields(auto& coder, auto& group) {
        coder.optional("Color", group.Color);
        coder.required("Name", group.Name);
        coder.required("Parameters", group.Parameters);
        coder.optional("SelectedByDefault", group.SelectedByDefault);
    }
    friend bool operator==(const LuminarEffectTabGroup&, const LuminarEffectTabGroup&) = default;
};

struct LuminarEffectTabGroupList {
    std::string Identifier;
    std::vector<LuminarEffectTabGroup> TabGroups;

    static void fields(auto& coder, auto& list) {
        coder.required("Identifier", list.Identifier);
        coder.required("TabGroups", list.TabGroups);
    }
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

    // The number Luminar shows: value × numberMultiplier, or the value alone without a multiplier;
    // nothing without a value or when the product is not finite.
    std::optional<double> effectiveValue() const;
    std::optional<double> scaledValue() const { return effectiveValue(); }

    // Builders. Each sets only the fields it names; a "present 0" is a field that holds 0.

    // Exactly these ten fields (the lens-correction parameters).
    static LuminarEffectParameter
    make(std::optional<LuminarGradient> gradient, std::optional<bool> hidden, std::optional<std::string> name,
         std::int64_t optionalDataType, double value, std::optional<std::vector<std::string>> discreteValues,
         std::optional<std::int64_t> discreteValuesMultiplier, std::optional<bool> skipUpdateLowResOnChange,
         std::optional<std::string> type, std::optional<std::string> viewControllerType);
    // The as-shot temperature and tint: the CCT's own value (none without a CCT), normalised 0.
    static LuminarEffectParameter asShotTemperatureParameter(const std::optional<CCT>& cct);
    static LuminarEffectParameter asShotTintParameter(const std::optional<CCT>& cct);
    // A temperature in kelvin with the normalised value given.
    static LuminarEffectParameter rawTemperatureParameter(double temperature,
                                                          std::optional<double> normalizedValue);
    // A temperature in kelvin normalised against the CCT's temperature on Luminar's logarithmic
    // slider (2000 K is −100, the CCT's 0, 25000 K 100). No normalised value without a CCT, or when
    // the CCT lies outside 2000...25000 K or the temperature too far below 2000 K to take the
    // logarithm (with a warning): the formula would give an infinity or a NaN.
    static LuminarEffectParameter temperatureParameter(double temperature, const std::optional<CCT>& cct);
    // A temperature in kelvin without the normalised value or the raw flag.
    static LuminarEffectParameter developTemperatureParameter(double temperature);
    // A tint normalised piecewise linearly against the CCT's tint (−100, the CCT's, 100 give −100, 0,
    // 100); none without a CCT, or with a warning when the CCT's tint is not strictly inside ±100.
    static LuminarEffectParameter tintParameter(double tint, const std::optional<CCT>& cct);
    // Stored in twentieths of a stop.
    static LuminarEffectParameter exposureParameter(double exposure);
    static LuminarEffectParameter colorMethodParameter();
    static LuminarEffectParameter
    hslParameter(ExtendedColorAdjustmentSubLayer::ColorChannelColors channel,
                 ExtendedColorAdjustmentSubLayer::ColorChannelComponent component, double value);
    // "Apply" holds only a present 0 whatever the value; the violet channel shows as "Magenta".
    static LuminarEffectParameter bwChannelParameter(BWChannelsAdjustmentSubLayer::Parameter parameter,
                                                     double value);
    static LuminarEffectParameter comboboxParameter(std::string name, std::vector<std::string> discreteValues,
                                                    std::optional<bool> hidden);
    static LuminarEffectParameter valueParameter(std::string name, std::optional<double> value,
                                                 std::optional<std::vector<std::string>> discreteValues,
                                                 std::optional<bool> hidden, std::optional<std::string> type);
    // On is the value 10, off 0: how Luminar's checkboxes store themselves.
    static LuminarEffectParameter checkboxParameter(std::string name, bool isOn,
                                                    std::optional<std::int64_t> optionalDataType,
                                                    std::optional<bool> hidden);
    // A resource reference (type 6) naming the source file and the name it is copied under.
    static LuminarEffectParameter textureParameter(std::string origFileName, std::string cachedFileName);
    static LuminarEffectParameter skyTextureParameter(std::string origFileName, std::string_view texturePath);
    static LuminarEffectParameter skySFXScreenParameter(std::string origFileName,
                                                        std::string_view texturePath);
};

struct LuminarEffect {
    std::optional<std::vector<LuminarEffectParameterGroup>> AdvancedGroups;
    std::optional<std::vector<LuminarEffectParameterGroup>> Groups;
    std::string Identifier;
    std::map<std::string, LuminarEffectParameter> Parameters;
    std::optional<std::vector<LuminarEffectPreset>> Presets;
    std::string SelectedPresetId;
    std::optional<std::vector<LuminarEffectTabGroupList>> ExtendedTabGroups;

    static void fields(auto& coder, auto& effect) {
        coder.optional("AdvancedGroups", effect.AdvancedGroups);
        coder.optional("Groups", effect.Groups);
        coder.required("Identifier", effect.Identifier);
        coder.required("Parameters", effect.Parameters);
        coder.optional("Presets", effect.Presets);
        coder.required("SelectedPresetId", effect.SelectedPresetId);
        coder.optional("ExtendedTabGroups", effect.ExtendedTabGroups);
    }
    friend bool operator==(const LuminarEffect&, const LuminarEffect&) = default;
};

} // namespace quor
