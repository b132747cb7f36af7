// A variant's adjustment stack from its layers, and the reverse conversions the writer uses.

#include "catalog-library/Catalogs/Families/CaptureOne/Adjustments/CaptureOneImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quor {
namespace {

namespace co = capture_one_adjustments;

// Fills Capture One layers in memory, converts them to the neutral adjustment stack and checks the
// result, then runs the reverse conversions from neutral values back to Capture One's texts. The
// common path is Variant: a test edits its combined layer, and build() hands that layer and the
// default layer to the version and returns the stack the version then holds. A test that edits the
// layer again calls build() again. The crop geometry and levels tests work on bare layers instead
// and feed one conversion's output to its opposite, so a change to either direction shows up as a
// failed round trip.
ZVARIANTLAYERINFO layerInfo(std::int64_t entity) {
    ZVARIANTLAYERINFO info;
    info.variantlayer = ZVARIANTLAYER::defaultLayer(entity, entity, 1, 1, "film", "profile");
    info.variant.Z_PK = 1;
    return info;
}

// A JPEG variant of a 6000 x 4000 master whose combined layer the test edits.
struct Variant {
    CaptureOneVersionDefinition version{"V", "M"};
    // The two layers differ in the entity number they are made with, 20 for the combined layer and
    // 18 for the defaults. The sharpening test relies on having both, because it compares one with
    // the other.
    ZVARIANTLAYERINFO combined = layerInfo(20);
    ZVARIANTLAYERINFO defaults = layerInfo(18);

