#include "catalog-library/Catalogs/Model/Adjustments/Models/LuminarMLModels.h"
#include "catalog-library/tests/Model/Adjustments/MappingModelFiles.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quor;
using quor::testing::ModelRoot;

// Without any model file every single-value requirement of both sources answers nothing, so the
// drivers keep the source values.
TEST(LuminarMLModels, withoutModelFilesEverySingleValueIsAbsent) {
    const ModelRoot empty;
    const auto locator = empty.locator();
    const AA_LU_WhiteBalanceMLModel aaWB(locator);
    const LR_LU_WhiteBalanceMLModel lrWB(locator);
    const AA_LU_ExposureMLModel aaExposure(locator);
    const LR_LU_ExposureMLModel lrExposure(locator);
    const AA_LU_DynamicRangeMLModel aaRange(locator);
    const LR_LU_DynamicRangeMLModel lrRange(locator);
    const AA_LU_ExposureGreyMLModel aaGrey(locator);
    const LR_LU_ExposureGreyMLModel lrGrey(locator);
    for (const WhiteBalanceMLModel* wb : std::initializer_list<const WhiteBalanceMLModel*>{&aaWB, &lrWB}) {
        EXPECT_EQ(wb->temperature(5500, 10, 1), std::nullopt);
        EXPECT_EQ(wb->tint(5500, 10, 1), std::nullopt);
        EXPECT_EQ(wb->nRGBTemperature(1, 2, 3, 4, 5), std::nullopt);
        EXPECT_EQ(wb->nRGBTint(1, 2, 3, 4, 5), std::nullopt);
        EXPECT_EQ(wb->triX(CameraMake{}, 5500, 10, 1), std::nullopt);
        EXPECT_EQ(wb->triZInc(1, 2, 3), std::nullopt);
    }
    for (const ExposureMLModel* e : std::initializer_list<const ExposureMLModel*>{&aaExposure, &lrExposure}) {
        EXPECT_EQ(e->exposure(5500, 0, 1, 10), std::nullopt);
        EXPECT_EQ(e->contrast(5500, 0, 1, 10), std::nullopt);
        EXPECT_EQ(e->saturation(5500, 0, 1, 10, 20), std::nullopt);
        EXPECT_EQ(e->vibrance(5500, 0, 1, 10, 20), std::nullopt);
    }
    for (const DynamicRangeMLModel* r :
         std::initializer_list<const DynamicRangeMLModel*>{&aaRange, &lrRange}) {
        EXPECT_EQ(r->highlights(1, 2, 3, 4, 5, 6), std::nullopt);
        EXPECT_EQ(r->shadows(1, 2, 3, 4, 5, 6), std::nullopt);
        EXPECT_EQ(r->blacks(1, 2, 3, 4, 5, 6), std::nullopt);
        EXPECT_EQ(r->whites(1, 2, 3, 4, 5, 6), std::nullopt);
    }
    for (const ExposureGreyMLModel* g : std::initializer_list<const ExposureGreyMLModel*>{&aaGrey, &lrGrey}) {
        EXPECT_EQ(g->exposure(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), std::nullopt);
        EXPECT_EQ(g->contrast(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), std::nullopt);
    }
    // Tristimulus values have no Luminar model, so they are never looked for.
    EXPECT_EQ(aaWB.triXModel(), nullptr);
}

// The dynamic-range requirements take (exposure, brightness, highlights, shadows, blacks, whites)
// but the models' features are ordered exposure, brightness, blacks[, whites], highlights, shadows:
// a model that weighs each feature by a distinct power of ten shows where every argument went.
TEST(LuminarMLModels, dynamicRangeArgumentsReachTheirFeatures) {
    const ModelRoot models;
    models.writeLinear("AA_LU_HighlightsTuri", 0, {1, 10, 100, 1000, 10000});
    models.writeLinear("AA_LU_BlacksTuri", 0, {1, 10, 100, 1000, 10000, 100000});
    models.writeLinear("LR_LU_ShadowsTuri", 0, {1, 10, 100, 1000, 10000});
    models.writeLinear("LR_LU_WhitesTuri", 0, {1, 10, 100, 1000, 10000, 100000});
    const auto locator = models.locator();
    const AA_LU_DynamicRangeMLModel aa(locator);
    const LR_LU_DynamicRangeMLModel lr(locator);
    // features exposure 1, brightness 2, blacks 5, highlights 3, shadows 4
    EXPECT_EQ(aa.highlights(1, 2, 3, 4, 5, 6), 1 + 20 + 500 + 3000 + 40000.0);
    EXPECT_EQ(lr.shadows(1, 2, 3, 4, 5, 6), 1 + 20 + 500 + 3000 + 40000.0);
    // features exposure 1, brightness 2, blacks 5, whites 6, highlights 3, shadows 4
    EXPECT_EQ(aa.blacks(1, 2, 3, 4, 5, 6), 1 + 20 + 500 + 6000 + 30000 + 400000.0);
    EXPECT_EQ(lr.whites(1, 2, 3, 4, 5, 6), 1 + 20 + 500 + 6000 + 30000 + 400000.0);
}

