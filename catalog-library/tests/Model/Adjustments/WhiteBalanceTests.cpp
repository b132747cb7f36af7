/*
 * Exercises the white-balance group of a development adjustment together with the preset names,
 * model codes, identity-curve test and colour-temperature conversion around it. Temperature and
 * tint are stored once, and each setter also selects the model that decides how they are read, so
 * the order of the calls matters in nearly every case. The tests change a group through its
 * setters, then check its activity, RGB temperature and summary. Activity cases start from
 * custom(), because a new group is As Shot and counts as inactive.
 */
#include "catalog-library/Catalogs/Model/Adjustments/CorrelatedColorTemperature.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/Adjustments/WhiteBalance.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>

using namespace quor;

TEST(WhiteBalance, namesAreExactAndCaseSensitive) {
    EXPECT_EQ(white_balance::fromName("As Shot"), WhiteBalance::asShot);
    EXPECT_EQ(white_balance::fromName("as shot"), std::nullopt);
    EXPECT_EQ(white_balance::fromName("Auto"), WhiteBalance::auto_);
    EXPECT_EQ(white_balance::fromName(""), std::nullopt);
    // Going from value to name and back must return the same preset, so the two functions have to
    // agree on the spelling.
    for (auto wb : {WhiteBalance::custom, WhiteBalance::flash, WhiteBalance::fluorescent})
        EXPECT_EQ(white_balance::fromName(white_balance::name(wb)), wb);
}

TEST(IdentityCurve, onlyTheTwoEndPointsInOrder) {
    using Curve = std::vector<CurvePoint>;
    EXPECT_FALSE(isIdentityCurve(Curve{}));
    EXPECT_FALSE(isIdentityCurve(Curve{{0, 0}}));
    // The middle point lies on the diagonal and changes nothing, yet the curve is not accepted:
    // exactly two points are required.
    EXPECT_FALSE(isIdentityCurve(Curve{{0, 0}, {0.5, 0.5}, {1, 1}}));
    EXPECT_TRUE(isIdentityCurve(Curve{{0, 0}, {1, 1}}));
    // An end point off by 0.001 is already too far.
    EXPECT_FALSE(isIdentityCurve(Curve{{0, 0}, {1, 0.999}}));
    EXPECT_FALSE(isIdentityCurve(Curve{{1, 1}, {0, 0}}));
}

namespace {
using WB = PhotoDevelopmentAdjustment::WB;

// A group whose preset does not hide its values, so the activity depends on the model and the
// numbers alone.
WB custom() {
    WB wb;
    wb.whiteBalance = WhiteBalance::custom;
    return wb;
}
} // namespace

TEST(WhiteBalance, modelsByRawValueWithCodesAndDisplayNames) {
    EXPECT_EQ(wb_model::fromRawValue(3), WBModel::RGBTemperatureAndTint);
    EXPECT_FALSE(wb_model::fromRawValue(6));
    EXPECT_FALSE(wb_model::fromRawValue(-1));
    const std::pair<WBModel, const char*> codes[] = {
        {WBModel::TemperatureAndTint, "temp"},  {WBModel::ApertureNaturalGray, "natural grey"},
        {WBModel::ApertureSkinTones, "skin"},   {WBModel::RGBTemperatureAndTint, "inc"},
        {WBModel::XYZCaptureOneRAW, "xyz.RAW"}, {WBModel::XYZCaptureOneJPEG, "xyz.JPEG"}};
    for (const auto& [model, code] : codes)
        EXPECT_EQ(wb_model::shortCode(model), code);
    EXPECT_EQ(wb_model::displayNameKey(WBModel::XYZCaptureOneJPEG), "WBModel.XYZTriStimulus.JPEG");
    // The string table names every model.
    for (const auto& [model, code] : codes)
        EXPECT_NE(wb_model::displayName(model), wb_model::displayNameKey(model)) << code;

    // Stored forms: the preset's name, the model's raw integer.
    EXPECT_EQ(nlohmann::json(WhiteBalance::asShot), "As Shot");
    EXPECT_EQ(nlohmann::json("Flash").get<WhiteBalance>(), WhiteBalance::flash);
    // fromName answers an unknown name with nullopt, whereas reading one from JSON throws. The
    // unknown raw integer below behaves the same way.
    EXPECT_THROW(nlohmann::json("flash").get<WhiteBalance>(), nlohmann::json::exception);
    EXPECT_EQ(nlohmann::json(WBModel::XYZCaptureOneRAW), 4);
    EXPECT_EQ(nlohmann::json(1).get<WBModel>(), WBModel::ApertureNaturalGray);
    EXPECT_THROW(nlohmann::json(6).get<WBModel>(), nlohmann::json::exception);

    // The scale is (kelvin − 5000) / 100, so 6500 gives 15, and back again −10 gives 5000 − 1000 =
    // 4000.
    EXPECT_EQ(rgbTemperatureFromKelvin(5000), 0);
    EXPECT_EQ(rgbTemperatureFromKelvin(6500), 15);
    EXPECT_EQ(kelvinFromRGBTemperature(-10), 4000);
}

