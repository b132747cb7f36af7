/*
 * Turns stored numbers and names into mix types and channels, and writes both kinds of mix as
 * one-line texts. A mix's type picks the channels its text shows, so weights the type does not use
 * stay out of it even when they are set. The lookups answer nothing for unknown input, and the
 * numbers go through adjustment_text::number.
 */
#include "catalog-library/Catalogs/Model/Adjustments/ColorMix.h"

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"

namespace quor {

namespace text = adjustment_text;

std::optional<ColorMixType> color_mix_type::fromRawValue(std::int64_t rawValue) {
    // Tested on the full 64 bits before the cast: narrowed first, 4294967296 would become 0 and
    // pass as RGBMix.
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<ColorMixType>(rawValue);
}

std::string_view color_mix_type::description(ColorMixType type) {
    switch (type) {
    case ColorMixType::RGBMix:
        return "RGB";
    case ColorMixType::FullColorMix:
        return "ROYGABPM";
    case ColorMixType::CaptureOneBWColorSensitivityMix:
        return "COBWCSM";
    }
    // Reached only by a value that is not an enumerator. With no default in the switch, a compiler
    // can warn about a new case left out.
    return "";
}

const std::vector<ColorMixColor>& color_mix_color::allCases() {
    using C = ColorMixColor;
    static const std::vector<ColorMixColor> cases{C::red,  C::orange, C::yellow, C::green,
                                                  C::cyan, C::blue,   C::purple, C::magenta};
    return cases;
}

std::string_view color_mix_color::rawValue(ColorMixColor color) {
    switch (color) {
    case ColorMixColor::red:
        return "red";
    case ColorMixColor::orange:
        return "orange";
    case ColorMixColor::yellow:
        return "yellow";
    case ColorMixColor::green:
        return "green";
    case ColorMixColor::cyan:
        return "cyan";
    case ColorMixColor::blue:
        return "blue";
    case ColorMixColor::purple:
        return "purple";
    case ColorMixColor::magenta:
        return "magenta";
    }
    return "";
}

std::optional<ColorMixColor> color_mix_color::fromRawValue(std::string_view text) {
    // Searches through rawValue(), so both directions share one spelling; "Red" and "aqua" match
    // nothing.
    for (const auto color : allCases()) {
        if (rawValue(color) == text)
            return color;
    }
    return std::nullopt;
}

std::string ColorMix::description() const {
    std::string out = "Source:" + catalog_type::description(source) +
                      " Type:" + std::string(color_mix_type::description(type));
    // Appends to out at once, so the order of the calls below is the order of the text; a redValue
    // of 4 adds " R=4.0".
    const auto channel = [&](std::string_view letter, double value) {
        out += ' ';
        out += letter;
        out += '=';
        out += text::number(value);
    };
    switch (type) {
    case ColorMixType::RGBMix:
        channel("R", redValue);
        channel("G", greenValue);
        channel("B", blueValue);
        break;
    case ColorMixType::FullColorMix:
        channel("R", redValue);
        channel("O", orangeValue);
        channel("Y", yellowValue);
        channel("G", greenValue);
        channel("C", cyanValue);
        channel("B", blueValue);
        channel("P", purpleValue);
        channel("M", magentaValue);
        break;
    case ColorMixType::CaptureOneBWColorSensitivityMix:
        channel("R", redValue);
        channel("G", greenValue);
        channel("B", blueValue);
        channel("C", cyanValue);
        channel("M", magentaValue);
        channel("Y", yellowValue);
        break;
    }
    return out;
}

std::string ApplePhotosColorMix::description() const {
    // The labels are not the field names (Color is inputBlackAndWhite), and their order is not
    // that of the declaration.
    return "Source:" + catalog_type::description(source) + " Color:" + text::number(inputBlackAndWhite) +
           " Tone:" + text::number(offsetTone) + " Strength:" + text::number(offsetStrength) +
           " Gamma:" + text::number(offetNeutralGamma) + " Grain:" + text::number(offsetGrain);
}

} // namespace quor
