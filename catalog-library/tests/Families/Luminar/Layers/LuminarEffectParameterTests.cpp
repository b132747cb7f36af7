// The parameter builders: the fields each sets, the temperature and tint normalisations with their
// guarded ends, and every built parameter written and read back unchanged.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "raw-bridge/CCT.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace quor;
using ::testing::HasSubstr;

namespace {

using P = LuminarEffectParameter;

// Records of other levels are skipped, because the builder also logs an ordinary message about the
// normalised value it computed.
std::size_t warningsLogged(const MemoryLogDestination& log) {
    std::size_t count = 0;
    for (const LogRecord& record : log.records())
        count += record.level == LogLevel::warning ? 1 : 0;
    return count;
}

} // namespace

TEST(LuminarEffectParameter, TemperatureNormalisation) {
    const auto log = quor::testing::catalogLogCapture();
    const CCT asShot = CCT::withTemperature(5000, 0);
    struct Case {
        double temperature;
        std::optional<double> normalized;
    };
    // The as-shot temperature of 5000 is the zero point, with 25000 at the upper end of the scale
    // and 2000 at the lower. Each of these cases has a normalised value, so dereferencing it in
    // the loop is valid.
    for (const Case& c : {Case{5000, 0.0}, Case{25000, 100.0}, Case{2000, -100.0}}) {
        const P parameter = P::temperatureParameter(c.temperature, asShot);
        EXPECT_EQ(parameter.value, c.temperature);
        ASSERT_TRUE(parameter.normalizedValue.has_value()) << c.temperature;
        EXPECT_NEAR(*parameter.normalizedValue, *c.normalized, 1e-9) << c.temperature;
        EXPECT_EQ(parameter.nonlinearForRaw, true);
        // The default stays at 6500 although the as-shot temperature is 5000.
        EXPECT_EQ(parameter.defaultForNonlinearRaw, 6500);
        EXPECT_EQ(parameter.gradient->rawDefColorIdx, 2);
    }
    EXPECT_GT(*P::temperatureParameter(40000, asShot).normalizedValue, 100); // not clamped

    // The earlier calls have logged too, so the capture is emptied before warnings are counted. A
    // missing as-shot value is an ordinary case: the temperature is kept, no normalised value is
    // set and no warning is logged.
    log->clear();
    EXPECT_FALSE(P::temperatureParameter(5000, std::nullopt).normalizedValue.has_value());
    EXPECT_EQ(P::temperatureParameter(5000, std::nullopt).value, 5000);
    EXPECT_EQ(warningsLogged(*log), 0u);
    // Ends where the formula divides by zero or takes the logarithm of a non-positive number.
    for (const auto& [temperature, cctTemperature] : std::vector<std::pair<double, double>>{
             {5000, 1800}, {5000, 2000}, {5000, 25000}, {5000, 30000}, {500, 5000}}) {
        // Clearing for each pair ties the single warning to the one call below. The first four
        // pairs put the as-shot temperature on or beyond an end of the scale; the last has a
        // usable as-shot but a temperature of 500.
        log->clear();
        const P parameter = P::temperatureParameter(temperature, CCT::withTemperature(cctTemperature, 0));
        EXPECT_FALSE(parameter.normalizedValue.has_value()) << temperature << " against " << cctTemperature;
        // A failed normalisation must not cost the parameter its plain value.
        EXPECT_EQ(parameter.value, temperature);
        EXPECT_EQ(warningsLogged(*log), 1u);
    }
    log->clear();
    P::temperatureParameter(6000, asShot);
    ASSERT_FALSE(log->messages().empty());
    // The computed number is left out of the match; only the fixed text on either side of it is
    // pinned.
    EXPECT_THAT(log->messages().back(), HasSubstr(">>> NormalizedValue n = Optional("));
    EXPECT_THAT(log->messages().back(), HasSubstr(" for temperature 6000 and Optional(CCT: T=5000"));
}

TEST(LuminarEffectParameter, TintNormalisation) {
    const CCT asShot = CCT::withTemperature(5000, 10);
    // The scale is linear on each side of the as-shot tint of 10. Above it there are 90 units to
    // 100, so 55 gives 45 / 90, or 50. Below it there are 110 units to -100, so -45 gives -55 /
    // 110, or -50.
    for (const auto& [tint, normalized] :
         std::vector<std::pair<double, double>>{{10, 0}, {100, 100}, {-100, -100}, {55, 50}, {-45, -50}}) {
        const P parameter = P::tintParameter(tint, asShot);
        EXPECT_EQ(parameter.value, tint);
        ASSERT_TRUE(parameter.normalizedValue.has_value());
        EXPECT_NEAR(*parameter.normalizedValue, normalized, 1e-9) << tint;
        EXPECT_EQ(parameter.nonlinearForRaw, false);
    }
    EXPECT_FALSE(P::tintParameter(20, std::nullopt).normalizedValue.has_value());
    // An as-shot tint on either limit leaves one side of the scale with no width. The tint of 20
    // lies on the other, 120 or 80 units wide side, and still gets no normalised value, so the
    // as-shot tint alone decides.
    EXPECT_FALSE(P::tintParameter(20, CCT::withTemperature(5000, 100)).normalizedValue.has_value());
    EXPECT_FALSE(P::tintParameter(20, CCT::withTemperature(5000, -100)).normalizedValue.has_value());
}

