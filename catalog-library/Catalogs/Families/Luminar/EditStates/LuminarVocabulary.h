/*
 * Ties each enumeration to its stored texts through a specialisation of one traits template, whose
 * array is indexed by the numeric value of the case. The generic functions rely on that position
 * in both directions: rawValue indexes the array, fromRawValue searches it and casts the index
 * back, and allCases counts through it. The enumerations must therefore start at zero, have no
 * gaps and list their cases in the same order as the array. The structs hold no data; they scope
 * the enumerations of one sub-layer, so that several can have their own Effect or Parameter.
 */
#pragma once

// The fixed texts Luminar states use for effects, parameters, presets and channel colours, each an
// enumeration whose cases stand for the texts in their stored order. A text becomes a case only by
// an exact, case-sensitive match of the whole text.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarGradient.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// Each vocabulary enumeration specialises this with `rawValues`, its texts in case order.
template <class E>
struct LuminarVocabularyTexts;

namespace luminar_vocabulary {

// Needs a declared case: the array access is unchecked, so a number cast to the enumeration from
// elsewhere must be range-checked first. The view points into a constexpr array of literals and
// stays valid for the whole program.
template <class E>
std::string_view rawValue(E value) {
    return LuminarVocabularyTexts<E>::rawValues[static_cast<std::size_t>(value)];
}

// An enumeration whose texts repeat (one parameter name in several effects) sets `ambiguousTexts`:
// a text does not tell its case, so it has no construction from text.
template <class E>
concept HasUniqueTexts = !requires {
    LuminarVocabularyTexts<E>::ambiguousTexts;
};

// A linear search that returns the first match, which is why repeated texts are excluded: the
// later cases could never be found. For DevelopAdjustmentSubLayer::Parameter, "Smart Tone" is
// found at index 9 and becomes SmartTone, while "SmartTone" without the space gives nullopt.
template <class E>
requires HasUniqueTexts<E> std::optional<E> fromRawValue(std::string_view text) {
    const auto& texts = LuminarVocabularyTexts<E>::rawValues;
    for (std::size_t index = 0; index < texts.size(); ++index)
        if (texts[index] == text)
            return static_cast<E>(index);
    return std::nullopt;
}

// Builds a new vector on each call, in the order of the stored texts. The count comes from the
// text array, so a case without a text of its own would be left out.
template <class E>
std::vector<E> allCases() {
    std::vector<E> cases;
    for (std::size_t index = 0; index < LuminarVocabularyTexts<E>::rawValues.size(); ++index)
        cases.push_back(static_cast<E>(index));
    return cases;
}

} // namespace luminar_vocabulary

struct DevelopAdjustmentSubLayer {
    // The stored texts end in "ID", which the case names lack, so the names cannot stand in for
    // the texts.
    enum class Effect : std::uint8_t { MIPLRawDevelopCommonEffect, MIPLDevelopCommonEffect };
    enum class WBPresets : std::uint8_t {
        AsShot,
        // Takes index 1 like a real preset, so allCases returns it and the text "separator"
        // converts to it; code that wants only presets has to skip it.
        Separator,
        Daylight,
        Cloudy,
        Shade,
        Tungsten,
        Fluorescent,
        Flash
    };
    enum class Parameter : std::uint8_t {
        Brightness,
        Contrast,
        Denoise_Boost,
        Denoise_Color,
        Denoise_Denoise,
        Denoise_Luminosity,
        Exposure,
        Highlights,
        Shadows,
        // One of the cases whose text differs from its name: it is stored with a space, as "Smart
        // Tone".
        SmartTone,
        Temperature,
        Texture,
        Tint
    };
};

struct LensCorrectionAdjustmentSubLayer {
    // EnlargeEyes, SlimFace and VignetteMidpoint are stored with a space between the words; the
    // other texts equal their case names.
    enum class Parameter : std::uint8_t {
        AutoCameraTransformCorrectionOn,
        AutoLensCorrectionOn,
        ChromaticAberrationOn,
        ChromaticAberrationB,
        ChromaticAberrationR,
        DefringeOn,
        Distortion,
        EnlargeEyes,
        Fisheye,
        Fisheye1,
        Fisheye2,
        SlimFace,
        Vignette,
        VignetteMidpoint,
        Vertical,
        Horizontal,
        Rotate,
        Aspect,
        Scale,
        OffsetX,
        OffsetY
    };
};

