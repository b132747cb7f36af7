/*
 * Checks how a photo's slider values become predictions for another application's sliders, and
 * what comes out when a model is missing, answers nothing or fails. The drivers (allPredictions,
 * allXYZPredictions and its camera-corrected form) take an adjustment, ask one model function
 * after another and gather the answers. Two hand-written models record the order of those
 * questions, while ModelRoot supplies small linear models whose answers can be added up by hand.
 * The log capture and the camera XYZ correction live outside the tests, so the fixture clears the
 * one before a test and removes the other after it.
 */
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"
#include "catalog-library/Catalogs/Model/Adjustments/CorrelatedColorTemperature.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/LightroomMLModels.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/tests/Model/Adjustments/MappingModelFiles.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quor;
using quor::testing::ModelRoot;

namespace {

// The sliders checked later have different values, so two of them swapped in a prediction would
// fail the comparison. No light source and no white balance is set, which is why the XYZ drivers
// start from 5500 K with this adjustment.
PhotoDevelopmentAdjustment adjustment() {
    PhotoDevelopmentAdjustment a(CatalogType::Aperture);
    a.light.exposure = 0.5;
    a.light.contrast = 12;
    a.light.brightness = 3;
    a.light.highlights = -20;
    a.light.shadows = 15;
    a.light.blacks = -4;
    a.light.whites = 8;
    a.color.saturation = 7;
    a.color.vibrance = -9;
    return a;
}

class Drivers : public ::testing::Test {
protected:
    void SetUp() override {
        capture = quor::testing::catalogLogCapture();
        // The capture is obtained, not made, here: records of an earlier test would otherwise
        // count in the checks for exactly one error.
        capture->clear();
    }
    // The correction is set through a free function and would stay in force for the next test,
    // also when this one ended early on a failed ASSERT.
    void TearDown() override { setCameraXYZCorrection(nullptr); }
    // Returns copies, so a list taken before capture->clear() still holds its records afterwards.
    std::vector<LogRecord> errors() const {
        std::vector<LogRecord> result;
        for (const auto& record : capture->records())
            if (record.level == LogLevel::error)
                result.push_back(record);
        return result;
    }
    std::shared_ptr<MemoryLogDestination> capture;
};

// A white-balance model with fixed answers that records what it was asked.
class FixedWhiteBalance final : public WhiteBalanceMLModel {
public:
    // Four different answers, so a result shows which functions it came from: 0.9 and 1.1 are the
    // plain ones, 0.8 and 1.2 the corrected ones. Resetting one plays a model without an answer.
    std::optional<double> x = 0.9, z = 1.1, xCorr = 0.8, zCorr = 1.2;
    // Mutable because the model functions are const and still have to note that they were called.
    mutable std::vector<std::string> asked;
    // Filled by triX alone, so one run of the plain driver adds one entry.
    mutable std::vector<double> temperatures;

    // Unlike the four functions that write to `asked`, the ones that return nothing leave no
    // trace, so the order checks cannot tell whether a driver called them.
    std::optional<double> temperature(double, double, double) const override { return std::nullopt; }
    std::optional<double> tint(double, double, double) const override { return std::nullopt; }
    std::optional<double> nRGBTemperature(double, double, double, double, double) const override {
        return std::nullopt;
    }
    std::optional<double> nRGBTint(double, double, double, double, double) const override {
        return std::nullopt;
    }
    std::optional<double> triX(CameraMake, double temp, double, double) const override {
        asked.push_back("triX");
        temperatures.push_back(temp);
        return x;
    }
    std::optional<double> triZ(CameraMake, double, double, double) const override {
        asked.push_back("triZ");
        return z;
    }
    std::optional<double> triXInc(double, double, double) const override { return std::nullopt; }
    std::optional<double> triZInc(double, double, double) const override { return std::nullopt; }
    std::optional<double> triXCorr(CameraMake, double, double, double) const override {
        asked.push_back("triXCorr");
        return xCorr;
    }
    std::optional<double> triZCorr(CameraMake, double, double, double) const override {
        asked.push_back("triZCorr");
        return zCorr;
    }
};

// A dynamic-range model that records its order and can fail at one requirement.
class RecordingDynamicRange final : public DynamicRangeMLModel {
public:
    mutable std::vector<std::string> asked;
    // Compared with the name of the function being asked; left unset it matches none of the four,
    // and the model then answers without failing.
    std::string failAt;