TEST(WhiteBalance, activityDependsOnThePresetAndTheModel) {
    // change is applied to a fresh custom() group, and active is the answer expected afterwards.
    struct Case {
        const char* name;
        std::function<void(WB&)> change;
        bool active;
    };
    const std::vector<Case> cases = {
        {"new group", [](WB&) {}, false},
        {"temperature and tint of 0",
         [](WB& wb) {
             wb.whiteBalance = WhiteBalance::daylight;
             wb.setTemperature(5500);
             // A tint of 0 still counts as a value: under the kelvin model it is enough that both
             // numbers are present.
             wb.setTint(0);
         },
         true},
        {"the same as shot",
         [](WB& wb) {
             // The same numbers as in the case before; the As Shot preset alone makes the group
             // inactive.
             wb.whiteBalance = WhiteBalance::asShot;
             wb.setTemperature(5500);
             wb.setTint(0);
         },
         false},
        {"temperature without tint", [](WB& wb) { wb.setTemperature(5500); }, false},
        {"RGB zeros",
         [](WB& wb) {
             // Under the RGB model 0 means no shift, so here presence is not enough and one value
             // must differ from 0.
             wb.setRGBTemperature(0);
             wb.setRGBTint(0);
         },
         false},
        {"RGB tint 3",
         [](WB& wb) {
             wb.setRGBTemperature(0);
             wb.setRGBTint(3);
         },
         true},
        {"grey warmth without colour", [](WB& wb) { wb.setGrayWarmth(0.3); }, false},
        {"grey warmth with colour",
         [](WB& wb) {
             wb.setGrayWarmth(0.3);
             wb.modelColor = std::make_shared<const WBModelColor>(WBModelColor{0.5, 0.5, 0.5, 1});
         },
         true},
        {"skin warmth with colour",
         [](WB& wb) {
             wb.setSkinWarmth(0.3);
             // A default-made colour is enough, since what counts is that there is one.
             wb.modelColor = std::make_shared<const WBModelColor>();
         },
         true},
        {"raw triple",
         [](WB& wb) {
             wb.setXYZCaptureOneRAW(XYZTriple{0.95f, 1.0f, 1.09f});
         },
         true},
        {"absent JPEG triple",
         [](WB& wb) {
             wb.setTemperature(5000);
             wb.setTint(1);
             // Even an absent triple switches the model, so the temperature and tint set just
             // before no longer count.
             wb.setXYZCaptureOneJPEG(std::nullopt);
         },
         false},
        {"temperature written after a triple",
         [](WB& wb) {
             wb.setXYZCaptureOneRAW(XYZTriple{0.95f, 1.0f, 1.09f});
             // This leaves the triple's model for the kelvin one, where a temperature without a
             // tint is not active.
             wb.setTemperature(4000);
         },
         false},
    };
    for (const auto& c : cases) {
        WB wb = custom();
        c.change(wb);
        EXPECT_EQ(wb.hasActiveAdjustments(), c.active) << c.name;
    }
    // The switch plays no part in the activity.
    WB off = custom();
    off.setRGBTint(3);
    off.setRGBTemperature(1);
    EXPECT_FALSE(off.isEnabled);
    EXPECT_TRUE(off.hasActiveAdjustments());
}

