/*
 * Checks the grey mixes that end in Capture One's six-channel colour sensitivity, with three
 * source families run through one interface. ModelRoot holds linear models written for a test, and
 * its locator finds them and counts the lookups. A channel without a model falls back to its own
 * argument, a channel with one takes the prediction, and both are held to -100...100. The lookup
 * counts also show which channels were tried and in what order.
 */
#include "catalog-library/Catalogs/Model/Adjustments/Models/CaptureOneMLModels.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/LightroomMLModels.h"
#include "catalog-library/tests/Model/Adjustments/MappingModelFiles.h"

#include <gtest/gtest.h>

using namespace quor;
using quor::testing::ModelRoot;

namespace {

// The parameters follow the colour wheel, whereas colorMix takes red, green, blue, cyan, yellow,
// magenta; copying arguments straight across would swap yellow, green and blue.
ColorMix captureOneMix(double red, double yellow, double green, double cyan, double blue, double magenta) {
    ColorMix mix;
    mix.source = CatalogType::Unknown;
    mix.type = ColorMixType::CaptureOneBWColorSensitivityMix;
    mix.redValue = red, mix.yellowValue = yellow, mix.greenValue = green;
    mix.cyanValue = cyan, mix.blueValue = blue, mix.magentaValue = magenta;
    return mix;
}

} // namespace

TEST(CaptureOneGreyMix, withoutModelsEachFamilyClampsTheSixChannelsAndZeroesOrangeAndPurple) {
    const ModelRoot empty;
    const auto locator = empty.locator();
    const AA_CO_GreyMixMLModel aperture(locator);
    const LR_CO_GreyMixMLModel lightroom(locator);
    const LU_CO_GreyMixMLModel luminar(locator);
    // Arguments: red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast.
    for (const ColorMixMLModel* model :
         {static_cast<const ColorMixMLModel*>(&aperture), static_cast<const ColorMixMLModel*>(&lightroom),
          static_cast<const ColorMixMLModel*>(&luminar)}) {
        const auto mix = model->colorMix(250, -130, 20, 5, 6, 7, 80, 90, 0.4, 9);
        ASSERT_TRUE(mix);
        EXPECT_EQ(*mix, captureOneMix(100, 6, -100, 5, 20, 7));
    }
    // The absent orange and purple channels are never looked up.
    EXPECT_EQ(locator->lookupCount(), 18u);
}

TEST(CaptureOneGreyMix, aLightroomSourceFeedsCyanAsAquaAndOrangeAndPurpleAsInputsOnly) {
    const ModelRoot models;
    // Red answers aqua + orange + purple; blue answers -130 whatever it is given.
    auto red = ModelRoot::passThrough("LR_CO_GrayMixRedTuri", "lr.bw.aqua");
    const auto orange = ModelRoot::passThrough("LR_CO_GrayMixRedTuri", "lr.bw.orange");
    const auto purple = ModelRoot::passThrough("LR_CO_GrayMixRedTuri", "lr.bw.purple");
    for (std::size_t i = 0; i < red.size(); ++i)
        red[i] += orange[i] + purple[i];
    models.writeLinear("LR_CO_GrayMixRedTuri", 0, red);
    models.writeLinear("LR_CO_GrayMixBlueTuri", -130, {});
    const LR_CO_GreyMixMLModel greyMix(models.locator());

    // Red becomes aqua 40 + orange 3 + purple 2 = 45, and blue's -130 is clamped to -100. The
    // other four channels have no model and keep their arguments.
    const auto mix = greyMix.colorMix(60, -30, 10, 40, 25, 5, 3, 2, 0.2, 3);
    ASSERT_TRUE(mix);
    EXPECT_EQ(*mix, captureOneMix(45, 25, -30, 40, -100, 5));
    // The house's full mix of the same source still predicts its orange and purple channels.
    const AA_LR_GreyMixMLModel full(models.locator());
    const auto fullMix = full.colorMix(60, -30, 10, 40, 25, 5, 3, 2, 0.2, 3);
    ASSERT_TRUE(fullMix);
    EXPECT_EQ(fullMix->type, ColorMixType::FullColorMix);
    EXPECT_EQ(fullMix->orangeValue, 3);
    EXPECT_EQ(fullMix->purpleValue, 2);
}

TEST(CaptureOneGreyMix, theFirstFailingChannelFailsTheMixBeforeTheLaterChannelsAreRun) {
    const ModelRoot models;
    // Yellow overflows; green would answer but comes after it.
    models.writeLinear("AA_CO_GrayMixRedTuri", 7, {});
    // With red at 10 the first product, 1e308 * 10, already exceeds the range of a double, so the
    // prediction is not finite.
    models.writeLinear("AA_CO_GrayMixYellowTuri", 0, {1e308, 1e308});
    models.writeLinear("AA_CO_GrayMixGreenTuri", 8, {});
    const auto locator = models.locator();
    const AA_CO_GreyMixMLModel greyMix(locator);

    EXPECT_THROW(greyMix.colorMix(10, 20, 30, 40, 50, 60, 0, 0, 0, 0), PredictionError);
    EXPECT_EQ(locator->lookupCount(), 2u); // red and yellow only
    // Read after the count above, so a lookup made here cannot disturb it.
    EXPECT_NE(greyMix.redModel(), nullptr);
}