    // The name is noted before the throw, so the function that fails is itself the last entry in
    // `asked`. Returning no value makes the driver keep the adjustment's own slider value.
    std::optional<double> answer(const char* name) const {
        asked.emplace_back(name);
        if (failAt == name)
            throw PredictionError("the model gave up");
        return std::nullopt;
    }
    std::optional<double> highlights(double, double, double, double, double, double) const override {
        return answer("highlights");
    }
    std::optional<double> shadows(double, double, double, double, double, double) const override {
        return answer("shadows");
    }
    std::optional<double> blacks(double, double, double, double, double, double) const override {
        return answer("blacks");
    }
    std::optional<double> whites(double, double, double, double, double, double) const override {
        return answer("whites");
    }
};

} // namespace

TEST_F(Drivers, lightSourcesAndTheSourceWhiteBalance) {
    // No light source at all (5500) and one recorded as Unknown (5800) are different cases and
    // must stay apart.
    const std::vector<std::pair<std::optional<EXIFLightSource>, double>> lights = {
        {std::nullopt, 5500},
        {EXIFLightSource::Unknown, 5800},
        {EXIFLightSource::D65, 3200},
        {EXIFLightSource::Fluorescent, 3714},
        {EXIFLightSource::Flash, 6333},
        {EXIFLightSource::Shade, 7000},
        {EXIFLightSource::CoolWhiteFluorescent, 4500},
        {EXIFLightSource::OtherLightSource, 5800},
        {EXIFLightSource::StandardLightB, 3200},
    };
    for (const auto& [light, expected] : lights) {
        EXPECT_EQ(lightSourceTemperature(light), expected);
        PhotoDevelopmentAdjustment a(CatalogType::Aperture);
        a.cameraWB.lightSource = light;
        // A light source gives a temperature but no tint, so the tint is 0.
        EXPECT_EQ(sourceTemperatureAndTint(a), (SourceTemperatureAndTint{expected, 0}));
    }

    // An active white balance wins over the light source, in kelvin whatever its model.
    PhotoDevelopmentAdjustment a(CatalogType::Aperture);
    // Flash alone would give 6333 K, so the 4200 K below can come only from the white balance. It
    // stays set to the end of the test, where it counts again.
    a.cameraWB.lightSource = EXIFLightSource::Flash;
    a.color.wb.whiteBalance = WhiteBalance::custom;
    a.color.wb.setTemperature(4200);
    a.color.wb.setTint(7);
    EXPECT_EQ(sourceTemperatureAndTint(a), (SourceTemperatureAndTint{4200, 7}));

    a.color.wb.setRGBTemperature(15); // 6500 K on the normalised RGB scale
    // The temperature is converted to kelvin, but the tint comes out as it was set.
    a.color.wb.setRGBTint(-3);
    EXPECT_EQ(sourceTemperatureAndTint(a), (SourceTemperatureAndTint{6500, -3}));

    // The gray warmth is set again after each value is emptied, so it is the last thing written
    // before the check.
    a.color.wb.setGrayWarmth(0.2); // active, without a temperature
    a.color.wb.modelColor = std::make_shared<const WBModelColor>();
    a.color.wb.setTemperature(std::nullopt);
    a.color.wb.setGrayWarmth(0.2);
    a.color.wb.setTint(std::nullopt);
    a.color.wb.setGrayWarmth(0.2);
    // An active white balance without a temperature gives the 5500 K default, not the 6333 K of
    // the flash still recorded on the adjustment.
    EXPECT_EQ(sourceTemperatureAndTint(a), (SourceTemperatureAndTint{5500, 0}));

    const XYZTriple triple{0.95f, 1.0f, 1.09f};
    a.color.wb.setXYZCaptureOneJPEG(triple);
    // The expected temperature is worked out with the library's own function, which may give no
    // result, hence the ASSERT before it is read. The tint is left unchecked here.
    const auto cct = correlatedColorTemperature(triple.X, triple.Y, triple.Z);
    ASSERT_TRUE(cct);
    EXPECT_EQ(sourceTemperatureAndTint(a).temperature, cct->temperature);

    // The XYZ values set above are still there; switching to asShot is enough to have them
    // ignored.
    a.color.wb.whiteBalance = WhiteBalance::asShot; // inactive again: the light source
    EXPECT_EQ(sourceTemperatureAndTint(a), (SourceTemperatureAndTint{6333, 0}));
}