TEST(WhiteBalance, settersSwitchTheModelAndTheRGBTemperatureFollowsIt) {
    WB wb;
    EXPECT_EQ(wb.wbModel(), WBModel::TemperatureAndTint);
    EXPECT_FALSE(wb.rgbTemperature());
    EXPECT_TRUE(wb.isAsShot());

    wb.setTemperature(5500);
    // (5500 − 5000) / 100 = 5.
    EXPECT_EQ(wb.rgbTemperature(), 5.0);
    wb.setGrayWarmth(0.2); // kelvin still, under the natural-grey model
    EXPECT_EQ(wb.wbModel(), WBModel::ApertureNaturalGray);
    EXPECT_EQ(wb.rgbTemperature(), 5.0);
    wb.setRGBTemperature(7);
    // RGB and kelvin share one stored number, so the 7 replaces the 5500.
    EXPECT_EQ(wb.temperature(), 7);
    EXPECT_EQ(wb.rgbTemperature(), 7);
    wb.setTint(1); // the last write wins
    EXPECT_EQ(wb.wbModel(), WBModel::TemperatureAndTint);
    // Setting the tint returned to the kelvin model without touching the stored 7, which is now
    // read as 7 K: (7 − 5000) / 100 = −49.93.
    EXPECT_EQ(wb.rgbTemperature(), (7 - 5000) / 100.0);
    wb.setRGBTint(2);
    EXPECT_EQ(wb.wbModel(), WBModel::RGBTemperatureAndTint);
    EXPECT_EQ(wb.rgbTint(), 2);

    // A raw triple without a stored temperature gives the triple's correlated temperature.
    WB raw;
    raw.setXYZCaptureOneRAW(XYZTriple{0.95f, 1.0f, 1.09f});
    EXPECT_EQ(raw.wbModel(), WBModel::XYZCaptureOneRAW);
    ASSERT_TRUE(raw.rgbTemperature());
    // About 6500 K, and (6500 − 5000) / 100 = 15.
    EXPECT_NEAR(*raw.rgbTemperature(), 15.0, 0.5); // close to D65
    // A present JPEG triple stores zeros first, and those are what the RGB temperature reads.
    WB jpeg;
    jpeg.setXYZCaptureOneJPEG(XYZTriple{0.95f, 1.0f, 1.09f});
    EXPECT_EQ(jpeg.temperature(), 0.0);
    EXPECT_EQ(jpeg.tint(), 0.0);
    EXPECT_EQ(jpeg.rgbTemperature(), 0.0);
    // Without a temperature and without a triple there is nothing.
    WB none;
    none.setXYZCaptureOneRAW(std::nullopt);
    EXPECT_FALSE(none.rgbTemperature());

    WB asShot;
    // A group that is switched off counts as As Shot whatever its preset. The Custom preset shows
    // only once the group is enabled.
    asShot.isEnabled = false;
    asShot.whiteBalance = WhiteBalance::custom;
    EXPECT_TRUE(asShot.isAsShot());
    asShot.isEnabled = true;
    EXPECT_FALSE(asShot.isAsShot());

    WB rgb;
    rgb.setRGBTemperature(0);
    rgb.setRGBTint(0);
    // Both values are present, but a pair of zeros does not count.
    EXPECT_FALSE(rgb.hasRGBTemperatureAndTint());
    rgb.setRGBTint(-1);
    EXPECT_TRUE(rgb.hasRGBTemperatureAndTint());
    rgb.setTemperature(5000); // kelvin 5000 is RGB 0, tint −1
    // The temperature has become RGB 0, so the tint of −1 left from before is what keeps this
    // true. With the tint at 0 as well it turns false.
    EXPECT_TRUE(rgb.hasRGBTemperatureAndTint());
    rgb.setTint(0);
    EXPECT_FALSE(rgb.hasRGBTemperatureAndTint());
}

TEST(WhiteBalance, correlatedColourTemperatureOfTristimulusValues) {
    // kelvin is checked to within 5 and tint to within 0.5. A tint of −9.8 corresponds to a Duv of
    // about 0.0033.
    struct Case {
        const char* name;
        double X, Y, Z;
        double kelvin;
        double tint;
    };
    // Daylight lies a little on the green side of the locus (tint = −3000 × Duv, so negative);
    // illuminant A on it.
    const Case cases[] = {
        {"D65", 0.95047, 1.0, 1.08883, 6504, -9.8},
        {"D50", 0.96422, 1.0, 0.82521, 5003, -9.6},
        {"illuminant A", 1.09850, 1.0, 0.35585, 2856, 0},
        {"black is read as D65", 0, 0, 0, 6504, -9.8},
    };
    for (const auto& c : cases) {
        const auto cct = correlatedColorTemperature(c.X, c.Y, c.Z);
        ASSERT_TRUE(cct) << c.name;
        EXPECT_NEAR(cct->temperature, c.kelvin, 5) << c.name;
        EXPECT_NEAR(cct->tint, c.tint, 0.5) << c.name;
    }
    // A greener colour has a smaller tint than a more magenta one.
    EXPECT_LT(correlatedColorTemperature(0.9, 1.0, 1.0)->tint,
              correlatedColorTemperature(1.0, 0.9, 1.1)->tint);
    EXPECT_FALSE(correlatedColorTemperature(std::nan(""), 1, 1));
    // 1 + 15·(−1/15) + 0 = 0, and that sum is the divisor of the chromaticity. All-zero input has
    // the same sum but is read as D65 instead.
    EXPECT_FALSE(correlatedColorTemperature(1, -1.0 / 15, 0)); // X + 15Y + 3Z = 0
}