struct BWChannelsAdjustmentSubLayer {
    // This order differs from the alphabetical one in Parameter: Blue is 4 here, while lBlue is 1
    // there. Casting between the two gives wrong channels; channelColor does the mapping.
    enum class BWChannelColors : std::uint8_t { Red, Yellow, Green, Cyan, Blue, Violet };
    // "l" marks a channel's luminance, "s" its saturation.
    enum class Parameter : std::uint8_t {
        // Belongs to no channel and comes first, which shifts the luminance cases to 1 through 6
        // and the saturation cases to 7 through 12.
        Apply,
        lBlue,
        lCyan,
        lGreen,
        lRed,
        lViolet,
        lYellow,
        sBlue,
        sCyan,
        sGreen,
        sRed,
        sViolet,
        sYellow
    };
    // The channel a parameter belongs to; none for "Apply".
    static std::optional<BWChannelColors> channelColor(Parameter parameter);
};

struct ExtendedColorAdjustmentSubLayer {
    // The numeric order is also the order in which allCases lists the effects, so moving a case
    // changes any list built from it.
    enum class Effect : std::uint8_t {
        MIPLSaturationEffect,
        MIPLVibranceEffect,
        MIPLRemoveColorCastEffect,
        MIPLChannelsEffect,
        MIPLHueShiftEffect
    };
    enum class ColorChannelComponent : std::uint8_t { Hue, Saturation, Luminance };
    // Runs around the colour circle, whereas the parameters below are alphabetical within each
    // prefix. Names for a colour therefore come from its text through parameterNames, not from
    // arithmetic on indices.
    enum class ColorChannelColors : std::uint8_t { Red, Orange, Yellow, Green, Aqua, Blue, Purple, Magenta };
    // Seven general parameters come first, then eight each for "h", "l" and "s", starting at 7, 15
    // and 23. Luminance precedes saturation here, unlike in ColorChannelComponent.
    enum class Parameter : std::uint8_t {
        Saturation,
        Vibrance,
        Hue,
        Amount,
        Color,
        RemovalMethod,
        HSLGroup,
        hAqua,
        hBlue,
        hGreen,
        hMagenta,
        hOrange,
        hPurple,
        hRed,
        hYellow,
        lAqua,
        lBlue,
        lGreen,
        lMagenta,
        lOrange,
        lPurple,
        lRed,
        lYellow,
        sAqua,
        sBlue,
        sGreen,
        sMagenta,
        sOrange,
        sPurple,
        sRed,
        sYellow
    };

    // The prefix of a component in parameter names: "h", "s", "l".
    static std::string_view parameterPrefix(ColorChannelComponent component);
    // The hue, saturation and luminance parameter names of one colour: "hRed", "sRed", "lRed".
    static std::array<std::string, 3> parameterNames(ColorChannelColors color);
    // The three-colour gradient of each channel and component, built once.
    using ChannelGradients = std::map<ColorChannelColors, std::map<ColorChannelComponent, LuminarGradient>>;
    // The map is const, so operator[] cannot be used on it; read it with find or at.
    static const ChannelGradients& channelGradients();
};