TEST(LuminarEffectParameter, BuildersSetTheirFields) {
    // Exposure is stored as a slider position: 1.0 becomes 20, and the multiplier 0.05 turns it
    // back into 20 * 0.05 = 1.0.
    const P exposure = P::exposureParameter(1.0);
    EXPECT_DOUBLE_EQ(*exposure.value, 20);
    EXPECT_EQ(exposure.numberMultiplier, 0.05);
    EXPECT_EQ(exposure.numberFormat, "0.00");
    EXPECT_DOUBLE_EQ(*exposure.effectiveValue(), 1.0);
    EXPECT_EQ(exposure.gradient->colors, LuminarGradient::defaultColors());

    // Without a multiplier the stored value counts as it is; without a value there is nothing to
    // scale and the result is empty.
    EXPECT_EQ(P::valueParameter("n", 30, std::nullopt, std::nullopt, std::nullopt).effectiveValue(), 30);
    EXPECT_FALSE(
        P::valueParameter("n", std::nullopt, std::nullopt, std::nullopt, std::nullopt).effectiveValue());
    // Twenty times the largest double overflows to infinity, which must come out as no value at
    // all, not as an infinite one.
    P huge = P::exposureParameter(1.0);
    huge.numberMultiplier = std::numeric_limits<double>::max();
    EXPECT_FALSE(huge.effectiveValue().has_value());
    EXPECT_EQ(huge.scaledValue(), huge.effectiveValue());

    // A ticked box is stored as 10, not 1. The native records read their switches by the same
    // rule, so the two must change together.
    EXPECT_EQ(P::checkboxParameter("On", true, 0, std::nullopt).value, 10);
    EXPECT_EQ(P::checkboxParameter("On", false, std::nullopt, true).value, 0);
    EXPECT_EQ(P::checkboxParameter("On", true, std::nullopt, true).type, "Checkbox");

    // For black and white the name comes from the colour and the history prefix from the
    // component. The value -12 is stored unshifted, even though the visible range runs from 0 to
    // 200.
    const P green = P::bwChannelParameter(BWChannelsAdjustmentSubLayer::Parameter::sGreen, -12);
    EXPECT_EQ(green.name, "Green");
    EXPECT_EQ(green.value, -12);
    EXPECT_EQ(green.historyPrefix, "Saturation");
    EXPECT_EQ(green.visibleMin, 0);
    EXPECT_EQ(green.visibleMax, 200);
    EXPECT_EQ(green.gradient->colors, (std::vector<std::string>{"#404243", "#00ff10"}));
    const P violet = P::bwChannelParameter(BWChannelsAdjustmentSubLayer::Parameter::lViolet, 5);
    // The displayed name does not follow the case name here: lViolet is shown as Magenta. The
    // luminance parameter also has no visible range, unlike the saturation one above.
    EXPECT_EQ(violet.name, "Magenta");
    EXPECT_EQ(violet.historyPrefix, "Luminance");
    EXPECT_FALSE(violet.visibleMin.has_value());
    // The Apply case ignores the 7 passed in and yields a parameter with nothing set but data type
    // 0 and value 0.
    P apply;
    apply.optionalDataType = 0;
    apply.value = 0.0;
    EXPECT_EQ(P::bwChannelParameter(BWChannelsAdjustmentSubLayer::Parameter::Apply, 7), apply);

    using Colour = ExtendedColorAdjustmentSubLayer::ColorChannelColors;
    using Component = ExtendedColorAdjustmentSubLayer::ColorChannelComponent;
    // Here the name and the prefix both come from the component, the reverse of the black and
    // white naming; the colour shows in the gradient.
    const P hsl = P::hslParameter(Colour::Aqua, Component::Luminance, 12);
    EXPECT_EQ(hsl.name, "Luminance");
    EXPECT_EQ(hsl.historyPrefix, "Luminance");
    EXPECT_EQ(hsl.gradient->colors, (std::vector<std::string>{"#1C1C1C", "#008b89", "#8dacab"}));

    const P sky = P::skyTextureParameter("Sunset.jpg", "/Users/a/Library/Skies/sky-01.jpg");
    EXPECT_EQ(sky.optionalDataType, 6);
    EXPECT_EQ(sky.value, 0);
    // The cached name is a fixed prefix followed by the last component of the path, while the
    // original name is stored as given.
    EXPECT_EQ(sky.optionalDataAsStringDictionary->at("MPCachedFileNameOptionalDataKey"),
              "MIPLResource_%-%SkyTextures%-%sky-01.jpg");
    EXPECT_EQ(sky.optionalDataAsStringDictionary->at("MPParameterOptionalDataOrigFileNameKey"), "Sunset.jpg");
    EXPECT_EQ(P::skySFXScreenParameter("a.png", "b/c.png")
                  .optionalDataAsStringDictionary->at("MPCachedFileNameOptionalDataKey"),
              "MIPLResource_%-%SkySFX%-%Screen%-%c.png");

    const P combo = P::comboboxParameter("Mode", {"A", "B"}, std::nullopt);
    EXPECT_EQ(combo.type, "Combobox");
    EXPECT_FALSE(combo.optionalDataType.has_value());
    EXPECT_FALSE(combo.value.has_value());
    EXPECT_EQ(P::colorMethodParameter().discreteValues,
              (std::vector<std::string>{"Auto #1", "Auto #2", "Manual"}));
    EXPECT_FALSE(P::developTemperatureParameter(5500).nonlinearForRaw.has_value());
    EXPECT_FALSE(P::developTemperatureParameter(5500).normalizedValue.has_value());
    // The as-shot temperature is the zero point of its own scale, so its normalised value is 0
    // even when the temperature itself is unknown.
    EXPECT_EQ(P::asShotTemperatureParameter(std::nullopt).normalizedValue, 0.0);
    EXPECT_FALSE(P::asShotTemperatureParameter(std::nullopt).value.has_value());
    EXPECT_EQ(P::asShotTintParameter(CCT::withTemperature(5000, 7)).value, 7);
}