TEST(WhiteBalance, texts) {
    PhotoDevelopmentAdjustment::CameraWB camera;
    EXPECT_EQ(camera.description(), "cameraWB: -, lightSource: -");
    EXPECT_FALSE(camera.hasCameraWB());
    camera.cameraWB = EXIFWhiteBalance::Manual;
    camera.lightSource = EXIFLightSource::Tungsten;
    EXPECT_EQ(camera.description(), "cameraWB: Manual, lightSource: Tungsten");
    camera.lightSource = EXIFLightSource::D65;
    // The summary text names D65 only as StandardLight, so the exact illuminant cannot be
    // recovered from it.
    EXPECT_EQ(camera.description(), "cameraWB: Manual, lightSource: StandardLight");
    EXPECT_TRUE(camera.hasCameraWB());

    WB wb;
    EXPECT_EQ(wb.summary(), "WB[no], As Shot[temp], Te: -, Ti: -");
    wb.isEnabled = true;
    wb.whiteBalance = WhiteBalance::custom;
    // Kelvin is printed as a whole number, so 5499.6 shows as 5500, while the tint keeps three
    // decimals.
    wb.setTemperature(5499.6);
    wb.setTint(-4.25);
    EXPECT_EQ(wb.summary(), "WB[yes], Custom[temp], Te:      5500, Ti:    -4.250");
    wb.setSkinWarmth(1);
    EXPECT_EQ(wb.summary(), "WB[yes], Custom[skin], Te:      5500, Ti:    -4.250");
    wb.setRGBTemperature(-12.5);
    // An RGB temperature is small, so it is printed with three decimals. The tint is the one set
    // earlier, since no setter in between changed it.
    EXPECT_EQ(wb.summary(), "WB[yes], Custom[inc], Te:   -12.500, Ti:    -4.250");
    // Storing a present JPEG triple sets temperature and tint to 0, which is why the estimates no
    // longer show −12.5 and −4.25.
    wb.setXYZCaptureOneJPEG(XYZTriple{0.5f, 1.0f, 0.25f});
    EXPECT_EQ(wb.summary(),
              "WB[yes], Custom[xyz.JPEG], X:0.500, Y:1.0, Z:0.250, Te (est):         0, Ti(est):     0.000");
    // Without a triple, X and Z print as 0.000 and Y still as 1.0. The zeros stored by the JPEG
    // setter remain.
    wb.setXYZCaptureOneRAW(std::nullopt);
    EXPECT_EQ(wb.summary(),
              "WB[yes], Custom[xyz.RAW], X:0.000, Y:1.0, Z:0.000, Te (est):         0, Ti(est):     0.000");
}

TEST(WhiteBalance, copiesShareTheModelColourAndCompareByValue) {
    WB wb = custom();
    wb.modelColor = std::make_shared<const WBModelColor>(WBModelColor{0.2, 0.4, 0.6, 1});
    WB copy = wb;
    // The copy holds the same colour object. Its contents are const, so a group changes its colour
    // by pointing to a new one, which leaves the other group alone.
    EXPECT_EQ(copy.modelColor.get(), wb.modelColor.get());
    copy.modelColor = std::make_shared<const WBModelColor>(WBModelColor{0.2, 0.4, 0.6, 1});
    // Now two separate objects with equal components, so the comparison looks at the colours and
    // not at the pointers.
    EXPECT_EQ(copy, wb);
    copy.modelColor = std::make_shared<const WBModelColor>(WBModelColor{0.2, 0.4, 0.7, 1});
    EXPECT_NE(copy, wb);
}