template <>
struct LuminarVocabularyTexts<DevelopAdjustmentSubLayer::Effect> {
    // The size is written out by hand. Too many texts fail to compile, but too few leave empty
    // views at the end without an error, so a new case needs both a larger size and its text at
    // the matching position.
    static constexpr std::array<std::string_view, 2> rawValues{"MIPLRawDevelopCommonEffectID",
                                                               "MIPLDevelopCommonEffectID"};
};
template <>
struct LuminarVocabularyTexts<DevelopAdjustmentSubLayer::WBPresets> {
    // "separator" is the one text here in lower case, and matching is case-sensitive, so
    // "Separator" is not recognised.
    static constexpr std::array<std::string_view, 8> rawValues{
        "As Shot", "separator", "Daylight", "Cloudy", "Shade", "Tungsten", "Fluorescent", "Flash"};
};
template <>
struct LuminarVocabularyTexts<DevelopAdjustmentSubLayer::Parameter> {
    static constexpr std::array<std::string_view, 13> rawValues{
        "Brightness",         "Contrast", "Denoise_Boost", "Denoise_Color", "Denoise_Denoise",
        "Denoise_Luminosity", "Exposure", "Highlights",    "Shadows",       "Smart Tone",
        "Temperature",        "Texture",  "Tint"};
};
template <>
struct LuminarVocabularyTexts<LensCorrectionAdjustmentSubLayer::Parameter> {
    // Not alphabetical: ChromaticAberrationOn precedes the B and R entries, and the geometry
    // values follow the vignette. Sorting the texts without the enumeration would pair cases with
    // the wrong names.
    static constexpr std::array<std::string_view, 21> rawValues{"AutoCameraTransformCorrectionOn",
                                                                "AutoLensCorrectionOn",
                                                                "ChromaticAberrationOn",
                                                                "ChromaticAberrationB",
                                                                "ChromaticAberrationR",
                                                                "DefringeOn",
                                                                "Distortion",
                                                                "Enlarge Eyes",
                                                                "Fisheye",
                                                                "Fisheye1",
                                                                "Fisheye2",
                                                                "Slim Face",
                                                                "Vignette",
                                                                "Vignette Midpoint",
                                                                "Vertical",
                                                                "Horizontal",
                                                                "Rotate",
                                                                "Aspect",
                                                                "Scale",
                                                                "OffsetX",
                                                                "OffsetY"};
};
template <>
struct LuminarVocabularyTexts<BWChannelsAdjustmentSubLayer::BWChannelColors> {
    static constexpr std::array<std::string_view, 6> rawValues{"Red",  "Yellow", "Green",
                                                               "Cyan", "Blue",   "Violet"};
};
template <>
struct LuminarVocabularyTexts<BWChannelsAdjustmentSubLayer::Parameter> {
    // One text for Apply plus two for each of the six channels makes 13; another channel would add
    // two entries here, one to the colour texts and two cases to channelColor.
    static constexpr std::array<std::string_view, 13> rawValues{
        "Apply", "lBlue", "lCyan",  "lGreen", "lRed",    "lViolet", "lYellow",
        "sBlue", "sCyan", "sGreen", "sRed",   "sViolet", "sYellow"};
};
template <>
struct LuminarVocabularyTexts<ExtendedColorAdjustmentSubLayer::Effect> {
    static constexpr std::array<std::string_view, 5> rawValues{"MIPLSaturationEffect", "MIPLVibranceEffect",
                                                               "MIPLRemoveColorCastEffect",
                                                               "MIPLChannelsEffect", "MIPLHueShiftEffect"};
};
template <>
struct LuminarVocabularyTexts<ExtendedColorAdjustmentSubLayer::ColorChannelComponent> {
    // These are the full names; the one-letter forms used in parameter names come from
    // parameterPrefix. "Hue" and "Saturation" are also texts of Parameter, so the enumeration type
    // given to fromRawValue decides which case results.
    static constexpr std::array<std::string_view, 3> rawValues{"Hue", "Saturation", "Luminance"};
};
template <>
struct LuminarVocabularyTexts<ExtendedColorAdjustmentSubLayer::ColorChannelColors> {
    // parameterNames appends these texts to its prefixes, so their spelling and capitals must
    // match the endings of the parameter texts below: "Aqua" has to yield "hAqua".
    static constexpr std::array<std::string_view, 8> rawValues{"Red",  "Orange", "Yellow", "Green",
                                                               "Aqua", "Blue",   "Purple", "Magenta"};
};
template <>
struct LuminarVocabularyTexts<ExtendedColorAdjustmentSubLayer::Parameter> {
    // Eight colours under three prefixes plus the seven general names make 31.
    static constexpr std::array<std::string_view, 31> rawValues{
        "Saturation", "Vibrance", "Hue",      "Amount",  "Color",   "RemovalMethod", "HSLGroup", "hAqua",
        "hBlue",      "hGreen",   "hMagenta", "hOrange", "hPurple", "hRed",          "hYellow",  "lAqua",
        "lBlue",      "lGreen",   "lMagenta", "lOrange", "lPurple", "lRed",          "lYellow",  "sAqua",
        "sBlue",      "sGreen",   "sMagenta", "sOrange", "sPurple", "sRed",          "sYellow"};
};

} // namespace quor
