/*
 * Supplies the colour lists and lookups that go with the vocabulary enumerations. Each gradient
 * list is a function-local static, built on the first call and handed out by const reference, so
 * callers share one copy that stays valid until the program ends. The per-colour gradient table
 * works the same way, filled once by a lambda. The remaining functions compute their answer from
 * the enumeration value alone: a channel from a parameter, a prefix from a component, and
 * parameter names from a colour.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarVocabulary.h"

namespace quor {

const std::vector<std::string>& LuminarGradient::defaultColors() {
    static const std::vector<std::string> colors{"#404243", "#C3C3C3"};
    return colors;
}

const std::vector<std::string>& LuminarGradient::temperatureColors() {
    static const std::vector<std::string> colors{"#1B3882", "#50859D", "#9A9A9A", "#C59240", "#C3691E"};
    return colors;
}

const std::vector<std::string>& LuminarGradient::tintColors() {
    static const std::vector<std::string> colors{"#10FF00", "#FC00FF"};
    return colors;
}

const std::vector<std::string>& LuminarGradient::saturationColors() {
    static const std::vector<std::string> colors{"#3b3b3b", "#313831", "#8db94b",
                                                 "#2d18d3", "#c81bab", "#ea0b12"};
    return colors;
}

const std::vector<std::string>& LuminarGradient::hueColors() {
    // The first and last entries are the same red, so the ramp closes on itself as the hue circle
    // does; removing one as a duplicate would leave it open.
    static const std::vector<std::string> colors{"#ff0000", "#fffd00", "#3dcf55", "#00e7ff",
                                                 "#0900ff", "#ff21e0", "#ff0000"};
    return colors;
}

std::optional<BWChannelsAdjustmentSubLayer::BWChannelColors>
BWChannelsAdjustmentSubLayer::channelColor(Parameter parameter) {
    using P = Parameter;
    // Luminance and saturation parameters of one channel share a result: lRed and sRed both give
    // Red. There is no default label, so a compiler that checks switches can point out a case
    // added later.
    switch (parameter) {
    case P::lRed:
    case P::sRed:
        return BWChannelColors::Red;
    case P::lYellow:
    case P::sYellow:
        return BWChannelColors::Yellow;
    case P::lGreen:
    case P::sGreen:
        return BWChannelColors::Green;
    case P::lCyan:
    case P::sCyan:
        return BWChannelColors::Cyan;
    case P::lBlue:
    case P::sBlue:
        return BWChannelColors::Blue;
    case P::lViolet:
    case P::sViolet:
        return BWChannelColors::Violet;
    case P::Apply:
        break;
    }
    return std::nullopt;
}

std::string_view ExtendedColorAdjustmentSubLayer::parameterPrefix(ColorChannelComponent component) {
    switch (component) {
    case ColorChannelComponent::Hue:
        return "h";
    case ColorChannelComponent::Saturation:
        return "s";
    case ColorChannelComponent::Luminance:
        // Luminance leaves the switch and takes the final return, which also ends the function for
        // a value outside the enumeration.
        break;
    }
    return "l";
}

// Joins each prefix to the colour's text, so Aqua gives "hAqua", "sAqua" and "lAqua". The prefixes
// are spelled out here and again in parameterPrefix, so both must change together.
std::array<std::string, 3> ExtendedColorAdjustmentSubLayer::parameterNames(ColorChannelColors color) {
    const std::string name(luminar_vocabulary::rawValue(color));
    return {"h" + name, "s" + name, "l" + name};
}

const ExtendedColorAdjustmentSubLayer::ChannelGradients& ExtendedColorAdjustmentSubLayer::channelGradients() {
    static const ChannelGradients table = [] {
        using C = ColorChannelColors;
        using K = ColorChannelComponent;
        struct Row {
            C color;
            std::vector<std::string> hue, saturation, luminance;
        };
        // Every saturation gradient starts at "#3F3F3F" and every luminance gradient at "#1C1C1C".
        // Row order has no effect, since the map sorts by colour.
        const Row rows[] = {
            {C::Red,
             {"#98376b", "#983736", "#996738"},
             {"#3F3F3F", "#674141", "#ae2121"},
             {"#1C1C1C", "#ae2121", "#ba8b8b"}},
            {C::Orange,
             {"#996137", "#9b8e3b", "#77993b"},
             {"#3F3F3F", "#695239", "#B0691C"},
             {"#1C1C1C", "#B0691C", "#B9AC9E"}},
            {C::Yellow,
             {"#8c993b", "#41993c", "#3d9a8a"},
             {"#3F3F3F", "#696843", "#CAB820"},
             {"#1C1C1C", "#b6b42a", "#bbba93"}},
            {C::Green,
             {"#56993b", "#3d988d", "#324199"},
             {"#3F3F3F", "#435E46", "#177F21"},
             {"#1C1C1C", "#187f21", "#81aa85"}},
            {C::Aqua,
             {"#6d967d", "#20a298", "#4c7f9a"},
             {"#3F3F3F", "#3A5151", "#008b89"},
             {"#1C1C1C", "#008b89", "#8dacab"}},
            {C::Blue,
             {"#497178", "#3c7ab2", "#75608d"},
             {"#3F3F3F", "#3E4256", "#243EC1"},
             {"#1C1C1C", "#243ec0", "#9da3c1"}},
            {C::Purple,
             {"#353173", "#953a97", "#983655"},
             {"#3F3F3F", "#483941", "#813E65"},
             {"#1C1C1C", "#813e65", "#a38396"}},
            {C::Magenta,
             {"#643e6b", "#9a3851", "#c02923"},
             {"#3F3F3F", "#4D383E", "#892341"},
             {"#1C1C1C", "#892341", "#B0859E"}},
        };
        ChannelGradients result;
        // A colour with two rows would keep only the later one, and a colour without a row would
        // have no entry in the table.
        for (const Row& row : rows)
            result[row.color] = {{K::Hue, {std::nullopt, row.hue}},
                                 {K::Saturation, {std::nullopt, row.saturation}},
                                 {K::Luminance, {std::nullopt, row.luminance}}};
        return result;
    }();
    return table;
}

} // namespace quor