TEST_F(Drivers, identityModelsGiveTheSourceValuesBack) {
    const EyeMLModelContext context(CatalogType::Luminar4);
    const auto a = adjustment();
    EXPECT_EQ(context.exposureMLModel()->allPredictions(&a), (ExposurePredictions{0.5, 12, 7, -9}));
    EXPECT_EQ(context.dynamicRangeMLModel()->allPredictions(&a), (DynamicRangePredictions{-20, 15, -4, 8}));
    // A null adjustment is allowed and gives default-made predictions instead of an error.
    EXPECT_EQ(context.exposureMLModel()->allPredictions(nullptr), ExposurePredictions{});
    EXPECT_EQ(context.dynamicRangeMLModel()->allPredictions(nullptr), DynamicRangePredictions{});

    // Counts calls of the correction. The identity model has no XYZ answer to correct, so even the
    // call with a file path must leave the count at 0.
    int corrections = 0;
    setCameraXYZCorrection([&](const std::string&, const XYZColor& xyz) {
        ++corrections;
        return std::optional(xyz);
    });
    EXPECT_EQ(context.whiteBalanceMLModel()->allXYZPredictions(&a, CameraMake::Canon), std::nullopt);
    EXPECT_EQ(
        context.whiteBalanceMLModel()->allXYZCameraCorrectedPredictions(&a, CameraMake::Canon, "/x.CR2"),
        std::nullopt);
    EXPECT_EQ(corrections, 0);
    // Each call returns the argument its name stands for: the temperature comes first, the tint
    // second.
    EXPECT_EQ(context.whiteBalanceMLModel()->temperature(4000, 5, 1), 4000);
    EXPECT_EQ(context.whiteBalanceMLModel()->nRGBTint(1, 2, 3, 4, 5), 2);

    // Eight different channel values show that none is swapped or lost. The source and the type
    // alone change: to the context's catalog type and to a full colour mix.
    ColorMix from;
    from.source = CatalogType::Lightroom;
    from.type = ColorMixType::RGBMix;
    from.redValue = 1, from.greenValue = 2, from.blueValue = 3, from.cyanValue = 4, from.yellowValue = 5;
    from.magentaValue = 6, from.orangeValue = 7, from.purpleValue = 8;
    auto expected = from;
    expected.source = CatalogType::Luminar4;
    expected.type = ColorMixType::FullColorMix;
    EXPECT_EQ(context.grayMixMLModel()->colorMix(from, 0.3, 4), expected);
    ColorMix threeChannels;
    threeChannels.source = CatalogType::Luminar4;
    threeChannels.type = ColorMixType::FullColorMix;
    threeChannels.redValue = 1, threeChannels.greenValue = 2, threeChannels.blueValue = 3;
    // The overload with three channels fills red, green and blue and leaves the other five as a
    // new ColorMix has them.
    EXPECT_EQ(context.grayMixMLModel()->colorMix(1, 2, 3, 0.3, 4), threeChannels);
    EXPECT_EQ(context.exposureGreyMLModel()->exposure(1, 2, 3, 0.3, 4), 0.3);
    EXPECT_EQ(context.exposureGreyMLModel()->contrast(1, 2, 3, 4, 5, 6, 0.3, 4), 4);
}

TEST_F(Drivers, theXYZDriversAskInOrderAndFallBackOnlyWhereTheyShould) {
    const auto a = adjustment();
    FixedWhiteBalance model;
    const auto plain = model.allXYZPredictions(&a, CameraMake::Sony);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->_X, 0.9);
    // Y is not asked of the model: the driver fixes it at 1 and predicts X and Z relative to it.
    EXPECT_EQ(plain->_Y, 1);
    EXPECT_EQ(plain->_Z, 1.1);
    EXPECT_FALSE(plain->_scaled);
    EXPECT_EQ(model.temperatures, std::vector<double>{5500});

    // No correction for the file: exactly what the plain driver gives.
    model.asked.clear();
    EXPECT_EQ(model.allXYZCameraCorrectedPredictions(&a, CameraMake::Sony, "/raw.ARW"), plain);
    // Both corrected functions are asked before the correction is found to have no colour for the
    // file; after that the plain pair is asked afresh.
    EXPECT_EQ(model.asked, (std::vector<std::string>{"triXCorr", "triZCorr", "triX", "triZ"}));
    // Without a file path there is no fallback to the plain driver: the result is empty.
    EXPECT_EQ(model.allXYZCameraCorrectedPredictions(&a, CameraMake::Sony, std::nullopt), std::nullopt);

    // A correction: its colour, from the corrected models.
    setCameraXYZCorrection([](const std::string& path, const XYZColor& xyz) -> std::optional<XYZColor> {
        // Answers for one path, which also shows that the driver hands the path on unchanged.
        if (path != "/raw.ARW")
            return std::nullopt;
        XYZColor corrected = xyz;
        corrected._X *= 2;
        return corrected;
    });
    const auto corrected = model.allXYZCameraCorrectedPredictions(&a, CameraMake::Sony, "/raw.ARW");
    ASSERT_TRUE(corrected);
    // 0.8 from triXCorr, doubled by the correction. Had the plain X gone in, this would be 1.8.
    EXPECT_EQ(corrected->_X, 1.6);
    EXPECT_EQ(corrected->_Z, 1.2);

    // An empty corrected X ends the driver without falling back; an empty X ends the plain one before Z.
    model.xCorr.reset();
    // The plain X still has its 0.9 here, so a fallback would give a colour and fail the next
    // check.
    model.asked.clear();
    EXPECT_EQ(model.allXYZCameraCorrectedPredictions(&a, CameraMake::Sony, "/raw.ARW"), std::nullopt);
    EXPECT_EQ(model.asked, std::vector<std::string>{"triXCorr"});
    model.x.reset();
    model.asked.clear();
    EXPECT_EQ(model.allXYZPredictions(&a, CameraMake::Sony), std::nullopt);
    EXPECT_EQ(model.asked, std::vector<std::string>{"triX"});
    EXPECT_EQ(model.allXYZPredictions(nullptr, CameraMake::Sony), std::nullopt);
}