    Variant() {
        version._masterFileWidth = 6000;
        version._masterFileHeight = 4000;
        // The output size starts equal to the master's size, so a test can tell whether a crop
        // replaced it: 6000 x 4000 after build() means that it did not.
        version._pixelWidth = 6000;
        version._pixelHeight = 4000;
        version._masterPath = "/nowhere/a.jpg";
    }
    // Returns a reference into the combined layer, so edits reach the next build(); they have to
    // be made before it.
    ZVARIANTLAYER& layer() { return combined.variantlayer; }
    std::shared_ptr<const ImageAdjustmentStack> build() {
        version.buildAdjustments(combined, defaults);
        return version.adjustments();
    }
};

TEST(CaptureOneAdjustments, absentLayersChangeNothing) {
    Variant variant;
    // Either layer missing is enough to stop the build, so both halves are tried. The version is
    // checked once, after both calls, and must still hold no stack and no flag.
    variant.version.buildAdjustments(std::nullopt, variant.defaults);
    variant.version.buildAdjustments(variant.combined, std::nullopt);
    EXPECT_EQ(variant.version.adjustments(), nullptr);
    EXPECT_FALSE(variant.version.hasAdjustments);
}

// Straighten is what remains after the nearest quarter turn is taken off: 93.5 - 90 = 3.5, and 46
// - 90 = -44 because 46 is closer to 90 than to 0. At 135, halfway between 90 and 180, the even
// multiple wins: 135 - 180 = -45, as std::remainder rounds. A remainder of zero gives no
// straighten adjustment at all, not one of 0 degrees.
TEST(CaptureOneAdjustments, straightenIsTheRotationBeyondQuarterTurns) {
    const struct {
        std::optional<double> rotation;
        std::optional<double> straighten;
    } cases[] = {{90, std::nullopt}, {180, std::nullopt}, {-270, std::nullopt},        {93.5, 3.5},
                 {46, -44},          {135, -45},          {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation.value_or(-1));
        Variant variant;
        variant.layer().ZROTATION = c.rotation;
        const auto stack = variant.build();
        // A stack exists even for a layer without a rotation; what is absent in that case is the
        // straighten adjustment inside it.
        ASSERT_NE(stack, nullptr);
        const auto straighten = stack->straightenAdjustment();
        ASSERT_EQ(straighten.has_value(), c.straighten.has_value());
        if (straighten) {
            EXPECT_DOUBLE_EQ(straighten->rotation, *c.straighten);
            EXPECT_TRUE(straighten->isEnabled);
            EXPECT_EQ(straighten->model, CatalogType::CaptureOne);
        }
        // These flags are set for exact quarter turns and for no rotation too, so they do not tell
        // whether the picture was straightened.
        EXPECT_TRUE(variant.version.hasAdjustments);
        EXPECT_TRUE(variant.version.hasEnabledAdjustments);
    }
}

// A stored 0 and a missing value differ: 0 gives no flip adjustment, while a missing value gives
// one that is disabled. Code 3 gives an enabled adjustment whose type is still noFlip, so
// isEnabled alone does not mean that the picture is mirrored.
TEST(CaptureOneAdjustments, flipCodes) {
    const struct {
        std::optional<std::int64_t> flip;
        std::optional<FlipAdjustment> expected;
    } cases[] = {
        {0, std::nullopt},
        {std::nullopt, FlipAdjustment(CatalogType::CaptureOne, false, FlipType::noFlip)},
        {1, FlipAdjustment(CatalogType::CaptureOne, true, FlipType::FlipHorizontal)},
        {2, FlipAdjustment(CatalogType::CaptureOne, true, FlipType::FlipVertical)},
        {3, FlipAdjustment(CatalogType::CaptureOne, true, FlipType::noFlip)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flip.value_or(-1));
        Variant variant;
        variant.layer().ZFLIP = c.flip;
        EXPECT_EQ(variant.build()->flipAdjustment(), c.expected);
    }
    EXPECT_EQ(co::captureOneFlipValue(FlipType::noFlip), 0);
    EXPECT_EQ(co::captureOneFlipValue(FlipType::FlipHorizontal), 1);
    EXPECT_EQ(co::captureOneFlipValue(FlipType::FlipVertical), 2);
    EXPECT_EQ(co::captureOneFlipValue(FlipType::FlipBoth), 0);
}

// The crop adjustment, the unsupported mark and the output size are decided separately. A crop
// that may reach outside the image is marked unsupported and yields no crop adjustment, yet the
// version still reports the cropped 1200 x 800.
TEST(CaptureOneAdjustments, cropAndOutputSize) {
    const struct {
        std::string name;
        std::optional<std::string> crop;
        // A missing flag is treated like true: unless the layer says that the crop stays inside
        // the image, the crop counts as unsupported.
        std::optional<bool> outside;
        bool hasCrop;
        bool unsupported;
        double pixelWidth, pixelHeight;
    } cases[] = {
        {"inside", "3000;2000;1200;800", false, true, false, 1200, 800},
        {"no width", "3000;2000;0;800", false, false, false, 6000, 4000},
        {"outside unknown", "3000;2000;1200;800", std::nullopt, false, true, 1200, 800},
        {"outside", "3000;2000;1200;800", true, false, true, 1200, 800},
        {"zeros", "0.000000;0.000000;0.000000;0.000000", false, false, false, 6000, 4000},
        {"half a pixel", "3000;2000;0.5;800", false, true, false, 6000, 4000},
        {"unreadable", "3000;2000;1200", false, false, false, 6000, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variant variant;
        variant.layer().ZCROP = c.crop;
        variant.layer().ZCROPOUTSIDEIMAGE = c.outside;
        const auto stack = variant.build();
        EXPECT_EQ(stack->cropAdjustment().has_value(), c.hasCrop);
        EXPECT_EQ(stack->hasNonSupportedAdjustments(), c.unsupported);
        // In the half-pixel case the width of 0.5 is above zero, so there is a crop adjustment,
        // but the version keeps 6000 x 4000 as its output size.
        EXPECT_EQ(variant.version.pixelWidth(), c.pixelWidth);
        EXPECT_EQ(variant.version.pixelHeight(), c.pixelHeight);
    }

    // Without the master's size there is no frame to place a crop in.
    Variant unsized;
    unsized.version._masterFileHeight.reset();
    unsized.layer().ZCROP = "3000;2000;1200;800";
    EXPECT_FALSE(unsized.build()->cropAdjustment());
}

TEST(CaptureOneAdjustments, cropCornersAndTheWayBack) {
    const auto crop = [](std::optional<double> rotation, std::string text) {
        ZVARIANTLAYER layer = ZVARIANTLAYER::init(20, 1, 1, 1);
        layer.ZCROP = std::move(text);
        layer.ZROTATION = rotation;
        // The adjustment starts with an empty size and origin and knows just the 6000 x 4000
        // frame; updateCrop fills in the rest from the layer.
        CropAdjustment adjustment(CatalogType::CaptureOne, false, false, Size{6000, 4000}, Size{}, Point{},
                                  0);
        co::updateCrop(adjustment, layer);
        return adjustment;
    };

    // The centre is measured from the top, the neutral origin from the bottom.
    const auto plain = crop(std::nullopt, "1000;1000;1200;800");
    EXPECT_TRUE(plain.isEnabled);
    EXPECT_EQ(plain.newSize, (Size{1200, 800}));
    // The left edge is 1000 - 1200 / 2 = 400. The lower edge is 1000 + 800 / 2 = 1400 from the
    // top, which is 4000 - 1400 = 2600 from the bottom.
    EXPECT_EQ(plain.origin, (Point{400, 2600}));
    // The origin of the returned Rect holds the crop's centre, as Capture One's text does, and not
    // a corner: 1000;1000 comes back, not 400;2600.
    EXPECT_EQ(co::captureOneCropRect(plain, std::nullopt, std::nullopt), (Rect{1000, 1000, 1200, 800}));

    // A quarter turn swaps the stored size, and the way back swaps it again.
    const auto turned = crop(90, "1000;1000;1200;800");
    EXPECT_EQ(turned.newSize, (Size{800, 1200}));
    // The caller has to pass the quarter turn, since the size 800 x 1200 alone does not tell
    // whether it was swapped.
    EXPECT_EQ(co::captureOneCropRect(turned, Rotation90::rotation90, std::nullopt),
              (Rect{1000, 1000, 1200, 800}));

    // Straightened crops keep the size and carry the origin into the turned frame.
    for (const double rotation : {2.0, 92.0, 135.0}) {
        SCOPED_TRACE(rotation);
        const auto straightened = crop(rotation, "3000;2000;1200;800");
        EXPECT_TRUE(straightened.isEnabled);
        // (2400, 1600) is the corner the same crop has without a turn: 3000 - 600 and 4000 - (2000
        // + 400). Getting it here would mean that the angle was ignored.
        EXPECT_NE(straightened.origin, (Point{2400, 1600}));
    }
    // The nearest quarter turn decides the swap: 2 degrees belongs to none, 92 to one, and 135 to
    // two, which leaves width and height as stored.
    EXPECT_EQ(crop(2, "3000;2000;1200;800").newSize, (Size{1200, 800}));
    EXPECT_EQ(crop(92, "3000;2000;1200;800").newSize, (Size{800, 1200}));
    EXPECT_EQ(crop(135, "3000;2000;1200;800").newSize, (Size{1200, 800}));
    // The corner is taken after the swap to 800 x 1200, around a centre still measured on the
    // unturned master: 3000 - 400 = 2600 and 4000 - (2000 + 600) = 1400.
    EXPECT_EQ(crop(-90, "3000;2000;1200;800").origin, (Point{2600, 1400}));

    // Unreadable texts and angles that are no number leave the crop as it was.
    const CropAdjustment untouched(CatalogType::CaptureOne, false, false, Size{6000, 4000}, Size{}, Point{},
                                   0);
    EXPECT_EQ(crop(std::nullopt, "1;2;3"), untouched);
    EXPECT_EQ(crop(std::nan(""), "1000;1000;1200;800"), untouched);
    // 1e300 is a finite number, so a test for NaN alone would let it through.
    EXPECT_EQ(crop(1e300, "1000;1000;1200;800"), untouched);

    // No rectangle for a crop that is the frame, synthetic or empty.
    CropAdjustment whole(CatalogType::CaptureOne, true, false, Size{6000, 4000}, Size{6000, 4000}, Point{},
                         0);
    EXPECT_FALSE(co::captureOneCropRect(whole, std::nullopt, std::nullopt));
    whole.newSize = Size{0, 100};
    EXPECT_FALSE(co::captureOneCropRect(whole, std::nullopt, std::nullopt));
    // A size of 100 x 100 is neither empty nor the whole frame, which leaves the synthetic flag as
    // the reason for the refusal.
    whole.newSize = Size{100, 100};
    whole.isSyntheticFromRotation = true;
    EXPECT_FALSE(co::captureOneCropRect(whole, std::nullopt, std::nullopt));

    const CaptureOneCropDescriptor descriptor{Point{0.5, 1}, Size{2, 3.25}};
    EXPECT_EQ(descriptor.cropText(), "0.500000;1.000000;2.000000;3.250000");
    // Five numbers are refused just as three are above: the text has to hold exactly four.
    EXPECT_FALSE(CaptureOneCropDescriptor::parse("1;2;3;4;5"));
}

// Capture One turns a straightened crop about its centre, stored on the master (y from the top); the
// neutral origin is the crop's corner in the straightened frame (y from the bottom). Expected origins
// are worked out from the geometry alone: the master's centre is the frame's centre.
TEST(CaptureOneAdjustments, straightenedCropsTurnAboutTheirCentre) {
    // The third case worked through: its centre 2000;1200 lies 1000 left of and 800 above the
    // master's centre. Turned by 3.5 degrees that becomes 949.3 left and 859.6 above. The frame's
    // centre is (3116.5, 2179.4), so the crop's centre is (2167.2, 3039.0), and taking off half of
    // 1600 x 1000 gives the origin (1367.2, 2539.0).
    struct Case {
        double rotation;
        const char* text;
        // Used for the way back alone; updateCrop works out the quarter turn from the layer's
        // rotation by itself.
        std::optional<Rotation90> quarterTurn;
        Size size;
        Point origin;
    } cases[] = {
        // Centred in the 6233.0 x 4358.8 frame, whichever way it leans.
        {3.5, "3000;2000;5000;3000", std::nullopt, {5000, 3000}, {616.5, 679.4}},
        {-3.5, "3000;2000;5000;3000", std::nullopt, {5000, 3000}, {616.5, 679.4}},
        {3.5, "2000;1200;1600;1000", std::nullopt, {1600, 1000}, {1367.2, 2539.0}},
        {-10, "4000;2500;2000;1200", std::nullopt, {2000, 1200}, {3373.4, 1571.8}},
        // A quarter turn on top swaps the size before the crop is placed.
        {93.5, "3000;2000;1200;800", Rotation90::rotation90, {800, 1200}, {2716.5, 1579.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (" at " + std::to_string(c.rotation)));
        ZVARIANTLAYER layer = ZVARIANTLAYER::init(20, 1, 1, 1);
        layer.ZCROP = c.text;
        layer.ZROTATION = c.rotation;
        CropAdjustment crop(CatalogType::CaptureOne, false, false, Size{6000, 4000}, Size{}, Point{}, 0);
        co::updateCrop(crop, layer);
        EXPECT_TRUE(crop.isEnabled);
        // The size is compared exactly, because straightening moves a crop without resizing it.
        // The origin gets a tolerance, as the expected values have fractions.
        EXPECT_EQ(crop.newSize, c.size);
        // Whole pixels.
        EXPECT_NEAR(crop.origin.x, c.origin.x, 1);
        EXPECT_NEAR(crop.origin.y, c.origin.y, 1);

        // The way back finds the same centre on the master, within the pixel the origin was rounded to.
        const auto quad = parseSemicolonQuad(std::string(c.text));
        ASSERT_TRUE(quad);
        // The quarter turn and the remainder together have to make up the stored rotation: 93.5 is
        // passed as rotation90 and 3.5. Passing the full angle as well as the quarter turn would
        // count the 90 degrees twice.
        const auto back = co::captureOneCropRect(crop, c.quarterTurn, std::remainder(c.rotation, 90.0));
        ASSERT_TRUE(back);
        // The quad is centre x, centre y, width, height, and the origin of the returned Rect is
        // again the centre.
        EXPECT_NEAR(back->origin.x, (*quad)[0], 1);
        EXPECT_NEAR(back->origin.y, (*quad)[1], 1);
        EXPECT_EQ(back->size, (Size{(*quad)[2], (*quad)[3]}));
    }
}

TEST(CaptureOneAdjustments, toneColourAndCurves) {
    Variant variant;
    variant.layer().ZBRIGHTNESS = 60;
    variant.layer().ZCONTRAST = -30;
    variant.layer().ZSATURATION = 150;
    variant.layer().ZEXPOSURE = 1.5;
    variant.layer().ZBWENABLED = true;
    variant.layer().ZBWRED = 12;
    variant.layer().ZGRADATIONCURVERED = "0.000,0.100;1.000,1.000";
    // Copies the develop adjustment out of the stack, so these values stay as they are when the
    // same variant is built a second time below.
    const auto develop = *variant.build()->developAdjustment();
    // Contrast comes out doubled, -30 to -60. Brightness stops at 100, which 60 doubled would
    // pass, and a saturation of 150 stops at 100 too without spilling into vibrance. Exposure is
    // carried over unscaled.
    EXPECT_EQ(develop.light.brightness, 100);
    EXPECT_EQ(develop.light.contrast, -60);
    EXPECT_EQ(develop.color.saturation, 100);
    EXPECT_EQ(develop.color.vibrance, 0);
    EXPECT_EQ(develop.light.exposure, 1.5);
    EXPECT_TRUE(develop.bwChannelMixer.isEnabled);
    ASSERT_TRUE(develop.bwChannelMixer.bwColorMix);
    EXPECT_EQ(develop.bwChannelMixer.bwColorMix->type, ColorMixType::CaptureOneBWColorSensitivityMix);
    EXPECT_EQ(develop.bwChannelMixer.bwColorMix->redValue, 12);
    // A neutral master curve switches the curves off whatever the colour curves say.
    EXPECT_FALSE(develop.curves.isEnabled);

    // Lifting the master curve's black point to 0.050 is enough to switch the curves on, and the
    // red curve set earlier then appears with its two points.
    variant.layer().ZGRADATIONCURVE = "0.000,0.050;1.000,1.000";
    const auto curved = *variant.build()->developAdjustment();
    EXPECT_TRUE(curved.curves.isEnabled);
    ASSERT_TRUE(curved.curves.redCurve);
    EXPECT_EQ(curved.curves.redCurve->points().size(), 2u);
}

// Sharpening equal to the default layer's is reported as zeros with the default flag set, so that
// Capture One's own default does not look like an edit. Otherwise the amount is divided by ten:
// 300 becomes 30.
TEST(CaptureOneAdjustments, sharpeningAgainstTheDefaultLayer) {
    const struct {
        std::string name;
        // A value missing from the combined layer does not count as a difference, as the
        // amount-only case shows. A radius missing from the default layer does count, even when
        // the amounts agree.
        std::optional<double> amount, threshold, radius;
        std::optional<double> defaultRadius;
        bool isDefault;
    } cases[] = {
        {"all equal", 150, 1, 0.800000011920929, 0.800000011920929, true},
        {"amount only, equal", 150, std::nullopt, std::nullopt, 0.800000011920929, true},
        {"amount changed", 300, 1, 0.800000011920929, 0.800000011920929, false},
        {"radius changed", 150, 1, 1.5, 0.800000011920929, false},
        {"no default radius", 150, 1, 0.800000011920929, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variant variant;
        variant.defaults.variantlayer.ZUSMAMOUNT = 150;
        variant.defaults.variantlayer.ZUSMRADIUS = c.defaultRadius;
        variant.layer().ZUSMAMOUNT = c.amount;
        variant.layer().ZUSMTHRESHOLD = c.threshold;
        variant.layer().ZUSMRADIUS = c.radius;
        const auto details = variant.build()->developAdjustment()->details;
        // Details stay enabled for default sharpening too; isDefaultSharpeningForApp is what
        // separates the two cases.
        EXPECT_TRUE(details.isEnabled);
        EXPECT_EQ(details.isDefaultSharpeningForApp, c.isDefault);
        if (c.isDefault) {
            EXPECT_EQ(details.sharpening, 0);
            EXPECT_EQ(details.sharpeningRadius, 0);
            EXPECT_EQ(details.sharpeningDetail, 0);
        } else {
            EXPECT_DOUBLE_EQ(*details.sharpening, *c.amount / 10);
        }
    }
}

TEST(CaptureOneAdjustments, whiteBalance) {
    // Returns the white balance by value, so it outlives the Variant and the stack made inside the
    // lambda.
    const auto wbOf = [](std::optional<std::string> text, bool raw, std::optional<std::string> path,
                         std::optional<std::array<float, 3>> asShot = std::nullopt) {
        Variant variant;
        variant.layer().ZWHITEBALANCE = std::move(text);
        variant.version._hasRawMaster = raw;
        variant.version._masterPath = std::move(path);
        variant.version.asShotXYZ = asShot;
        return variant.build()->developAdjustment()->color.wb;
    };
    // Three equal multipliers mean no change. For a JPEG that is an enabled balance of 0 and 0,
    // and for a raw file a disabled one.
    const auto neutralJpeg = wbOf("1.000000;1.000000;1.000000", false, "/a.jpg");
    EXPECT_TRUE(neutralJpeg.isEnabled);
    EXPECT_EQ(neutralJpeg.wbModel(), WBModel::RGBTemperatureAndTint);
    EXPECT_EQ(neutralJpeg.temperature(), 0);
    EXPECT_EQ(neutralJpeg.tint(), 0);
    EXPECT_EQ(neutralJpeg.whiteBalance, WhiteBalance::asShot);

    const auto neutralRaw = wbOf("1.000000;1.000000;1.000000", true, "/a.cr2");
    EXPECT_FALSE(neutralRaw.isEnabled);
    EXPECT_EQ(neutralRaw.wbModel(), WBModel::TemperatureAndTint);

    // With an as-shot triple, a neutral raw file carries that triple under the raw XYZ model
    // instead of the plain temperature model, but it stays disabled.
    const auto asShotRaw =
        wbOf("1.000000;1.000000;1.000000", true, "/a.cr2", std::array<float, 3>{0.95f, 1, 1.09f});
    EXPECT_FALSE(asShotRaw.isEnabled);
    EXPECT_EQ(asShotRaw.wbModel(), WBModel::XYZCaptureOneRAW);
    EXPECT_EQ(asShotRaw.xyzCaptureOneRAW(), (XYZTriple{0.95f, 1, 1.09f}));

    // The text is the one that works for customJpeg below; here the missing master path alone
    // disables it. The next two lines do the same with no text and with two numbers instead of
    // three.
    EXPECT_FALSE(wbOf("0.9;1;0.8", false, std::nullopt).isEnabled);
    EXPECT_FALSE(wbOf(std::nullopt, false, "/a.jpg").isEnabled);
    EXPECT_FALSE(wbOf("0.9;1", false, "/a.jpg").isEnabled);

    const auto customJpeg = wbOf("0.9;1;0.8", false, "/a.jpg");
    EXPECT_TRUE(customJpeg.isEnabled);
    EXPECT_EQ(customJpeg.wbModel(), WBModel::XYZCaptureOneJPEG);
    EXPECT_EQ(customJpeg.whiteBalance, WhiteBalance::custom);

    const auto customRaw = wbOf("0.9505;1;1.089", true, "/a.cr2");
    EXPECT_TRUE(customRaw.isEnabled);
    EXPECT_EQ(customRaw.wbModel(), WBModel::XYZCaptureOneRAW);
    ASSERT_TRUE(customRaw.temperature());
    // The triple is close to the D65 white point, whose colour temperature is about 6504 K; the
    // tolerance of 30 leaves room for the approximation.
    EXPECT_NEAR(*customRaw.temperature(), 6504, 30);
}

TEST(CaptureOneAdjustments, localLayersAndTheStackItself) {
    Variant variant;
    variant.version.hasAdjustmentLayers = true;
    // The two orientations are set differently on purpose: AD on the master reads as 270 degrees
    // and BC on the version as 90, so mixing them up would fail the rotation checks.
    variant.version.masterOrientation = COImageOrientation::AD;
    variant.version.orientation = COImageOrientation::BC;
    const auto stack = variant.build();
    ASSERT_TRUE(stack->localAdjustment());
    EXPECT_TRUE(stack->localAdjustment()->isEnabled);
    // The layers' presence is recorded, but their contents are not translated, so the local
    // adjustment is enabled and still has nothing active.
    EXPECT_FALSE(stack->localAdjustment()->hasActiveAdjustments());
    EXPECT_EQ(stack->originalImageRotation(), 270);
    EXPECT_EQ(stack->combinedRotation(), 90);
    EXPECT_EQ(stack->rawDecodeAdjustment(), RawDecodeAdjustment{});
    EXPECT_EQ(stack->origin(), DataOrigin::unspecified);

    Variant plain;
    EXPECT_FALSE(plain.build()->localAdjustment());

    CaptureOneVersionDefinition bare;
    CaptureOneImageAdjustmentStack empty(bare);
    EXPECT_EQ(empty.originalImageSize(), (Size{0, 0}));
    EXPECT_EQ(empty.originalImageRotation(), 0);
    // rfind with position 0 can match at the start alone, so this checks the beginning of the
    // description.
    EXPECT_EQ(empty.description().rfind(
                  "Original Size : [\u2194\uFE0E:0.0 \u2195\uFE0E:0.0]\nOriginal File is RAW : No\n", 0),
              0u);

    // A master orientation of 90 degrees swaps the size in the description, 6000 x 4000 to 4000 x
    // 6000, and adds the rotation behind it.
    bare._masterFileWidth = 6000;
    bare._masterFileHeight = 4000;
    bare.masterOrientation = COImageOrientation::BC;
    const std::string turned = CaptureOneImageAdjustmentStack(bare).description();
    EXPECT_EQ(turned.substr(0, turned.find('\n')),
              "Original Size : [\u2194\uFE0E:4000.0 \u2195\uFE0E:6000.0 rot90:90]");
    EXPECT_NE(turned.find("\nCrop : none\nStraighten : none\nFlip : none\nDevelop Adj: "), std::string::npos);
}

// Levels are decoded from one layer, turned back into texts on a second one and decoded again.
// Both decoded values have to be equal, so a tuple order changed in one direction alone is caught.
TEST(CaptureOneLevelsForTheWriter, tuplesAndTextsSurviveARoundTrip) {
    EXPECT_EQ(co::captureOneLevelsText(co::LevelsTuple{0, 0, 0, 0}), "0.000000;0.000000;0.000000;0.000000");
    // No tuple gives no text, while a tuple of zeros gives a text of four zeros; the two must not
    // be merged.
    EXPECT_FALSE(co::captureOneLevelsText(std::nullopt));

    const struct {
        std::string name;
        std::string shadow, midtone, highlight;
    } cases[] = {
        {"moved midtone", "0.100000;0.000000;0.050000;0.000000", "0.200000;-0.300000;0.000000;0.500000",
         "0.900000;1.000000;0.800000;1.000000"},
        {"equal bounds", "0.500000;0.000000;0.000000;0.000000", "0.000000;0.000000;0.000000;0.000000",
         "0.500000;1.000000;1.000000;1.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZVARIANTLAYER layer = ZVARIANTLAYER::defaultLayer(20, 1, 1, 1, "f", "p");
        layer.ZLEVELSSHADOW = c.shadow;
        layer.ZMIDTONE = c.midtone;
        layer.ZLEVELSHIGHLIGHT = c.highlight;
        layer.ZLEVELSTARGETSHADOW = "0.000000;0.100000;0.000000;0.000000";
        const auto levels = layer.levelsAdjustment();
        ASSERT_TRUE(levels);

        // The texts go to a separate layer, so the checks below read what the conversions wrote
        // and not the fields they started from.
        ZVARIANTLAYER written = ZVARIANTLAYER::init(20, 2, 1, 1);
        written.ZLEVELSSHADOW = co::captureOneLevelsText(co::captureOneLowInputs(*levels));
        written.ZLEVELSTARGETSHADOW = co::captureOneLevelsText(co::captureOneLowOutputs(*levels));
        written.ZLEVELSHIGHLIGHT = co::captureOneLevelsText(co::captureOneHighInputs(*levels));
        written.ZLEVELSTARGETHIGHLIGHT = co::captureOneLevelsText(co::captureOneHighOutputs(*levels));
        written.ZMIDTONE = co::captureOneLevelsText(co::captureOneMidtones(*levels));
        EXPECT_EQ(written.ZLEVELSSHADOW, c.shadow);
        EXPECT_EQ(written.ZLEVELSHIGHLIGHT, c.highlight);
        // Midtone and both targets are compared through the decoded levels, not as text like the
        // two inputs above.
        EXPECT_EQ(written.levelsAdjustment(), levels);
    }
}

} // namespace
} // namespace quor