TEST(LuminarMLModels, aSmallModelPredictsExactlyAndAMissingOneIsLookedForOnce) {
    const ModelRoot models;
    models.writeLinear("LR_LU_TemperatureTuri", 0.5, {2, 0, 0.25});
    models.writeLinear("AA_LU_GrayMixContrastTuri", 1, {0, 0, 0, 0, 3});
    models.writeLinear("LR_LU_GrayMixExposureTuri", 0,
                       ModelRoot::passThrough("LR_LU_GrayMixExposureTuri", "lr.bw.aqua"));
    const auto locator = models.locator();
    const LR_LU_WhiteBalanceMLModel wb(locator);
    EXPECT_EQ(wb.temperature(3, 7, 4), 0.5 + 6 + 1);
    const AA_LU_ExposureGreyMLModel aaGrey(locator);
    EXPECT_EQ(aaGrey.contrast(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 1 + 30.0);
    // The Lightroom Classic models see the cyan channel as aqua.
    const LR_LU_ExposureGreyMLModel lrGrey(locator);
    EXPECT_EQ(lrGrey.exposure(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 4.0);

    const std::size_t before = locator->lookupCount();
    EXPECT_EQ(wb.tint(3, 7, 4), std::nullopt);
    EXPECT_EQ(wb.tint(3, 7, 5), std::nullopt);
    EXPECT_EQ(wb.tintModel(), nullptr);
    EXPECT_EQ(locator->lookupCount(), before + 1);
}

// Without models both grey mixes answer their six channel arguments clamped to -100...100, as
// Capture One's colour sensitivity (orange and purple 0); only the Aperture one writes a debug line.
TEST(LuminarMLModels, theGreyMixIsTheSixChannelShapeAndOnlyApertureLogs) {
    const auto capture = quor::testing::catalogLogCapture();
    const ModelRoot empty;
    const auto locator = empty.locator();
    const AA_LU_GreyMixMLModel aperture(locator);
    const LR_LU_GreyMixMLModel lightroom(locator);
    ColorMix expected;
    expected.source = CatalogType::Unknown;
    expected.type = ColorMixType::CaptureOneBWColorSensitivityMix;
    expected.redValue = 100, expected.greenValue = -100, expected.blueValue = 20;
    expected.cyanValue = 5, expected.yellowValue = 6, expected.magentaValue = 7;
    const std::pair<const ColorMixMLModel*, std::size_t> models[] = {{&aperture, 1}, {&lightroom, 0}};
    for (const auto& [model, debugLines] : models) {
        capture->clear();
        // Arguments: red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast.
        EXPECT_EQ(model->colorMix(150, -250, 20, 5, 6, 7, 80, 90, 0.4, 9), expected);
        EXPECT_EQ(model->colorMix(150, -250, 20, 5, 6, 7, -1, -2, 0.4, 9), expected);
        std::size_t lines = 0;
        for (const auto& record : capture->records())
            if (record.level == LogLevel::debug &&
                record.message == "Prediting BW Color Mix from Aperture to LU")
                ++lines;
        EXPECT_EQ(lines, 2 * debugLines);
    }
}

TEST(LuminarMLModels, theGreyMixPredictsEachChannelFromItsOwnModel) {
    const ModelRoot models;
    // Aperture inputs: red, green, blue, exposure, contrast.
    models.writeLinear("AA_LU_GrayMixCyanTuri", 1, {0, 0, 2});
    models.writeLinear("AA_LU_GrayMixMagentaTuri", 500, {});
    const AA_LU_GreyMixMLModel greyMix(models.locator());
    const auto mix = greyMix.colorMix(10, 20, 30, 40, 50, 60, 70, 80, 0, 0);
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->cyanValue, 61.0);
    EXPECT_EQ(mix->magentaValue, 100.0);
    EXPECT_EQ(mix->redValue, 10.0);
    EXPECT_EQ(mix->orangeValue, 0.0);
    EXPECT_EQ(mix->purpleValue, 0.0);
}
