// A Photos version's adjustments: the stack made from the version record, the render plist carried
// into its geometry (orientation, flip, straighten, crop) and develop settings, the seven develop
// mappings, and what an unreadable, foreign or unsupported edit leaves.

#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosDevelopMapping.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosVersionDefinition.h"
#include "catalog-library/tests/Families/Photos/PhotosAdjustmentPlists.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;
namespace develop = quor::new_apple_photos_develop;

namespace {

using Container = PHAdjustmentContainer;

// Gives each case its own temporary folder and a version record pointing at a render plist in it.
// The plist is not written here, so a case that never calls `build` or `writeRenderPlist` starts
// without one.
class PhotosVersionAdjustmentsTest : public ::testing::Test {
protected:
    TestFolder folder;
    NewApplePhotosVersionDefinition version{"A-MV", "A"};

    // Runs before each case, so a case may change or reset these sizes without affecting the next.
    // The master size equals the pixel size here; a case that must tell the two apart sets its own
    // values.
    void SetUp() override {
        version._masterFileWidth = 4000;
        version._masterFileHeight = 3000;
        version._pixelWidth = 4000;
        version._pixelHeight = 3000;
        version.adjustmentDataPath = (folder.path() / "renders" / "A" / "A.plist").string();
    }

    // Replaces the plist at the version's path and rebuilds from it. The build also writes results
    // back into the shared `version`, such as `rotationFromAdjustment` and the kept stack, so a
    // second call in one case starts from what the first left behind.
    std::shared_ptr<const NewApplePhotosImageAdjustmentStack> build(const std::string& adjustments,
                                                                    const std::string& metadata = "") {
        writeRenderPlist(*version.adjustmentDataPath, photosAdjustmentDocument(adjustments, metadata));
        return version.buildAdjustmentsFromData(true);
    }
};

TEST_F(PhotosVersionAdjustmentsTest, AFreshStackHoldsTheVersionsGeometryAndDefaults) {
    NewApplePhotosVersionDefinition bare("B-MV", "B");
    const NewApplePhotosImageAdjustmentStack empty(bare);
    // With no master file size on the record, the size is zero rather than an error.
    EXPECT_EQ(empty.originalImageSize(), Size::zero());
    EXPECT_EQ(empty.combinedRotation(), 0);
    EXPECT_FALSE(empty.hasNonSupportedAdjustments());
    EXPECT_FALSE(empty.hasNativeAdjustments());
    EXPECT_FALSE(empty.hasActiveNativeAdjustments());
    // The raw decode and develop settings exist even without an edit, yet the native adjustment
    // checks above stay false. Their presence therefore must not be taken as a sign that the photo
    // was edited.
    ASSERT_TRUE(empty.rawDecodeAdjustment());
    EXPECT_EQ(empty.rawDecodeAdjustment()->boostAmount, 0);
    ASSERT_TRUE(empty.developAdjustment());
    EXPECT_EQ(empty.developAdjustment()->model, CatalogType::NewApplePhotos);

    struct Case {
        std::optional<EXIFOrientation> master, version;
        std::optional<std::int64_t> fromAdjustment;
        std::int64_t originalRotation, combined;
    };
    // The original rotation comes from the master's orientation alone: RightTop gives 90,
    // LeftBottom 270, and the mirrored TopRight 0. The combined rotation comes from the version's
    // orientation and is 0 without one, but a rotation from the adjustment wins: in the last row
    // 180 replaces the 90 of RightTop.
    const std::vector<Case> cases = {
        {EXIFOrientation::RightTop, std::nullopt, std::nullopt, 90, 0},
        {EXIFOrientation::LeftBottom, EXIFOrientation::RightTop, std::nullopt, 270, 90},
        {EXIFOrientation::TopRight, EXIFOrientation::RightTop, 180, 0, 180},
    };
    for (const auto& c : cases) {
        bare.masterOrientation = c.master;
        bare.orientation = c.version;
        bare.rotationFromAdjustment = c.fromAdjustment;
        const NewApplePhotosImageAdjustmentStack stack(bare);
        EXPECT_EQ(stack.originalImageRotation(), c.originalRotation);
        EXPECT_EQ(stack.combinedRotation(), c.combined);
    }

    // Only the master's orientation is cleared; the version orientation and the adjustment
    // rotation of the last row are still set on `bare`.
    bare.masterOrientation.reset();
    bare._masterFileWidth = 4032;
    bare._masterFileHeight = 3024;
    const auto text = NewApplePhotosImageAdjustmentStack(bare).description();
    // The whole first line is compared. The U+FE0E after each arrow asks for text presentation
    // instead of an emoji, so dropping it changes the string even where it looks the same.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Original Size : [\u2194\uFE0E:4032.0 \u2195\uFE0E:3024.0]");
    // The search string begins with a line break and spans several lines, which fixes their order
    // and adjacency. The develop text itself is left open.
    EXPECT_NE(
        text.find("\nOriginal File is RAW : No\nCrop : none\nStraighten : none\nFlip : none\nDevelop Adj: "),
        std::string::npos);
    EXPECT_NE(
        text.find("\nLocal Adj: none\nRedEye Adj: none\nGradient Adj: none\nCircular Gradient Adj: none\n"
                  "Paint Adj: none"),
        std::string::npos);
}

TEST_F(PhotosVersionAdjustmentsTest, TheDocumentsOrientationTurnsOrMirrorsTheVersion) {
    struct Case {
        int orientation;
        std::optional<std::int64_t> rotation;
        std::optional<FlipType> flip;
    };
    // EXIF orientations 1, 3, 6 and 8 are pure turns and set a rotation; 2 and 4 are pure mirrors
    // and set a flip. 5 and 7 combine a mirror with a quarter turn and yield neither.
    const std::vector<Case> cases = {
        {1, 0, std::nullopt},
        {3, 180, std::nullopt},
        {6, 90, std::nullopt},
        {8, 270, std::nullopt},
        {2, std::nullopt, FlipType::FlipHorizontal},
        {4, std::nullopt, FlipType::FlipVertical},
        {5, std::nullopt, std::nullopt},
        {7, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        version.orientation = EXIFOrientation::RightTop; // the asset's own says 90
        // `version` outlives the loop pass, so the 270 of orientation 8 would otherwise still be
        // there when orientation 2 expects no rotation.
        version.rotationFromAdjustment.reset();
        const auto stack = build(
            "", fmt::format(R"("masterWidth":4000,"masterHeight":3000,"orientation":{})", c.orientation));
        EXPECT_EQ(version.rotationFromAdjustment, c.rotation);
        // Where the document gives no rotation, the asset's own 90 shows through. For orientation
        // 1 the document's 0 is a real value and overrides that 90, which is why an optional is
        // needed and not a zero default.
        EXPECT_EQ(stack->combinedRotation(), c.rotation.value_or(90));
        EXPECT_EQ(stack->flipAdjustment().has_value(), c.flip.has_value());
        if (c.flip) {
            EXPECT_EQ(stack->flipAdjustment()->type, *c.flip);
            // The mirror is recorded with its type but switched off, so its presence alone does
            // not mean that it is applied.
            EXPECT_FALSE(stack->flipAdjustment()->isEnabled);
        }
        EXPECT_EQ(stack->origin(), DataOrigin::originalOK);
        EXPECT_EQ(version.adjustments(), stack);
    }
}

TEST_F(PhotosVersionAdjustmentsTest, StraightenAndCrop) {
    // 3 degrees and a crop of the user's.
    auto stack = build(photosAdjustment("Crop", R"("straightenAngle":0.0523599,"width":2000,"height":1500,)"
                                                R"("xOrigin":100,"yOrigin":200)"));
    ASSERT_TRUE(stack->straightenAdjustment());
    // The plist holds radians and the stack degrees: 0.0523599 * 180 / pi is about 3.0.
    EXPECT_NEAR(stack->straightenAdjustment()->rotation, 3.0, 1e-4);
    EXPECT_TRUE(stack->straightenAdjustment()->isEnabled);
    ASSERT_TRUE(stack->cropAdjustment());
    const auto crop = *stack->cropAdjustment();
    EXPECT_TRUE(crop.isEnabled);
    EXPECT_EQ(crop.originalSize, (Size{4000, 3000}));
    EXPECT_EQ(crop.newSize, (Size{2000, 1500}));
    // The stored origin is moved by half of what the turned frame's bounding box gains over the
    // master. For 3 degrees the box is about 4151.5 by 3205.2, so x becomes 100 + 75.8 = 175.8 and
    // y 200 + 102.6 = 302.6.
    const double t = 0.0523599;
    EXPECT_NEAR(crop.origin.x, 100 + (4000 * std::cos(t) + 3000 * std::sin(t) - 4000) / 2, 1e-9);
    EXPECT_NEAR(crop.origin.y, 200 + (4000 * std::sin(t) + 3000 * std::cos(t) - 3000) / 2, 1e-9);

    // Only the crop the straighten imposes: no crop, the straighten stays.
    stack = build(photosAdjustment(
        "Crop", R"("straightenAngle":0.1,"width":3547,"height":2657,"xOrigin":0,"yOrigin":0)"));
    // The largest 4:3 rectangle inside a 4000 by 3000 frame turned by 0.1 radians is about 3546 by
    // 2659. The stored 3547 by 2657 misses it by a pixel or two, so recognising the imposed crop
    // takes a tolerance; an exact comparison would report a crop the user never made.
    EXPECT_FALSE(stack->cropAdjustment());
    EXPECT_TRUE(stack->straightenAdjustment());

    // No angle: the origin stays; disabled (or without `enabled` value): both present, switched off.
    stack = build(photosAdjustment(
        "Crop", R"("straightenAngle":0,"width":10,"height":20,"xOrigin":3,"yOrigin":4)", false));
    EXPECT_FALSE(stack->straightenAdjustment());
    ASSERT_TRUE(stack->cropAdjustment());
    // At angle 0 the bounding box equals the master, so the shift is (4000 - 4000) / 2 = 0 and the
    // stored origin passes through.
    EXPECT_EQ(stack->cropAdjustment()->origin, (Point{3, 4}));
    EXPECT_FALSE(stack->cropAdjustment()->isEnabled);

    // Without xOrigin: the version's pixel size, a zero origin, the operation's switch.
    version._pixelWidth = 1234;
    version._pixelHeight = 567;
    stack = build(photosAdjustment("Crop", R"("width":10,"height":20,"yOrigin":4)"));
    ASSERT_TRUE(stack->cropAdjustment());
    EXPECT_EQ(stack->cropAdjustment()->newSize, (Size{1234, 567}));
    EXPECT_EQ(stack->cropAdjustment()->origin, Point::zero());
    EXPECT_TRUE(stack->cropAdjustment()->isEnabled);

    // Without the master's size the crop is kept, empty.
    version._masterFileWidth.reset();
    stack = build(photosAdjustment(
        "Crop", R"("straightenAngle":0.1,"width":3547,"height":2657,"xOrigin":0,"yOrigin":0)"));
    ASSERT_TRUE(stack->cropAdjustment());
    EXPECT_EQ(stack->cropAdjustment()->newSize, Size::zero());
}

TEST_F(PhotosVersionAdjustmentsTest, DevelopOperationsFillTheDevelopSettings) {
    // Five operations in one document, two of them switched off, so that each group's switch can
    // be checked apart from its values.
    const auto stack =
        build(photosAdjustment("WhiteBalance", R"("auto":false,"temperature":5000,"tint":3)") + "," +
              photosAdjustment("SmartTone",
                               R"("offsetExposure":0.5,"offsetShadows":0.25,"offsetLocalLight":-0.1)") +
              "," + photosAdjustment("SmartColor", R"("offsetContrast":0.4)", false) + "," +
              photosAdjustment("RKProSharpenOperation",
                               R"("inputKeys":{"inputEdgeScale":0.5,"inputSharpness":0.2})", false) +
              "," +
              photosAdjustment("RKNoiseReductionOperation",
                               R"("inputKeys":{"inputRadius":0.1,"inputEdgeDetail":0.3})"));
    const auto developed = *stack->developAdjustment();
    EXPECT_EQ(developed.color.wb.whiteBalance, WhiteBalance::custom);
    EXPECT_EQ(developed.color.wb.temperature(), 5000);
    // Tint is doubled on the way in, 3 to 6, while the temperature is taken over unchanged.
    EXPECT_EQ(developed.color.wb.tint(), 6);
    EXPECT_EQ(developed.color.wb.wbModel(), WBModel::TemperatureAndTint);
    EXPECT_TRUE(developed.color.wb.isEnabled);
    EXPECT_EQ(developed.light.exposure, 0.5);
    // Exposure keeps its unit, but shadows and local light are scaled by 100: 0.25 becomes 25, and
    // the local light of -0.1 arrives as whites of -10. The latter is compared with a tolerance
    // because 0.1 has no exact binary form.
    EXPECT_EQ(developed.light.shadows, 25);
    EXPECT_NEAR(*developed.light.whites, -10, 1e-12);
    EXPECT_TRUE(developed.light.isEnabled);
    // The contrast offset of SmartColor lands in vibrance, 0.4 to 40, and saturation stays unset.
    // The operation is switched off, yet its value is still carried; only the colour group's
    // switch goes off, while white balance keeps its own.
    EXPECT_NEAR(*developed.color.vibrance, 40, 1e-12);
    EXPECT_FALSE(developed.color.saturation);
    EXPECT_FALSE(developed.color.isEnabled);
    // Sharpening switched off, noise reduction on: the group is on, with the application's sharpening.
    EXPECT_EQ(developed.details.sharpeningRadius, 15);
    EXPECT_EQ(developed.details.noiseReductionRadius, 5);
    EXPECT_TRUE(developed.details.isEnabled);
    EXPECT_TRUE(developed.details.isDefaultSharpeningForApp);
    EXPECT_FALSE(stack->hasNonSupportedAdjustments());
}

TEST(PhotosDevelopMapping, EachOperationInPhotosUnits) {
    // The same settings object runs through the direct calls below, so each mapping also has to
    // cope with what an earlier one wrote.
    PhotoDevelopmentAdjustment developed(CatalogType::NewApplePhotos);
    Container::WhiteBalance automatic;
    automatic.autoValue = true;
    automatic.temperature = 6000;
    develop::applyWhiteBalanceSettings(automatic, developed);
    EXPECT_EQ(developed.color.wb.whiteBalance, WhiteBalance::auto_);
    // Automatic white balance drops the stored temperature of 6000, so no custom value appears
    // beside the automatic mode.
    EXPECT_FALSE(developed.color.wb.temperature());
    Container::WhiteBalance noTint;
    noTint.temperature = 5000;
    develop::applyWhiteBalanceSettings(noTint, developed);
    // A missing tint becomes 0.0 rather than staying unset, so a custom white balance has both its
    // values.
    EXPECT_EQ(developed.color.wb.tint(), 0.0);

    // The point at 0, 0 and the one at 1.2, beyond the unit range, are left out; the one at
    // exactly 1.0 stays. The third member of each point is carried along unchanged.
    const auto curve = develop::curveControlPoints(std::vector<Container::CurveOperation::Point>{
        {0, 0, false}, {0.25, 0.3, true}, {1.0, 1.0, false}, {1.2, 1.0, false}});
    ASSERT_TRUE(curve);
    EXPECT_EQ(*curve, (CurvePoints{{0.25, 0.3, true}, {1.0, 1.0, false}}));
    // An empty list and no list are different answers: a lone point gives a curve without points,
    // whereas missing input gives no curve at all.
    EXPECT_EQ(develop::curveControlPoints(std::vector<Container::CurveOperation::Point>{{0.5, 0.5, true}}),
              CurvePoints(std::vector<CurvePoint>{}));
    EXPECT_FALSE(develop::curveControlPoints(std::nullopt));
    Container::CurveOperation noKeys;
    // A curve is put in first so that the check below proves the operation clears it. An operation
    // without keys removes the old curve but still switches the group on.
    developed.curves.rgbCurve = CurvePoints{{0.5, 0.5, false}};
    develop::applyCurveSettings(noKeys, developed);
    EXPECT_FALSE(developed.curves.rgbCurve);
    EXPECT_TRUE(developed.curves.isEnabled);

    Container::SmartBlackAndWhite bw;
    bw.offsetStrength = 0.7;
    develop::applySmartBlackAndWhiteSettings(bw, developed);
    ApplePhotosColorMix expected;
    expected.source = CatalogType::NewApplePhotos;
    // The strength is kept as 0.7, not scaled by 100 as the light values are, and the mix is
    // marked with its source.
    expected.offsetStrength = 0.7;
    EXPECT_EQ(developed.bwChannelMixer.applePhotoColorMix, expected);

    // An enabled sharpening and a disabled noise reduction: the group follows the noise reduction.
    Container container = Container::decode(photosAdjustmentDocument(
        photosAdjustment("RKProSharpenOperation", R"("inputKeys":{"inputFalloff":0.1})") + "," +
        photosAdjustment("RKNoiseReductionOperation", "", false)));
    PhotoDevelopmentAdjustment both(CatalogType::NewApplePhotos);
    EXPECT_FALSE(develop::applyDevelopSettings(container, both));
    EXPECT_FALSE(both.details.isEnabled);
    // The default sharpening flag is off here because the document's own sharpening is enabled.
    // With that operation switched off, as in the combined develop case above, the flag is on.
    EXPECT_FALSE(both.details.isDefaultSharpeningForApp);
    // The falloff of 0.1 becomes a detail of 10 although the group is off, so a reader of these
    // values has to check `isEnabled` too.
    EXPECT_NEAR(*both.details.sharpeningDetail, 10, 1e-12);
    EXPECT_FALSE(both.details.noiseReductionRadius);
}

TEST_F(PhotosVersionAdjustmentsTest, EditsThatCannotBeCarriedOverAreSaidSo) {
    // An effect filter the neutral settings cannot carry; switched off it does not count.
    auto stack = build(photosAdjustment("Effect", R"("effectName":"CIPhotoEffectNoir")") + "," +
                       photosAdjustment("SmartTone", R"("offsetExposure":0.5)"));
    EXPECT_TRUE(stack->hasNonSupportedAdjustments());
    // An unsupported effect does not stop the others: the exposure beside it still reaches the
    // develop settings.
    EXPECT_EQ(stack->developAdjustment()->light.exposure, 0.5);
    stack = build(photosAdjustment("Effect", "", false));
    EXPECT_FALSE(stack->hasNonSupportedAdjustments());

    // Another editor's edit: no develop settings at all.
    writeRenderPlist(*version.adjustmentDataPath, "opaque", "com.apple.Photos.externalEdit");
    stack = version.buildAdjustmentsFromData(true);
    EXPECT_TRUE(stack->hasNonSupportedAdjustments());
    // Here the develop settings are absent, not defaulted, so callers must check for them before
    // reading. The origin remains `originalOK`, since a foreign edit is not counted as a partial
    // read.
    EXPECT_FALSE(stack->developAdjustment());
    EXPECT_EQ(stack->origin(), DataOrigin::originalOK);

    // A document that does not decode: the creation defaults, partially read.
    writeRenderPlist(*version.adjustmentDataPath, R"({"versionInfo":{}})");
    stack = version.buildAdjustmentsFromData(true);
    EXPECT_EQ(stack->origin(), DataOrigin::originalPartial);
    EXPECT_TRUE(stack->developAdjustment());
    EXPECT_FALSE(stack->cropAdjustment());

    // No plist: the defaults, read as they are.
    fs::remove(*version.adjustmentDataPath);
    stack = version.buildAdjustmentsFromData(false);
    EXPECT_EQ(stack->origin(), DataOrigin::originalOK);
    EXPECT_FALSE(stack->developAdjustment()->cameraWB.cameraWB);
}

TEST_F(PhotosVersionAdjustmentsTest, UneditedVersionsOfOneGeometryShareTheirStack) {
    // Each version's stack, built with the read's shared stacks, says exactly what a stack of its
    // own says; only versions without an edit and of the same geometry get the same one.
    struct Case {
        const char* name;
        double width, height;
        bool raw;
        std::optional<EXIFOrientation> master, version;
        std::optional<std::string> plist; // a render plist, or its absence
        const char* sharesWith;           // the case whose stack it gets, if any
    };
    const std::string edit =
        photosAdjustmentDocument(photosAdjustment("SmartTone", R"("offsetExposure":0.5)"));
    // Nearly every row differs from "first" in one property, so a property left out of the sharing
    // key makes one of them share wrongly. The two zero widths matter because -0.0 == 0.0 is true
    // in C++: a key compared with plain equality would merge them. The last two rows have the
    // first one's geometry but a plist, which rules out sharing.
    const Case cases[] = {
        {"first", 4000, 3000, false, std::nullopt, std::nullopt, std::nullopt, nullptr},
        {"same geometry", 4000, 3000, false, std::nullopt, std::nullopt, std::nullopt, "first"},
        {"another height", 4000, 2000, false, std::nullopt, std::nullopt, std::nullopt, nullptr},
        {"raw", 4000, 3000, true, std::nullopt, std::nullopt, std::nullopt, nullptr},
        {"master turned", 4000, 3000, false, EXIFOrientation::RightTop, std::nullopt, std::nullopt, nullptr},
        {"version turned", 4000, 3000, false, std::nullopt, EXIFOrientation::RightTop, std::nullopt, nullptr},
        {"version turned again", 4000, 3000, false, std::nullopt, EXIFOrientation::RightTop, std::nullopt,
         "version turned"},
        {"negative zero", -0.0, 3000, false, std::nullopt, std::nullopt, std::nullopt, nullptr},
        {"zero", 0.0, 3000, false, std::nullopt, std::nullopt, std::nullopt, nullptr},
        {"edited", 4000, 3000, false, std::nullopt, std::nullopt, edit, nullptr},
        {"undecodable", 4000, 3000, false, std::nullopt, std::nullopt, std::string(R"({"versionInfo":{}})"),
         nullptr},
    };
    // Lives across all rows, as it would across one read; created inside the loop, it could never
    // hand out an earlier stack.
    NewApplePhotosPlainStacks plainStacks;
    std::map<std::string, std::shared_ptr<const NewApplePhotosImageAdjustmentStack>> built;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewApplePhotosVersionDefinition read = version;
        read._masterFileWidth = c.width;
        read._masterFileHeight = c.height;
        read._hasRawMaster = c.raw;
        read.masterOrientation = c.master;
        read.orientation = c.version;
        // All rows use the same plist path, so an earlier row's file must be removed. `fs::remove`
        // simply returns false when there is none.
        fs::remove(*read.adjustmentDataPath);
        if (c.plist)
            writeRenderPlist(*read.adjustmentDataPath, *c.plist);
        // Copied before either build, so the reference stack and the shared one start from the
        // same record and neither sees the other's results.
        NewApplePhotosVersionDefinition alone = read;
        const auto own = alone.buildAdjustmentsFromData(true);
        const auto stack = read.buildAdjustmentsFromData(true, &plainStacks);
        ASSERT_TRUE(stack);
        EXPECT_EQ(read.adjustments(), stack);
        EXPECT_EQ(stack->description(), own->description());
        EXPECT_EQ(stack->origin(), own->origin());
        EXPECT_EQ(stack->hasNonSupportedAdjustments(), own->hasNonSupportedAdjustments());
        // Compares pointers, not contents, against every earlier row: "version turned again" must
        // match "version turned" and no other. The null check comes first because comparing a
        // string with a null `sharesWith` is undefined.
        for (const auto& [name, earlier] : built)
            EXPECT_EQ(stack == earlier, c.sharesWith && name == c.sharesWith) << name;
        // Holding each stack also keeps its address in use; a freed one could be reused by a later
        // stack and look like sharing.
        built.emplace(c.name, stack);
    }
}

} // namespace
