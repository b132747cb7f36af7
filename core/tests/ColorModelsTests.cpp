/*
 * Checks conversions between RGB, XYZ, LAB, LCH and Luv, along with equality, text, hex,
 * interpolation and JSON. XYZ values come in two scales, with white at Y = 1 or at Y = 100, and a
 * flag in the value tells which applies. Conversions are mostly checked as round trips through
 * XYZ, the others against worked numbers.
 */
#include "core/Imaging/ColorModels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace quor {
namespace {

TEST(ColorModels, D65WhiteConverts) {
    // The illuminant arrives on the percent scale. If the conversions ignored the flag, white
    // would come out far from L = 100 and RGB 1, 1, 1.
    const XYZColor white = tristimulus(Illuminants::D65_2deg);
    EXPECT_TRUE(white._scaled);
    const LABColor lab = white.toLAB();
    EXPECT_NEAR(lab.l, 100, 1e-4);
    EXPECT_NEAR(lab.a, 0, 1e-4);
    EXPECT_NEAR(lab.b, 0, 1e-4);
    const RGB_Color rgb = white.toRGB();
    EXPECT_NEAR(rgb.r, 1, 1e-3);
    EXPECT_NEAR(rgb.g, 1, 1e-3);
    EXPECT_NEAR(rgb.b, 1, 1e-3);

    const XYZColor fromWhite = RGB_Color::fromBytes(255, 255, 255).toXYZ();
    EXPECT_TRUE(fromWhite.isClose(0.95047, 1.0, 1.08883, 1e-4));
    EXPECT_FALSE(fromWhite._scaled);
    EXPECT_EQ(fromWhite.alpha(), 1);

    EXPECT_EQ(name(Illuminants::D65_10deg), "CIE Standard Illuminant D65 - 10° observer");
    EXPECT_EQ(chromaticity(Illuminants::D65_2deg), (std::pair{0.31271, 0.32902}));
}

TEST(ColorModels, RoundTripsKeepTheColour) {
    // The third colour carries an alpha that must survive each path, and the fourth has a negative
    // red, which must not be clamped on the way.
    const RGB_Color colours[] = {{0.2, 0.4, 0.6}, {1, 0.5, 0}, {0.01, 0.02, 0.9, 0.5}, {-0.2, 0.3, 0.5}};
    for (const RGB_Color& c : colours) {
        const RGB_Color viaXYZ = c.toXYZ().toRGB();
        const RGB_Color viaLAB = c.toLAB().toRGB();
        const RGB_Color viaLCH = c.toLCH().toRGB();
        for (const RGB_Color& back : {viaXYZ, viaLAB, viaLCH}) {
            EXPECT_NEAR(back.r, c.r, 1e-5) << c.description();
            EXPECT_NEAR(back.g, c.g, 1e-5) << c.description();
            EXPECT_NEAR(back.b, c.b, 1e-5) << c.description();
            EXPECT_EQ(back.alpha, c.alpha);
        }
        const XYZColor xyz = c.toXYZ();
        // Both directions need the same white point, since Luv is relative to it. The comparison
        // below is limited to colours whose red is not negative.
        const XYZColor viaLuv = xyz.toLuv(Illuminants::D65_2deg).toXYZ(Illuminants::D65_2deg);
        if (c.r >= 0) {
            EXPECT_TRUE(viaLuv.isClose(xyz._X, xyz._Y, xyz._Z, 1e-5)) << viaLuv.description();
        }
    }
    // The sign of a component is carried through both transfer functions.
    const RGB_Color negative(-0.5, 0.5, 0.5);
    const RGB_Color positive(0.5, 0.5, 0.5);
    // Only the sign of red differs, so X drops by twice red's share: 0.5 becomes about 0.214 in
    // linear light, and 2 * 0.4124564 * 0.214 is about 0.177.
    EXPECT_NEAR(negative.toXYZ()._X,
                positive.toXYZ()._X - 2 * 0.4124564 * std::pow((0.5 + 0.055) / 1.055, 2.4), 1e-12);
}

TEST(ColorModels, ScalesAndEquality) {
    const XYZColor percent(50, 100, 25, 1, true);
    const XYZColor unit(0.5, 1, 0.25);
    // Equality brings both sides to one scale first, while isClose compares the stored numbers: 50
    // against 0.5 is off by 49.5, beyond even a tolerance of 1.
    EXPECT_EQ(percent, unit);
    EXPECT_FALSE(percent.isClose(0.5, 1, 0.25, 1));
    EXPECT_EQ(unit.percentScaled()._X, 50);
    EXPECT_EQ(percent.unitScaled()._Z, 0.25);
    EXPECT_EQ(percent.percentScaled()._X, 50);
    EXPECT_NE(XYZColor(0.5, 1, 0.25, 0.5), unit);

    EXPECT_FALSE(XYZColor::fromArray({1, 2}));
    EXPECT_FALSE(XYZColor::fromArray({1, 2, 3, 4}));
    EXPECT_EQ(*XYZColor::fromArray({1, 2, 3}), XYZColor(1, 2, 3));
    EXPECT_EQ(XYZColor::reciprocalOf({2, 4, 0.5f}), XYZColor(0.5, 0.25, 2));
    EXPECT_FALSE(XYZColor::fromUVPrime(0.2, std::nullopt));
    EXPECT_FALSE(XYZColor::fromUV(std::nullopt, 0.3));

    const XYZColor color(0.3, 0.6, 0.9);
    const auto [u, v] = color.uvPrime();
    const auto back = XYZColor::fromUVPrime(u, v);
    ASSERT_TRUE(back);
    // The chromaticity pair holds no luminance, so the way back assumes Y = 1: (0.3, 0.6, 0.9)
    // divided by 0.6 is (0.5, 1, 1.5).
    EXPECT_TRUE(back->isClose(0.5, 1, 1.5, 1e-12));
    const auto [u60, v60] = color.chromaticity1960();
    EXPECT_TRUE(XYZColor::fromUV(u60, v60)->isClose(0.5, 1, 1.5, 1e-12));
    const auto [x, y, Y] = XYZColor::xyY(u, v);
    EXPECT_NEAR(x, color.xyChromaticity().first, 1e-12);
    EXPECT_NEAR(y, color.xyChromaticity().second, 1e-12);
    EXPECT_EQ(Y, 1);
    EXPECT_EQ(color.normalized(), XYZColor(0.5, 1, 1.5));
    EXPECT_TRUE(XYZColor(0, 1e-21, -1e-21).isBlack());
    // Black has no chromaticity, as its denominator X + 15Y + 3Z is 0. The result must be 0, and a
    // NaN would fail the comparison.
    EXPECT_EQ(XYZColor().toLuv(Illuminants::D65_2deg).L, 0);
    EXPECT_EQ(XYZColor().toLuv(Illuminants::D65_2deg).u, 0);
}

TEST(ColorModels, Texts) {
    EXPECT_EQ(XYZColor(0.5, 1, 0.25).description(), "XYZ Color X=0.5, Y=1.0, Z=0.25");
    EXPECT_EQ(XYZColor(1.2, 0.9, 1.4).description(0), "XYZ Color X=1, Y=1, Z=1");
    // 13 decimals is outside the accepted range and falls back to six, while 0 above rounds to
    // whole numbers.
    EXPECT_EQ(XYZColor(1.2, 0.9, 1.4).description(13), "XYZ Color X=1.200000, Y=0.900000, Z=1.400000");
    EXPECT_EQ(XYZColor(1.2, 0.9, 1.4).description(-1), XYZColor(1.2, 0.9, 1.4).fixedDescription());
    EXPECT_EQ(XYZColor(1.2, 0.9, 1.4).description(2), "XYZ Color X=1.20, Y=0.90, Z=1.40");
    EXPECT_EQ((LuvColor{50, -1.5, 2}).description(), "Luv Color L=50.0, u=-1.5, v=2.0");

    EXPECT_EQ(RGB_Color(1, 0.5, 0).hexString(), "#FF8000");
    // Components are not clamped: 1.5 * 255 = 382.5 rounds to 383, which is 17F, so the text grows
    // by a digit.
    EXPECT_EQ(RGB_Color(1.5, 0, 0).hexString(), "#17F0000");
    EXPECT_EQ(RGB_Color(1, 0.5, 0).description(),
              "RGBColor [#FF8000] r=1.000, g=0.500, b=0.000, alpha=1.000");
    const auto parsed = RGB_Color::fromHexString(std::string("#FF8000"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->r, 1);
    // Hex keeps 8 bits per component, so 0.5 comes back as 128 / 255, not as 0.5.
    EXPECT_EQ(parsed->g, 128 / 255.0);
    EXPECT_FALSE(RGB_Color::fromHexString(std::string("FF8000")));
    EXPECT_FALSE(RGB_Color::fromHexString(std::string("#")));
    EXPECT_FALSE(RGB_Color::fromHexString(std::nullopt));
    EXPECT_FALSE(RGB_Color::fromComponents(std::vector<double>{1, 0, 0}));
    EXPECT_EQ(*RGB_Color::fromComponents(std::vector<double>{1, 0, 0, 0.5}), RGB_Color(1, 0, 0, 0.5));
    EXPECT_EQ(RGB_Color::fromBytes(255, 0, 0, 51).alpha, 0.2);
}

TEST(ColorModels, HueSaturationBrightnessAndInterpolation) {
    struct Case {
        RGB_Color color;
        double h, s, b;
    } cases[] = {
        {{1, 0, 0}, 0, 1, 1}, {{0, 0, 1}, 2.0 / 3.0, 1, 1},     {{0.5, 0.5, 0.5}, 0, 0, 0.5},
        {{0, 0, 0}, 0, 0, 0}, {{1, 0, 0.5}, 11.0 / 12.0, 1, 1},
    };
    // Hue is a fraction of a full turn: blue at 240 degrees is 2/3, and (1, 0, 0.5) at 330 degrees
    // is 11/12. Greys and black have no hue and report 0.
    for (const Case& c : cases) {
        const auto [h, s, b] = c.color.hsb();
        EXPECT_NEAR(h, c.h, 1e-12) << c.color.description();
        EXPECT_NEAR(s, c.s, 1e-12) << c.color.description();
        EXPECT_NEAR(b, c.b, 1e-12) << c.color.description();
    }
    const LCHColor from{50, 20, 350}, to{70, 40, 10};
    const LCHColor middle = from.interpolated(to, 0.5);
    // Hue takes the shorter way round: 350 to 10 is 20 degrees across zero, so the middle is 0 and
    // not 180.
    EXPECT_NEAR(middle.h, 0, 1e-9);
    EXPECT_EQ(middle.l, 60);
    EXPECT_EQ(LCHColor({50, 20, 10}).interpolated({50, 20, 350}, 0.5).h, 0);
    // The fraction is not limited to 0 to 1: 1.5 extrapolates l to 150 and takes alpha along.
    const LABColor lab = LABColor{0, 0, 0, 0}.interpolated({100, 10, -10, 1}, 1.5);
    EXPECT_EQ(lab.l, 150);
    EXPECT_EQ(lab.alpha, 1.5);
    EXPECT_EQ(RGB_Color(0, 0, 0).interpolated(RGB_Color(1, 1, 1), -0.5).r, -0.5);
}

TEST(ColorModels, RGBColorCoding) {
    // ordered_json keeps insertion order, which the text comparison below relies on. Plain json
    // sorts its keys and would put alpha first.
    const nlohmann::ordered_json json = RGB_Color(0.25, 0.5, 0.75, 1);
    EXPECT_EQ(json.dump(), R"({"r":0.25,"g":0.5,"b":0.75,"alpha":1.0})");
    EXPECT_EQ(json.get<RGB_Color>(), RGB_Color(0.25, 0.5, 0.75, 1));
    // Alpha has no default when decoding: leaving it out is an error, just like a component of the
    // wrong type.
    EXPECT_THROW(nlohmann::json::parse(R"({"r":1,"g":1,"b":1})").get<RGB_Color>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(R"({"r":"x","g":1,"b":1,"alpha":1})").get<RGB_Color>(),
                 nlohmann::json::exception);
}

} // namespace
} // namespace quor
