/*
 * Follows Lightroom's develop text, a Lua table, into the neutral adjustments and the adjustment
 * stack of an image version. The first test applies decoded settings straight to a develop
 * adjustment; the others construct a stack from a version, or have build decode a text and fill
 * one. A stack always starts from an initial state, and its origin tells whether the text could be
 * carried over completely or only in part. Sizes and orientations come from the version and not
 * from the text, so the crop tests vary the version as well.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomImageAdjustmentStack.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace quor;
using Version = LightroomImageAdjustmentStack::Version;

namespace {

// What a develop text needs in order to decode. Without these entries build would take its failure
// path and the tests would see nothing but the initial state.
const std::string requiredEntries =
    "LensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\nProcessVersion = \"11.0\"";

// Puts the entries of a case before the required ones, joined by a comma: "CropLeft = 0.1" becomes
// "s = { CropLeft = 0.1," followed by the three entries. The entries must therefore not end in a
// comma themselves, and empty ones are left out together with the joining comma.
std::string developText(const std::string& entries) {
    return "s = { " + (entries.empty() ? requiredEntries : entries + ",\n" + requiredEntries) + " }";
}

AdobeDevelopSettings settings(const std::string& entries) {
    return lightroom_develop::asSettings(developText(entries));
}

// Applies the settings to a fresh Lightroom adjustment without a stack around it. Whether the file
// is raw is passed separately, because the text does not say it and the judgement of sharpening
// depends on it.
PhotoDevelopmentAdjustment developed(const std::string& entries, bool isRaw = true) {
    PhotoDevelopmentAdjustment develop(CatalogType::Lightroom);
    applyLightroomSettings(develop, settings(entries), isRaw);
    return develop;
}

// A plain starting point: the master and the version have the same size and the same orientation,
// so there is no rotation or size difference unless a test brings one in.
Version rawVersion() {
    Version version;
    version.masterFileWidth = 6000;
    version.masterFileHeight = 4000;
    version.pixelWidth = 6000;
    version.pixelHeight = 4000;
    version.hasRawMaster = true;
    version.masterOrientation = LRImageOrientation::AB;
    version.orientation = LRImageOrientation::AB;
    return version;
}

} // namespace

// Several values change scale on the way. Tint is multiplied by 100/150 and limited to 100 either
// way: 12 gives 8, 150 gives 100, and -200 would give -133.3 and becomes -100. The sharpening
// radius is multiplied by ten, so 3.0 gives 30 and 0.5 gives 5.
TEST(LightroomDevelopStack, developSettingsIntoTheNeutralAdjustment) {
    struct Case {
        const char* name;
        std::string entries;
        bool isRaw;
        std::function<void(const PhotoDevelopmentAdjustment&)> check;
    };
    const Case cases[] = {
        {"temperature and tint without the incremental pair",
         "IncrementalTemperature = 10,\nTemperature = 5500,\nTint = 12", true,
         [](const PhotoDevelopmentAdjustment& d) {
             // The text also holds IncrementalTemperature = 10, but without IncrementalTint the
             // pair is incomplete, so the absolute values are taken.
             EXPECT_EQ(d.color.wb.temperature(), 5500.0);
             EXPECT_EQ(d.color.wb.tint(), 8.0);
             EXPECT_EQ(d.color.wb.wbModel(), WBModel::TemperatureAndTint);
             EXPECT_TRUE(d.color.wb.isEnabled);
         }},
        {"the incremental pair",
         "IncrementalTemperature = 10,\nIncrementalTint = -150,\nTemperature = 5500,\nTint = 12", true,
         [](const PhotoDevelopmentAdjustment& d) {
             // When both incremental values are there they win over Temperature and Tint. They are
             // taken over as they are: -150 is neither scaled nor limited.
             EXPECT_EQ(d.color.wb.temperature(), 10.0);
             EXPECT_EQ(d.color.wb.tint(), -150.0);
             EXPECT_EQ(d.color.wb.wbModel(), WBModel::RGBTemperatureAndTint);
         }},
        {"tint limited above", "Temperature = 5000,\nTint = 150", true,
         [](const PhotoDevelopmentAdjustment& d) { EXPECT_EQ(d.color.wb.tint(), 100.0); }},
        {"tint limited below", "Temperature = 5000,\nTint = -200", true,
         [](const PhotoDevelopmentAdjustment& d) { EXPECT_EQ(d.color.wb.tint(), -100.0); }},
        {"temperature without tint", "Temperature = 5000", true,
         [](const PhotoDevelopmentAdjustment& d) {
             // Temperature and tint count only together. With one missing, neither is set and the
             // white balance stays as shot.
             EXPECT_FALSE(d.color.wb.temperature());
             EXPECT_FALSE(d.color.wb.tint());
             EXPECT_EQ(d.color.wb.whiteBalance, WhiteBalance::asShot);
         }},
        {"sharpening scaled and limited", "Sharpness = 150,\nSharpenRadius = 3.0", true,
         [](const PhotoDevelopmentAdjustment& d) {
             EXPECT_EQ(d.details.sharpening, 100.0);
             EXPECT_EQ(d.details.sharpeningRadius, 30.0);
         }},
        {"a small radius", "SharpenRadius = 0.5", true,
         [](const PhotoDevelopmentAdjustment& d) { EXPECT_EQ(d.details.sharpeningRadius, 5.0); }},
        {"no sharpening on a JPEG is the default", "Sharpness = 0", false,
         [](const PhotoDevelopmentAdjustment& d) { EXPECT_TRUE(d.details.isDefaultSharpeningForApp); }},
        {"no sharpening on a raw file is not", "Sharpness = 0", true,
         [](const PhotoDevelopmentAdjustment& d) { EXPECT_FALSE(d.details.isDefaultSharpeningForApp); }},
        {"Lightroom's own sharpening", "Sharpness = 40,\nSharpenRadius = 1.0,\nSharpenDetail = 25", true,
         [](const PhotoDevelopmentAdjustment& d) { EXPECT_TRUE(d.details.isDefaultSharpeningForApp); }},
        {"colour kept without grayscale", "ConvertToGrayscale = false,\nGrayMixerRed = 20", true,
         [](const PhotoDevelopmentAdjustment& d) {
             // The mixer value of 20 is in the text but is dropped, because the image is not
             // converted to grayscale.
             EXPECT_FALSE(d.bwChannelMixer.isEnabled);
             EXPECT_FALSE(d.bwChannelMixer.bwColorMix);
         }},
        {"grayscale mix", "ConvertToGrayscale = true,\nGrayMixerRed = 20,\nGrayMixerAqua = -5", true,
         [](const PhotoDevelopmentAdjustment& d) {
             ASSERT_TRUE(d.bwChannelMixer.bwColorMix);
             EXPECT_TRUE(d.bwChannelMixer.isEnabled);
             EXPECT_EQ(d.bwChannelMixer.bwColorMix->type, ColorMixType::FullColorMix);
             // Aqua goes to the cyan value, and colours the text does not mention get 0.
             EXPECT_EQ(d.bwChannelMixer.bwColorMix->redValue, 20.0);
             EXPECT_EQ(d.bwChannelMixer.bwColorMix->cyanValue, -5.0);
             EXPECT_EQ(d.bwChannelMixer.bwColorMix->blueValue, 0.0);
         }},
        {"post-crop vignette",
         "PostCropVignetteAmount = -20,\nPostCropVignetteStyle = 3,\nEnableEffects = false", true,
         [](const PhotoDevelopmentAdjustment& d) {
             // The amount brings the vignette into being; a style alone does not, as the next case
             // shows. EnableEffects = false switches the vignette off but keeps it, with 50, 50
             // and 0 for the midpoint, feather and roundness that the text leaves out.
             ASSERT_TRUE(d.vignetting);
             EXPECT_EQ(d.vignetting->type, VignettingType::PaintOverlay);
             EXPECT_FALSE(d.vignetting->isEnabled);
             EXPECT_EQ(d.vignetting->midpoint, 50.0);
             EXPECT_EQ(d.vignetting->feather, 50.0);
             EXPECT_EQ(d.vignetting->roundness, 0.0);
             EXPECT_FALSE(d.vignetting->highlights);
         }},
        {"a vignette style alone", "PostCropVignetteStyle = 2", true,
         [](const PhotoDevelopmentAdjustment& d) { EXPECT_FALSE(d.vignetting); }},
        {"lens vignetting", "VignetteAmount = 30", true,
         [](const PhotoDevelopmentAdjustment& d) {
             // VignetteAmount corrects the lens and ends up in devignetting, apart from the
             // post-crop vignette above.
             ASSERT_TRUE(d.devignetting);
             EXPECT_TRUE(d.devignetting->isEnabled);
             EXPECT_EQ(d.devignetting->midpoint, 50.0);
         }},
        {"no exposure", "", true,
         [](const PhotoDevelopmentAdjustment& d) {
             // An absent exposure stays empty, whereas absent brightness, saturation and clarity
             // become 0.
             EXPECT_FALSE(d.light.exposure);
             EXPECT_EQ(d.light.brightness, 0.0);
             EXPECT_EQ(d.color.saturation, 0.0);
             EXPECT_EQ(d.effects.clarity, 0.0);
             EXPECT_TRUE(d.details.isEnabled);
             EXPECT_FALSE(d.details.isDefaultSharpeningForApp);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw flag decides the sharpening cases: a Sharpness of 0 is the default for a JPEG
        // but not for a raw file, where 40 with radius 1.0 and detail 25 is.
        c.check(developed(c.entries, c.isRaw));
    }
}

// A stack constructed from a version alone already has a develop and a raw decode adjustment, so
// callers find them before a text has been read. Its origin is still unspecified, since that is
// settled in build.
TEST(LightroomDevelopStack, initialStateAndDescription) {
    Version version = rawVersion();
    version.orientation = LRImageOrientation::DA;
    const LightroomImageAdjustmentStack stack(version);
    // The version is turned against a master that is not, so the combined rotation is 270 while
    // the original image's own rotation stays 0.
    EXPECT_EQ(stack.combinedRotation(), 270);
    EXPECT_EQ(stack.originalImageRotation(), 0);
    EXPECT_EQ(stack.origin(), DataOrigin::unspecified);
    ASSERT_TRUE(stack.developAdjustment());
    EXPECT_EQ(stack.developAdjustment()->model, CatalogType::Lightroom);
    ASSERT_TRUE(stack.rawDecodeAdjustment());
    EXPECT_FALSE(stack.cropAdjustment());
    EXPECT_FALSE(stack.flipAdjustment());
    EXPECT_FALSE(stack.hasNativeAdjustments());

    const std::string description = LightroomImageAdjustmentStack(rawVersion()).description();
    // Compares the first line alone. The escapes are the two arrows, each followed by the selector
    // that asks for their text form instead of an emoji.
    EXPECT_EQ(description.substr(0, description.find('\n')),
              "Original Size : [\u2194\uFE0E:6000.0 \u2195\uFE0E:4000.0]");
    EXPECT_NE(description.find(
                  "\nOriginal File is RAW : Yes\nCrop : none\nStraighten : none\nFlip : none\nDevelop Adj: "),
              std::string::npos);
    EXPECT_NE(description.find("\nPaint Adj: none"), std::string::npos);
    Version rotated = rawVersion();
    rotated.masterOrientation = LRImageOrientation::BC;
    const std::string rotatedText = LightroomImageAdjustmentStack(rotated).description();
    // A turned master adds its rotation to the size line, which an unturned one leaves out. The
    // size itself is printed unturned, still 6000 by 4000.
    EXPECT_EQ(rotatedText.substr(0, rotatedText.find('\n')),
              "Original Size : [\u2194\uFE0E:6000.0 \u2195\uFE0E:4000.0 rot90:90]");

    EXPECT_EQ(lr_image_orientation::fromRawValue("CB"), LRImageOrientation::CB);
    // The stored codes are case-sensitive: a lower-case one is not recognised and gives no
    // orientation.
    EXPECT_FALSE(lr_image_orientation::fromRawValue("ab"));
}

// Runs a stored text from a real catalog through build. It has a white balance and a tone curve,
// yet it must count as unadjusted.
TEST(LightroomDevelopStack, buildingFromTheRealLightroom5Text) {
    std::ifstream file(std::filesystem::path(QUOR_TEST_DATA_DIR) / "lightroom-develop" /
                       "lr5-image21-settings.lua");
    std::stringstream text;
    text << file.rdbuf();
    Version version = rawVersion();
    version.masterFileWidth = 4256;
    version.masterFileHeight = 2832;
    const auto stack = LightroomImageAdjustmentStack::build(version, text.str(), true, "21");
    EXPECT_EQ(stack->origin(), DataOrigin::originalOK);
    EXPECT_FALSE(stack->cropAdjustment());
    EXPECT_FALSE(stack->straightenAdjustment());
    EXPECT_FALSE(stack->redEyeAdjustment());
    const auto develop = *stack->developAdjustment();
    EXPECT_EQ(develop.color.wb.temperature(), 2900.0);
    // The stored tint of 4 is scaled like the ones above and gives about 2.67.
    EXPECT_DOUBLE_EQ(*develop.color.wb.tint(), 4.0 * 100.0 / 150.0);
    EXPECT_EQ(develop.light.exposure, 0.0);
    EXPECT_TRUE(develop.curves.isEnabled);
    ASSERT_TRUE(develop.curves.rgbCurve);
    EXPECT_TRUE(isIdentityCurve(*develop.curves.rgbCurve));
    // Neither the as-stored temperature and tint nor an enabled curve that changes nothing may
    // count as an adjustment. The description is printed on failure to show which part did.
    EXPECT_FALSE(stack->hasAnyAdjustment()) << stack->description();
}

// Covers what build adds to the develop values: straightening, crop, red eye, the local
// corrections, and the origin for complete, partial and failed results.
TEST(LightroomDevelopStack, buildingCorrectionsCropAndOrigin) {
    // Has to be in place before the builds, as the last part of the test looks for records of the
    // failed one.
    auto log = quor::testing::catalogLogCapture();
    const std::string corrections =
        "CropAngle = 2.5,\nCropLeft = 0.05,\nCropRight = 0.95,\nCropTop = 0.04,\nCropBottom = 0.96,\n"
        "EnableToneCurve = false,\nToneCurvePV2012 = { 0,\n0,\n128,\n150,\n255,\n255 },\n"
        "RedEyeInfo = { { pupilSize = 0.2 },\n{ pupilSize = 0.3 } },\nRetouchAreas = { { SpotType = \"heal\" "
        "} },\n"
        "EnableGradientBasedCorrections = false,\nGradientBasedCorrections = { { CorrectionActive = true } "
        "},\n"
        "CircularGradientBasedCorrections = { { CorrectionActive = false } },\n"
        "PaintBasedCorrections = { { CorrectionActive = false },\n{ CorrectionActive = true } }";
    const auto stack = LightroomImageAdjustmentStack::build(rawVersion(), developText(corrections), true);
    EXPECT_EQ(stack->origin(), DataOrigin::originalOK);
    ASSERT_TRUE(stack->straightenAdjustment());
    // The sign is reversed: a CropAngle of 2.5 becomes a rotation of -2.5.
    EXPECT_EQ(stack->straightenAdjustment()->rotation, -2.5);
    // The automatic crop of the straightened image is a real crop.
    ASSERT_TRUE(stack->cropAdjustment());
    EXPECT_EQ(stack->cropAdjustment()->originalSize, (Size{6000, 4000}));
    EXPECT_EQ(stack->redEyeAdjustment()->spotCount, 2);
    EXPECT_TRUE(stack->localAdjustment()->isEnabled);
    EXPECT_FALSE(stack->localAdjustment()->hasActiveAdjustments());
    EXPECT_FALSE(stack->gradientBasedCorrections()->isEnabled);
    // No enabling key for the circular corrections is in the text, and they are on by default,
    // even though their one entry is inactive. The gradient corrections are off through their own
    // key despite an active entry.
    EXPECT_TRUE(stack->circularGradientBasedCorrections()->isEnabled);
    EXPECT_TRUE(stack->paintBasedCorrections()->isEnabled);
    // Counts the entries of the list, the inactive one included.
    EXPECT_EQ(stack->paintBasedCorrections()->areaCount, 2);
    EXPECT_FALSE(stack->developAdjustment()->curves.isEnabled);
    // With EnableToneCurve = false the curve is not carried over at all, although the text holds
    // its points.
    EXPECT_FALSE(stack->developAdjustment()->curves.rgbCurve);

    // A crop of a version whose master size is unknown cannot be placed: the stack is partial.
    Version unknownSize = rawVersion();
    // One missing side is enough to make the master size unknown; the width is still set.
    unknownSize.masterFileHeight.reset();
    const auto partial =
        LightroomImageAdjustmentStack::build(unknownSize, developText("CropLeft = 0.1"), true);
    EXPECT_EQ(partial->origin(), DataOrigin::originalPartial);
    ASSERT_TRUE(partial->cropAdjustment());
    // The crop is kept as switched off with a size of zero and not left out, so the stack still
    // shows that the original had one.
    EXPECT_FALSE(partial->cropAdjustment()->isEnabled);
    EXPECT_EQ(partial->cropAdjustment()->newSize, Size::zero());
    // Without a crop the master size does not matter.
    EXPECT_EQ(LightroomImageAdjustmentStack::build(unknownSize, developText(""), true)->origin(),
              DataOrigin::originalOK);

    // A quarter-turned version gives its pixel size turned; the crop is placed and switched on.
    Version turned = rawVersion();
    turned.orientation = LRImageOrientation::BC;
    turned.pixelWidth = 5400;
    turned.pixelHeight = 3600;
    const auto cropped = LightroomImageAdjustmentStack::build(turned, developText("CropLeft = 0.1"), true);
    ASSERT_TRUE(cropped->cropAdjustment());
    EXPECT_TRUE(cropped->cropAdjustment()->isEnabled);
    // The size comes from the version's pixels and not from the crop edges: cutting a tenth from
    // the left of 6000 by 4000 would leave a side of 4000, but the result has 3600. Width and
    // height change places because of the quarter turn.
    EXPECT_EQ(cropped->cropAdjustment()->newSize, (Size{3600, 5400}));

    // A text that does not decode leaves the initial state, partial.
    log->clear();
    // Empties the capture first, so that a record found afterwards belongs to the failed build and
    // not to an earlier one.
    const auto failed =
        LightroomImageAdjustmentStack::build(rawVersion(), std::string("s = { Temperature = 1 }"), true, "7");
    EXPECT_EQ(failed->origin(), DataOrigin::originalPartial);
    // The text fails for lack of the required entries, and its Temperature = 1 must not remain in
    // the adjustment: the result equals a fresh one.
    EXPECT_EQ(failed->developAdjustment(), PhotoDevelopmentAdjustment(CatalogType::Lightroom));
    EXPECT_FALSE(log->records().empty());
    // A version without a text is handled like one whose text does not decode: a stack is
    // returned, and its origin is partial.
    EXPECT_EQ(LightroomImageAdjustmentStack::build(rawVersion(), std::nullopt, true)->origin(),
              DataOrigin::originalPartial);
}