TEST(LuminarEffectParameter, BuiltParametersRoundTripWithSortedKeys) {
    using Colour = ExtendedColorAdjustmentSubLayer::ColorChannelColors;
    using Component = ExtendedColorAdjustmentSubLayer::ColorChannelComponent;
    const CCT asShot = CCT::withTemperature(5000, 10);
    // The list mixes set and empty optionals, negative and fractional numbers, string lists and
    // dictionaries, so that each kind of field goes through the text at least once.
    const std::vector<P> built{
        P::asShotTemperatureParameter(asShot),
        P::asShotTintParameter(asShot),
        P::temperatureParameter(6200, asShot),
        P::rawTemperatureParameter(6200, std::nullopt),
        P::developTemperatureParameter(6200),
        P::tintParameter(55, asShot),
        P::exposureParameter(-0.35),
        P::colorMethodParameter(),
        P::hslParameter(Colour::Red, Component::Hue, 3),
        P::bwChannelParameter(BWChannelsAdjustmentSubLayer::Parameter::sYellow, 40),
        P::comboboxParameter("Mode", {"A", "B"}, true),
        P::valueParameter("Amount", 12.5, std::vector<std::string>{"x"}, false, "Slider"),
        P::checkboxParameter("On", true, 0, false),
        P::textureParameter("orig.png", "cached.png"),
        P::make(LuminarGradient{std::nullopt, {"#003FFF", "#FFD900"}}, true, "Blue/Yellow", 0, 0,
                std::vector<std::string>{"No", "Yes"}, 100, true, "Checkbox", "MPALCParameterViewController"),
    };
    for (const P& parameter : built) {
        const std::string text = encodeLuminarStateText(parameter, "unwritable");
        EXPECT_EQ(decodeLuminarStateText<P>(text), parameter) << text;
        // Only a gradient with this index has both keys to put in order.
        if (parameter.gradient && parameter.gradient->rawDefColorIdx) {
            EXPECT_LT(text.find("<key>Default</key>"), text.find("<key>RAWDefColorIdx</key>"));
        }
    }
    // The ampersand in the file name has to be escaped, or the text would not be valid XML.
    const std::string texture = encodeLuminarStateText(P::textureParameter("a&b.png", "c"), "unwritable");
    EXPECT_THAT(texture, HasSubstr("<string>a&amp;b.png</string>"));
    EXPECT_LT(texture.find("<key>MPCachedFileNameOptionalDataKey</key>"),
              texture.find("<key>MPParameterOptionalDataOrigFileNameKey</key>"));
}