TEST_F(Drivers, aFailingRequirementLeavesOnlyTheErrorAndOneLogLine) {
    const auto a = adjustment();
    RecordingDynamicRange model;
    EXPECT_EQ(model.allPredictions(&a), (DynamicRangePredictions{-20, 15, -4, 8}));
    // Whites are asked before blacks, although the predictions list blacks first. Code that relies
    // on the order of the calls must not take it from the struct.
    EXPECT_EQ(model.asked, (std::vector<std::string>{"highlights", "shadows", "whites", "blacks"}));

    model.asked.clear();
    model.failAt = "shadows";
    EXPECT_THROW(model.allPredictions(&a), PredictionError);
    // The driver stops at the failure: whites and blacks are not asked, and the highlights already
    // answered are lost with the exception.
    EXPECT_EQ(model.asked, (std::vector<std::string>{"highlights", "shadows"}));
    const auto logged = errors();
    // The log was not cleared between the two calls, so this also shows that the successful one
    // logged no error.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].function, "allPredictions(adjustment:)");
    EXPECT_EQ(logged[0].message, "Failed to invoke ML models because of error: the model gave up");
}

TEST_F(Drivers, withoutModelsEveryLightroomWrapperFallsBack) {
    // No model is written into this folder, so a lookup through its locator finds none.
    const ModelRoot empty;
    const auto locator = empty.locator();
    const auto a = adjustment();

    const AA_LR_WhiteBalanceMLModel whiteBalance(locator);
    const AA_LR_ExposureMLModel exposure(locator);
    const LU_LR_DynamicRangeMLModel dynamicRange(locator);
    const AA_LR_GreyMixMLModel greyMix(locator);
    const LU_LR_ExposureGreyMLModel exposureGrey(locator);

    // The tristimulus requirements have no model towards Lightroom Classic: nothing, without a lookup.
    EXPECT_EQ(whiteBalance.allXYZPredictions(&a, CameraMake::Nikon), std::nullopt);
    EXPECT_EQ(whiteBalance.triZCorr(CameraMake::Nikon, 5000, 0, 0), std::nullopt);
    EXPECT_EQ(whiteBalance.triXInc(1, 2, 3), std::nullopt);
    // Must come before the calls below, which may look models up and raise the count.
    EXPECT_EQ(locator->lookupCount(), 0u);

    // Asked directly, a wrapper without its model answers nothing. It is the driver in the next
    // lines that puts the source values in place of the missing answers.
    EXPECT_EQ(whiteBalance.temperature(5000, 3, 0), std::nullopt);
    EXPECT_EQ(exposure.allPredictions(&a), (ExposurePredictions{0.5, 12, 7, -9}));
    EXPECT_EQ(dynamicRange.allPredictions(&a), (DynamicRangePredictions{-20, 15, -4, 8}));
    EXPECT_EQ(exposureGrey.exposure(1, 2, 3, 0.4, 9), std::nullopt);

    // The grey mix falls back to its own channel arguments, limited to -100 to 100: red 150
    // becomes 100 and green -130 becomes -100, while the other six pass unchanged.
    const auto mix = greyMix.colorMix(150, -130, 20, 5, 6, 7, 8, 9, 0.4, 9);
    ASSERT_TRUE(mix);
    ColorMix expected;
    expected.source = CatalogType::Unknown;
    expected.type = ColorMixType::FullColorMix;
    expected.redValue = 100, expected.greenValue = -100, expected.blueValue = 20, expected.cyanValue = 5;
    expected.yellowValue = 6, expected.magentaValue = 7, expected.orangeValue = 8, expected.purpleValue = 9;
    EXPECT_EQ(*mix, expected);
    // A missing model is an ordinary case and must not be logged as an error.
    EXPECT_TRUE(errors().empty());
}

TEST_F(Drivers, theGreyMixUsesTheChannelModelsThatArePresent) {
    const ModelRoot models;
    // Red doubles the red input, cyan (aqua) copies green; the others are missing.
    auto red = ModelRoot::passThrough("AA_LR_GrayMixRedTuri", "aa.bw.red");
    // The first coefficient belongs to the red input, so a red of 60 gives 120 before the limit is
    // applied.
    red[0] = 2;
    models.writeLinear("AA_LR_GrayMixRedTuri", 0, red);
    models.writeLinear("AA_LR_GrayMixCyanTuri", 0,
                       ModelRoot::passThrough("AA_LR_GrayMixCyanTuri", "aa.bw.green"));
    const AA_LR_GreyMixMLModel greyMix(models.locator());

    const auto mix = greyMix.colorMix(60, -30, 10, 40, 250, 5, -500, 12, 0.2, 3);
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->redValue, 100);   // 120 clamped
    EXPECT_EQ(mix->cyanValue, -30);  // the green input, through the aqua model
    EXPECT_EQ(mix->greenValue, -30); // its own argument
    // The limit holds for channels without a model too: yellow 250 becomes 100 here, and orange
    // -500 becomes -100 below.
    EXPECT_EQ(mix->yellowValue, 100);
    EXPECT_EQ(mix->orangeValue, -100);
    EXPECT_EQ(mix->purpleValue, 12);
    EXPECT_EQ(mix->source, CatalogType::Unknown);
    EXPECT_EQ(mix->type, ColorMixType::FullColorMix);
    EXPECT_NE(greyMix.redModel(), nullptr);
    EXPECT_EQ(greyMix.orangeModel(), nullptr);
}

TEST_F(Drivers, wrappersUseOnlyTheInputsTheirModelsHave) {
    const ModelRoot models;
    // With a coefficient of 1 for each input and 0 as the constant, a prediction is the sum of the
    // inputs the model has, so the sum shows which arguments were used. The name must have a row
    // in the table, because the result is dereferenced unchecked.
    const auto ones = [](std::string_view name) {
        return std::vector<double>(mapping_models::row(name)->inputFeatures.size(), 1.0);
    };
    models.writeLinear("AA_LR_HighlightsTuri", 0, ones("AA_LR_HighlightsTuri"));
    models.writeLinear("AA_LR_BlacksTuri", 0, ones("AA_LR_BlacksTuri"));
    models.writeLinear("AA_LR_GrayMixExposureTuri", 0, ones("AA_LR_GrayMixExposureTuri"));
    models.writeLinear("LU_LR_GrayMixContrastTuri", 0, ones("LU_LR_GrayMixContrastTuri"));
    models.writeLinear("AA_CO_TristimulusXTuri", 0,
                       ModelRoot::passThrough("AA_CO_TristimulusXTuri", "aa.make"));
    models.writeLinear("LU_CO_TristimulusXTuri", 0, ones("LU_CO_TristimulusXTuri"));
    const auto locator = models.locator();

    const AA_LR_DynamicRangeMLModel dynamicRange(locator);
    // 1 + 2 + 3 + 4 + 5 = 15; the sixth argument is missing from the sum, and raising it to 600
    // changes nothing. The blacks model has all six inputs and gives 21.
    EXPECT_EQ(dynamicRange.highlights(1, 2, 3, 4, 5, 6), 15); // whites is no input
    EXPECT_EQ(dynamicRange.highlights(1, 2, 3, 4, 5, 600), 15);
    EXPECT_EQ(dynamicRange.blacks(1, 2, 3, 4, 5, 6), 21);

    // The camera make reaches a tristimulus model as its raw value; the Luminar ones take no make.
    const WhiteBalanceModelWrapper<AA_CO_Models> aaToCaptureOne(locator);
    EXPECT_EQ(aaToCaptureOne.triX(CameraMake::Canon, 5000, 0, 0), 2);
    // An unknown make is still passed to the model as a number, and is not treated as a missing
    // input.
    EXPECT_EQ(aaToCaptureOne.triX(CameraMake::Unknown, 5000, 0, 0), -1);
    EXPECT_EQ(aaToCaptureOne.temperature(5000, 0, 0), std::nullopt); // no such model for the pair
    const WhiteBalanceModelWrapper<LU_CO_Models> luToCaptureOne(locator);
    // 5000 + 3 + 1, with nothing added for the make.
    EXPECT_EQ(luToCaptureOne.triX(CameraMake::Ricoh, 5000, 3, 1), 5004);

    const AA_LR_ExposureGreyMLModel aperture(locator);
    // 1 + 2 + 3 + 0.5 + 4: the five channels from 10 to 50 are left out.
    EXPECT_EQ(aperture.exposure(1, 2, 3, 10, 20, 30, 40, 50, 0.5, 4),
              10.5); // red, green, blue, exposure, contrast
    const LU_LR_ExposureGreyMLModel luminar(locator);
    // 1 + 2 + 3 + 10 + 20 + 30 + 0.5 + 4: the 40 and the 50 are left out.
    EXPECT_EQ(luminar.contrast(1, 2, 3, 10, 20, 30, 40, 50, 0.5, 4), 70.5); // orange and purple are no inputs
}

TEST_F(Drivers, anOverflowingModelRaisesAPredictionErrorLoggedOnceByTheDriver) {
    const ModelRoot models;
    // The third coefficient belongs to the exposure. With an exposure of 10 the product is 1e309,
    // beyond the largest double, and becomes infinity; the 0.5 that adjustment() sets would give a
    // finite 5e307.
    models.writeLinear("AA_LR_ContrastTuri", 0, {0, 0, 1e308, 0});
    const AA_LR_ExposureMLModel exposure(models.locator());
    auto a = adjustment();
    a.light.exposure = 10;
    EXPECT_THROW(exposure.allPredictions(&a), PredictionError);
    const auto logged = errors();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].function, "allPredictions(adjustment:)");
    EXPECT_EQ(logged[0].message,
              "Failed to invoke ML models because of error: Model AA_LR_ContrastTuri predicted a "
              "value that is not a finite number");
    // Asked directly, the wrapper passes the error on without a log line of its own.
    capture->clear();
    // The third argument is the exposure, so this overflows as above. The log line belongs to the
    // driver alone, which keeps one failure from being logged twice.
    EXPECT_THROW(exposure.contrast(5500, 0, 10, 0), PredictionError);
    EXPECT_TRUE(errors().empty());
}

TEST(UnmappedAdjustments, oneInfoIssuePerPairOnTheReport) {
    const auto issue = unmappedAdjustmentsIssue({ModelApp::AA, ModelApp::LR});
    EXPECT_EQ(issue.category, CatalogCreatorIssueCategory::catalogEdits);
    EXPECT_EQ(issue.subCategory.kind(), CatalogCreatorIssueSubCategory::Kind::info);
    EXPECT_EQ(issue.subCategory.text(),
              "Slider values were carried over unmapped: no adjustment-mapping models were "
              "found for Aperture to Lightroom Classic.");
    EXPECT_EQ(issue.object.kind(), CatalogObjectProxy::Kind::adjustment);

    CatalogCreatorResult result(1, 1, 0, 0, 0, 0, CatalogCreatorMLUsageState::On);
    addUnmappedAdjustmentsIssue(result, {ModelApp::AA, ModelApp::LR});
    // Added a second time on purpose: the same pair must still count as one issue on the report.
    addUnmappedAdjustmentsIssue(result, {ModelApp::AA, ModelApp::LR});
    EXPECT_EQ(result.issueCount(issue.category, issue.subCategory), 1u);
    EXPECT_NE(result.csvReport().find("carried over unmapped"), std::string::npos);

    EXPECT_EQ(ModelPair::of(CatalogType::LuminarAI, CatalogType::Lightroom),
              (ModelPair{ModelApp::LU, ModelApp::LR}));
    // No pair exists between two Luminar catalogs, nor from a plain file system, so callers must
    // expect an empty result.
    EXPECT_EQ(ModelPair::of(CatalogType::Luminar4, CatalogType::LuminarNeo), std::nullopt);
    EXPECT_EQ(ModelPair::of(CatalogType::FileSystem, CatalogType::Lightroom), std::nullopt);
}
