// A Luminar version's stack: the straighten and crop from the state's crop description, the tools
// kept as native adjustments, and the stack's own texts.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCropConversion.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarVersionAdjustments.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>

using namespace quor;
using namespace quor::test;
namespace fs = std::filesystem;

namespace {

// Builds the crop description that the tests feed in: a rectangle given as corner and size, the
// size of the image it lies in, and a rotation in radians. The default rotation of 0 means not
// straightened, which takes a different path in the conversion: fractions survive there, while a
// straightened corner is rounded.
LuminarStateCropInfo cropInfo(double x, double y, double w, double h, double imageW, double imageH,
                              double rotation = 0) {
    LuminarStateCropInfo info;
    info.cropRectX = x;
    info.cropRectY = y;
    info.cropRectWidht = w;
    info.cropRectHeight = h;
    info.imageSizeWidht = imageW;
    info.imageSizeHeight = imageH;
    info.rotation = rotation;
    return info;
}

// Starts from a switched-off crop with empty sizes, a zero origin and the odd constraint 7, so a
// test can tell what fillFromLuminarCrop writes from what it leaves alone. The flag, sizes and
// origin must change; model, constraint and the synthetic mark must come through as given here.
CropAdjustment converted(const LuminarStateCropInfo& info, std::int64_t masterRotation) {
    CropAdjustment crop(CatalogType::Luminar4, false, false, Size{}, Size{}, Point{}, 7);
    fillFromLuminarCrop(crop, info, masterRotation);
    return crop;
}

// A plain landscape version, neither turned by its master nor by its orientation. One argument
// sets both the file size and the pixel size, so passing nullopt for a side removes it from both.
// The raw flag and the master path are left for the test to set where they matter.
LuminarVersionDefinition version(std::optional<double> width = 4000, std::optional<double> height = 3000) {
    LuminarVersionDefinition v("M1");
    v._masterFileWidth = width;
    v._masterFileHeight = height;
    v.masterPixelWidth = width;
    v.masterPixelHeight = height;
    v._masterRotation = 0;
    v.orientation = EXIFOrientation::TopLeft;
    return v;
}

// Wraps a state holding the given crop and tools in a proxy. The path matters: its file name
// without the extension, STATE-7, is what the stack and the version later report as their state
// identifier.
std::unique_ptr<Luminar4StateProxy> stateWithCrop(std::optional<LuminarStateCropInfo> crop,
                                                  std::vector<LuminarLayerState> tools = {}) {
    Luminar4State state = stateWithTools<Luminar4State, LuminarLayerState>(std::move(tools));
    state.cropDescription = crop;
    return proxyOf<Luminar4StateProxy>(state, "/History/STATE-7.state");
}

// A small JPEG whose EXIF holds a white balance and a light source (an Exif sub-IFD of two SHORTs).
std::string jpegWithWhiteBalance(int whiteBalance, int lightSource) {
    // The image content is irrelevant; encoding a tiny blank one gives a valid JPEG stream into
    // which the hand-built EXIF segment can be inserted.
    const auto image = CGImage::blank(8, 6);
    EXPECT_TRUE(image);
    const auto encoded = image->encodedJPEGData(0.5);
    EXPECT_TRUE(encoded);
    const std::string jpeg(reinterpret_cast<const char*>(encoded->data()), encoded->size());
    // Low byte first, because the TIFF header below declares little-endian order with "II". For
    // example 0x8769 becomes the bytes 69 87.
    const auto u16 = [](int v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    const auto u32 = [&](int v) { return u16(v & 0xFFFF) + u16(v >> 16); };
    // The length is given explicitly because the fourth byte is a NUL, at which a string built
    // from the bare literal would end.
    std::string tiff("II*\0", 4);
    // The first directory starts at offset 8, directly after this 8-byte header. Offsets inside
    // the block count from the start of the TIFF header, not from the start of the JPEG.
    tiff += u32(8);
    // The sub-directory's offset is 26: the 8-byte header, a 2-byte entry count, one 12-byte entry
    // and the 4-byte link to a next directory. Adding an entry here would move it by 12.
    tiff += u16(1) + u16(0x8769) + u16(4) + u32(1) + u32(26) + u32(0); // IFD0: the Exif pointer
    tiff += u16(2);
    // A SHORT fills just the first two bytes of the 4-byte value field, so a zero pads the rest
    // and keeps the entry at 12 bytes. The two entries stand in ascending tag order, as TIFF
    // requires.
    tiff += u16(0x9208) + u16(3) + u32(1) + u16(lightSource) + u16(0);
    tiff += u16(0xA403) + u16(3) + u32(1) + u16(whiteBalance) + u16(0);
    tiff += u32(0);
    // Here too the explicit length keeps the two NULs that end the Exif signature.
    std::string app1 = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment length includes its own two bytes but not the marker. Here that is 6 for the
    // signature, 56 for the TIFF block and 2 for the length, so 64.
    const auto length = static_cast<unsigned>(app1.size() + 2);
    std::string segment("\xFF\xE1", 2);
    // JPEG lengths are stored high byte first, the opposite of the TIFF block inside, so the u16
    // helper cannot be used.
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    // The segment goes right after the two-byte start-of-image marker, and the rest of the encoded
    // image follows unchanged.
    return jpeg.substr(0, 2) + segment + app1 + jpeg.substr(2);
}

} // namespace

TEST(LuminarCropConversion, QuarterTurnsCarryTheCropWithTheMaster) {
    struct Case {
        std::int64_t masterRotation;
        double rotation;
        Size originalSize;
        Rect rect; // origin and new size
    };
    // The half pixel in x is deliberate input: it would vanish if the unstraightened path rounded
    // its corner.
    const LuminarStateCropInfo base = cropInfo(100.5, 200, 1000, 500, 4000, 3000);
    // Worked from the base crop: 180 mirrors both axes, x = 4000 − 100.5 − 1000 = 2899.5 and y =
    // 3000 − 200 − 500 = 2300. A turn of 90 swaps the sides and takes x from the old bottom
    // margin, 2300, and y from the old x. A turn of 270 takes x from the old y and y from the old
    // right margin, 2899.5.
    for (const Case& c : std::vector<Case>{
             {0, 0, {4000, 3000}, {100.5, 200, 1000, 500}},
             // Any other angle than a quarter turn is none.
             {45, 0, {4000, 3000}, {100.5, 200, 1000, 500}},
             {180, 0, {4000, 3000}, {2899.5, 2300, 1000, 500}},
             {90, 0, {3000, 4000}, {2300, 100.5, 500, 1000}},
             {270, 0, {3000, 4000}, {200, 2899.5, 500, 1000}},
         }) {
        SCOPED_TRACE(c.masterRotation);
        LuminarStateCropInfo info = base;
        info.rotation = c.rotation;
        const CropAdjustment crop = converted(info, c.masterRotation);
        EXPECT_TRUE(crop.isEnabled);
        EXPECT_EQ(crop.originalSize, c.originalSize);
        EXPECT_EQ(crop.newSize, c.rect.size);
        // Unstraightened: the fractions stay.
        EXPECT_EQ(crop.origin, c.rect.origin);
        // What the caller gave stays.
        EXPECT_EQ(crop.model, CatalogType::Luminar4);
        EXPECT_EQ(crop.constraint, 7);
        EXPECT_FALSE(crop.isSyntheticFromRotation);
    }
}

TEST(LuminarCropConversion, AStraightenedCropIsCarriedIntoTheTurnedFrameInWholePixels) {
    // The crop (100, 200, 1000, 500) of 4000 × 3000 turned by the master as when unstraightened.
    for (const std::int64_t masterRotation : {90, 270}) {
        const CropAdjustment crop = converted(cropInfo(100, 200, 1000, 500, 4000, 3000, 0.1), masterRotation);
        EXPECT_EQ(crop.originalSize, (Size{3000, 4000}));
        EXPECT_EQ(crop.newSize, (Size{500, 1000}));
        // A value equal to its own rounding is whole, so this checks the rounding in the turned
        // frame without fixing the exact corner.
        EXPECT_EQ(crop.origin.x, std::round(crop.origin.x));
        EXPECT_EQ(crop.origin.y, std::round(crop.origin.y));
    }
    // A positive angle moves the corner along y by W′·sin r, a negative one along x by −H′·sin r;
    // 3.2 radians is the negative angle 3.2 − 2π.
    const double r = 0.1;
    // Sine and cosine are the same for 3.2 and for this wrapped angle, about −3.083. What differs
    // is the sign, and the sign decides which axis the corner is shifted along.
    const double negative = 3.2 - 2 * std::numbers::pi;
    struct Case {
        double rotation;
        Point origin;
    };
    // Recomputes the corner independently of the conversion. The crop's top-left corner is turned
    // about the crop's centre by the angle, giving (px, py), then turned back about the image's
    // origin, and finally shifted along one axis by the image's extent. Rounding comes last;
    // rounding an earlier step could move the result by a pixel.
    const auto expected = [](double angle, double x, double y, double w, double h, double W, double H) {
        const double cx = x + w / 2, cy = y + h / 2;
        const double px = cx - w / 2 * std::cos(angle) + h / 2 * std::sin(angle);
        const double py = cy - w / 2 * std::sin(angle) - h / 2 * std::cos(angle);
        double ox = px * std::cos(angle) + py * std::sin(angle);
        double oy = -px * std::sin(angle) + py * std::cos(angle);
        // With a negative angle the sine is negative, so subtracting H·sin moves x to the right;
        // otherwise W·sin moves y down. In both branches the shift is zero or positive.
        if (angle < 0)
            ox -= H * std::sin(angle);
        else
            oy += W * std::sin(angle);
        return Point{std::round(ox), std::round(oy)};
    };
    // For 0.1 radians the crop's turned corner is about (127.46, 151.33). Turning it back gives
    // (141.93, −(−137.85)), and adding 4000·sin 0.1 = 399.33 to y gives 537.19, so the expected
    // origin is (142, 537).
    for (const Case& c : std::vector<Case>{{r, expected(r, 100, 200, 1000, 500, 4000, 3000)},
                                           {3.2, expected(negative, 100, 200, 1000, 500, 4000, 3000)}}) {
        // The raw rotation is passed on purpose: for 3.2 the conversion itself has to wrap the
        // angle beyond π, or it would shift y instead of x.
        EXPECT_EQ(converted(cropInfo(100, 200, 1000, 500, 4000, 3000, c.rotation), 0).origin, c.origin);
    }
    // Worked by hand: the full 4000 × 3000 image straightened by 0.1 radians has its corner at
    // (139.76, 192.17).
    EXPECT_EQ(converted(cropInfo(0, 0, 4000, 3000, 4000, 3000, r), 0).origin, (Point{140, 192}));
}

TEST(LuminarVersionAdjustments, StraightenRoundsToThreeDecimals) {
    struct Case {
        double radians;
        double degrees;
    };
    // 0.0123456 radians is 0.70735 degrees, which becomes 0.707, with the sign kept for its
    // negative. The last two rows lie either side of half a thousandth of a degree: about
    // 0.0005000002 rounds up to 0.001 and about 0.000499997 rounds down to 0.
    for (const Case& c : std::vector<Case>{{std::numbers::pi / 2, 90.0},
                                           {0.0123456, 0.707},
                                           {-0.0123456, -0.707},
                                           {0.00000872665, 0.001},
                                           {0.0000087266, 0.0}}) {
        SCOPED_TRACE(c.radians);
        EXPECT_EQ(luminarStraightenDegrees(c.radians), c.degrees);
        auto v = version();
        // The same rounded angle must also come out of the whole build, where the state's crop
        // rotation is its source, and not just out of the helper called directly above.
        const auto stack = buildAdjustmentsFromState(
            v, stateWithCrop(cropInfo(0, 0, 100, 100, 4000, 3000, c.radians)).get());
        ASSERT_TRUE(stack->straightenAdjustment());
        // A rotation that rounds to 0 still sets an enabled straighten.
        EXPECT_EQ(*stack->straightenAdjustment(),
                  StraightenAdjustment(CatalogType::Luminar4, true, c.degrees));
    }
}

TEST(LuminarVersionAdjustments, StackFromTheVersionAndItsState) {
    // Without a proxy: nothing but the version's own facts.
    {
        auto v = version();
        v._hasRawMaster = false;
        // A null proxy is valid input and stands for a version without a state. The stack then
        // gets a placeholder identifier and a develop adjustment, but no crop, straighten or
        // tools.
        const auto stack = buildAdjustmentsFromState(v, nullptr);
        EXPECT_EQ(stack->stateId, "__NO_STATE_ID__");
        EXPECT_EQ(v.stateId(), "__NO_STATE_ID__");
        EXPECT_FALSE(stack->originalImageIsRaw());
        EXPECT_FALSE(stack->straightenAdjustment());
        EXPECT_FALSE(stack->cropAdjustment());
        EXPECT_EQ(stack->origin(), DataOrigin::originalOK);
        EXPECT_EQ(stack->layerCount, 0);
        EXPECT_FALSE(stack->nativeAdjustments);
        EXPECT_FALSE(stack->hasMasks);
        EXPECT_FALSE(stack->hasNativeAdjustments());
        EXPECT_FALSE(stack->hasActiveNativeAdjustments());
        // No value here, as no tools were read. This differs from the empty list that a stack
        // gives once it holds tools that need no resources.
        EXPECT_EQ(stack->resourcesToCopy(), std::nullopt);
        EXPECT_EQ(stack->developAdjustment()->model, CatalogType::Luminar4);
        // Building also stores the stack in the version, and the returned pointer is that same
        // object. The version's own state identifier is read through it.
        EXPECT_EQ(v.adjustments().get(), stack.get());
    }
    // A crop with rotation 0: a crop, no straighten; the state's identifier is the file's name.
    {
        auto v = version();
        const auto stack =
            buildAdjustmentsFromState(v, stateWithCrop(cropInfo(100, 200, 1000, 500, 4000, 3000)).get());
        EXPECT_EQ(stack->stateId, "STATE-7");
        EXPECT_EQ(v.stateId(), "STATE-7");
        EXPECT_FALSE(stack->straightenAdjustment());
        ASSERT_TRUE(stack->cropAdjustment());
        EXPECT_TRUE(stack->cropAdjustment()->isEnabled);
        EXPECT_EQ(stack->cropAdjustment()->newSize, (Size{1000, 500}));
    }
    // The crop straightening implies: a straighten only.
    {
        auto v = version();
        const double angle = 0.1;
        const double a = angle * 180 / std::numbers::pi * std::numbers::pi / 180;
        // The width of the largest upright rectangle with the image's proportions that fits in the
        // turned image. For 0.1 radians it is 12,000,000 / 3384.35 = 3545.74, so the floored crop
        // is 3545 × 2659.
        const double inner = 4000.0 * 3000.0 / (3000.0 * std::cos(a) + 4000.0 * std::abs(std::sin(a)));
        const auto info =
            cropInfo(0, 0, std::floor(inner), std::floor(inner * 3000 / 4000), 4000, 3000, angle);
        // A precondition of this case: were the crop not recognised as the implied one, the build
        // would be expected to keep it beside the straighten and the checks below would test
        // something else.
        ASSERT_TRUE(info.isSynthetic());
        const auto stack = buildAdjustmentsFromState(v, stateWithCrop(info).get());
        EXPECT_TRUE(stack->straightenAdjustment());
        EXPECT_FALSE(stack->cropAdjustment());
    }
    // Without the master's pixel size the crop is the switched-off empty one.
    {
        // One missing side is enough to make the size unknown, even though the state's crop
        // description carries an image size of its own.
        auto v = version(4000, std::nullopt);
        const auto stack =
            buildAdjustmentsFromState(v, stateWithCrop(cropInfo(100, 200, 1000, 500, 4000, 3000)).get());
        // The crop must be present yet disabled, which is not the same as having none. Comparing
        // the optional with a value covers both presence and content.
        EXPECT_EQ(stack->cropAdjustment(),
                  CropAdjustment(CatalogType::Luminar4, false, false, Size{}, Size{}, Point{}, 0));
    }
    // A stack of another reader names no state.
    {
        auto v = version();
        // The identifier can be read just from the Luminar reader's own stack type, so with a
        // different stack in place the version falls back to the placeholder.
        v._adjustments = std::make_shared<StoredImageAdjustmentStack>();
        EXPECT_EQ(v.stateId(), "__NO_STATE_ID__");
    }
}

TEST(LuminarImageAdjustmentStack, ToolsAreKeptByToolWhetherOrNotSwitchedOn) {
    // Every question answered false: the layer count is kept, the tools stay absent (not empty).
    {
        LuminarImageAdjustmentStack stack(false, 0, 0, Size{});
        const auto proxy = luminar4Proxy({layer<LuminarLayerState>("SomethingElse")});
        stack.fillNativeAdjustments(proxy.get());
        EXPECT_EQ(stack.layerCount, 1);
        EXPECT_FALSE(stack.nativeAdjustments);
    }
    // A disabled grain, and a disabled glow beside an Orton effect: two entries, the glow under its
    // own key; nothing active, no resources (an empty list).
    {
        // The Orton layer is enabled, yet nothing may count as active: the disabled glow layer
        // holds the key the two share, and the grain is disabled as well. Three layers therefore
        // leave two entries.
        const auto proxy = luminar4Proxy({layer<LuminarLayerState>("GrainNewAdjustmentLayer", {}, false),
                                          layer<LuminarLayerState>("GlowNewAdjustmentLayer", {}, false),
                                          layer<LuminarLayerState>("OrtonEffectAdjustmentLayer")});
        LuminarImageAdjustmentStack stack(false, 0, 0, Size{});
        stack.fillNativeAdjustments(proxy.get());
        ASSERT_TRUE(stack.nativeAdjustments);
        EXPECT_EQ(stack.nativeAdjustments->size(), 2u);
        EXPECT_EQ(stack.nativeAdjustments->count(LayerStateIdentifier::GlowEffectAdjustmentLayer), 1u);
        EXPECT_EQ(stack.nativeAdjustments->count(LayerStateIdentifier::FilmGrainAdjustmentLayer), 1u);
        EXPECT_FALSE(stack.hasMasks); // Luminar 4 states keep no masks
        EXPECT_TRUE(stack.hasNativeAdjustments());
        EXPECT_FALSE(stack.hasActiveNativeAdjustments());
        EXPECT_FALSE(stack.hasAnyAdjustment());
        // The tools exist but bring no files, so the answer is an empty list and not an absent
        // one.
        EXPECT_EQ(stack.resourcesToCopy(), std::vector<LuminarResourceToCopy>{});
    }
    // An Orton effect alone is kept as the glow; an enabled tool alone makes the version adjusted.
    {
        const auto proxy = luminar4Proxy({layer<LuminarLayerState>("OrtonEffectAdjustmentLayer"),
                                          layer<LuminarLayerState>("GrainNewAdjustmentLayer")});
        LuminarImageAdjustmentStack stack(false, 0, 0, Size{});
        stack.fillNativeAdjustments(proxy.get());
        ASSERT_TRUE(stack.nativeAdjustments);
        EXPECT_EQ(stack.nativeAdjustments->count(LayerStateIdentifier::GlowEffectAdjustmentLayer), 1u);
        EXPECT_TRUE(stack.hasActiveNativeAdjustments());
        EXPECT_TRUE(stack.hasAnyAdjustment());
    }
    // A masked tool notes masks (a Neo state keeps masks per tool).
    {
        nlohmann::json document = luminarNeoDocument();
        // This is a reference into the document, so the rename takes effect in place and has to
        // happen before the document is dumped to bytes.
        auto& tool = document["layers_array"][0]["edits_array"][0];
        tool["tool_name"] = "GrainNewAdjustmentLayer";
        const auto proxy = LuminarNeoStateProxy::fromBytes(document.dump(), "/History/N1", "/m.jpg",
                                                           EXIFOrientation::TopLeft, false, Date::now());
        ASSERT_TRUE(proxy);
        LuminarImageAdjustmentStack stack(false, 0, 0, Size{});
        stack.fillNativeAdjustments(proxy.get());
        ASSERT_TRUE(stack.nativeAdjustments);
        EXPECT_TRUE(stack.hasMasks);
        EXPECT_EQ(stack.layerCount, 1);
    }
    // The sky tools bring their textures.
    {
        LuminarEffectParameter texture = valued(0);
        texture.optionalDataType = 6;
        texture.optionalDataAsStringDictionary =
            std::map<std::string, std::string>{{"MPParameterOptionalDataOrigFileNameKey", "Blue.jpg"},
                                               {"MPParameterOptionalDataPathKey", "/skies/Blue.jpg"}};
        const auto proxy = aiProxy({layer<LuminarAILayerState>(
            "SkyReplacementAdjustmentLayer", {effect("MIPLSkyReplacementEffect", {{"Texture", texture}})})});
        LuminarImageAdjustmentStack stack(false, 0, 0, Size{});
        stack.fillNativeAdjustments(proxy.get());
        // The resource's name ends in the texture's original file name, and its second part is the
        // stored path. Both come from the optional data of the effect's Texture parameter.
        const std::vector<LuminarResourceToCopy> sky{
            {"MIPLResource_%-%SkyTextures%-%Blue.jpg", "/skies/Blue.jpg"}};
        EXPECT_EQ(stack.resourcesToCopy(), sky);
    }
}

TEST(LuminarImageAdjustmentStack, CreationFromAVersionAndDescription) {
    // A version with no size, rotation or orientation set must still give usable values: zeros,
    // not a failed access to an empty optional.
    LuminarVersionDefinition bare("M2");
    const LuminarImageAdjustmentStack empty(bare);
    EXPECT_EQ(empty.combinedRotation(), 0);
    EXPECT_EQ(empty.originalImageSize(), (Size{0, 0}));
    EXPECT_EQ(empty.originalImageRotation(), 0);

    auto turned = version(6000, 4000);
    turned._masterRotation = 90;
    turned.orientation = EXIFOrientation::RightBottom;
    turned._hasRawMaster = true;
    const LuminarImageAdjustmentStack stack(turned);
    // The two rotations are kept apart: the combined one also takes in the orientation and comes
    // to 270, while the original image's rotation stays the master's 90.
    EXPECT_EQ(stack.combinedRotation(), 270);
    EXPECT_EQ(stack.originalImageRotation(), 90);
    EXPECT_TRUE(stack.originalImageIsRaw());
    EXPECT_TRUE(stack.rawDecodeAdjustment());

    LuminarImageAdjustmentStack text(false, 0, 0, Size{6000, 4000});
    text.stateId = "S";
    // The constructor supplies a develop adjustment, so it is removed here to reach the text for a
    // missing one.
    text._developAdjustment.reset();
    const std::string description = text.description();
    // Searching backwards from position 0 can match at the very start or not at all, so a result
    // of 0 means the description begins with this text.
    EXPECT_EQ(description.rfind(
                  "StateId: S\nOriginal Size : [\u2194\uFE0E:6000.0 \u2195\uFE0E:4000.0]\nOriginal "
                  "File is RAW : No\nCrop : none\nStraighten : none\nFlip : none\nDevelop Adj:  none\n",
                  0),
              0u)
        << description;
    EXPECT_TRUE(description.ends_with("\nNative Adj: None"));
    EXPECT_EQ(text.debugDescription(), description);

    LuminarImageAdjustmentStack rotated(true, 90, 90, Size{6000, 4000});
    // A flip that exists but does nothing prints "None" with a capital, while a missing flip
    // prints "none", as in the description above. The two spellings tell the cases apart.
    rotated._flipAdjustment = FlipAdjustment(CatalogType::Luminar4, false, FlipType::noFlip);
    rotated._straightenAdjustment = StraightenAdjustment(CatalogType::Luminar4, true, 1.5);
    const auto proxy = luminar4Proxy(
        {layer<LuminarLayerState>("GrainNewAdjustmentLayer"), layer<LuminarLayerState>("FadeEffect")});
    rotated.fillNativeAdjustments(proxy.get());
    const std::string second = rotated.description();
    EXPECT_NE(second.find(" rot90:90]"), std::string::npos);
    EXPECT_NE(second.find("\nFlip : None\n"), std::string::npos);
    EXPECT_NE(second.find("\nStraighten : Straighten [\u2221:1.5]\n"), std::string::npos);
    EXPECT_NE(second.find("\nOriginal File is RAW : Yes\n"), std::string::npos);
    // The tools' own texts, sorted.
    std::vector<std::string> tools;
    for (const auto& [key, tool] : *rotated.nativeAdjustments)
        tools.push_back(tool->description());
    // Sorting makes the expected text independent of the order in which the container yields its
    // tools. Both layers must have been kept, as two elements are indexed below.
    std::sort(tools.begin(), tools.end());
    EXPECT_TRUE(second.ends_with("\nNative Adj: " + tools[0] + ", " + tools[1])) << second;
}

TEST(LuminarVersionAdjustments, TheCameraWhiteBalanceOfARawMaster) {
    quor::testing::TestFolder folder;
    struct Case {
        int whiteBalance;
        bool raw;
        bool readFile;
        std::optional<EXIFWhiteBalance> cameraWB;
        std::optional<EXIFLightSource> lightSource;
    };
    // The first two fields of a row are independent: the raw flag decides whether the file is
    // read, not its .CR2 name. The number 3 written below as the light source is read back as
    // Tungsten.
    for (const Case& c : std::vector<Case>{
             {0, true, true, EXIFWhiteBalance::Auto, EXIFLightSource::Tungsten},
             {1, true, true, EXIFWhiteBalance::Manual, EXIFLightSource::Tungsten},
             // Another number is no white balance; the light source is still read.
             {2, true, true, std::nullopt, EXIFLightSource::Tungsten},
             // Not raw, or told not to read files: the file is not opened.
             {0, false, true, std::nullopt, std::nullopt},
             {0, true, false, std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.whiteBalance);
        const fs::path file = folder.path() / ("IMG_" + std::to_string(c.whiteBalance) + ".CR2");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the build opens the file. Rows with the same number overwrite the same file.
        std::ofstream(file, std::ios::binary) << jpegWithWhiteBalance(c.whiteBalance, 3);
        auto v = version();
        v._masterPath = file.string();
        v._hasRawMaster = c.raw;
        const auto stack = buildAdjustmentsFromState(v, nullptr, c.readFile);
        EXPECT_EQ(stack->developAdjustment()->cameraWB.cameraWB, c.cameraWB);
        EXPECT_EQ(stack->developAdjustment()->cameraWB.lightSource, c.lightSource);
    }
}

TEST(LuminarVersionAdjustments, UneditedVersionsOfOneKindShareTheirStack) {
    quor::testing::TestFolder folder;
    const fs::path rawFile = folder.path() / "IMG_1.CR2";
    std::ofstream(rawFile, std::ios::binary) << jpegWithWhiteBalance(1, 3);
    // Makes a fresh version for each call, not raw and without a master path, and then applies one
    // change. A difference in sharing can thus be traced to that change alone.
    const auto variant = [&](const std::function<void(LuminarVersionDefinition&)>& change) {
        auto v = version();
        v._hasRawMaster = false;
        change(v);
        return v;
    };
    const auto same = [](LuminarVersionDefinition&) {};
    struct Case {
        const char* what;
        std::function<void(LuminarVersionDefinition&)> change;
        bool readFile;
        // Whether it gets the stack of the plain version built first.
        bool sharesThePlainStack;
    };
    const std::vector<Case> cases{
        {"the same kind", same, true, true},
        {"another path only", [](auto& v) { v._masterPath = "/nowhere/IMG_2.jpg"; }, true, true},
        {"a raw master", [](auto& v) { v._hasRawMaster = true; }, true, false},
        {"another width", [](auto& v) { v._masterFileWidth = 4001; }, true, false},
        {"no height", [](auto& v) { v._masterFileHeight.reset(); }, true, false},
        {"a negative zero width", [](auto& v) { v._masterFileWidth = -0.0; }, true, false},
        {"a master rotation", [](auto& v) { v._masterRotation = 90; }, true, false},
        {"a turned orientation", [](auto& v) { v.orientation = EXIFOrientation::RightTop; }, true, false},
        {"a raw file read",
         [&](auto& v) {
             // A read of the master needs the raw flag, a path and permission to read together.
             // This row has the three, so its stack depends on file content and cannot be shared
             // by kind.
             v._hasRawMaster = true;
             v._masterPath = rawFile.string();
         },
         true, false},
        {"a raw file not read",
         [&](auto& v) {
             // The same version as in the row before, but with reading switched off. Nothing
             // depends on the file then, so two such versions share a stack again.
             v._hasRawMaster = true;
             v._masterPath = rawFile.string();
         },
         false, false},
    };
    LuminarUneditedStacks stacks;
    auto plain = variant(same);
    // The plain version goes first so that its kind is already stored when the cases ask for it.
    stacks.build(plain, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each kind twice: the second version of a kind shares the first one's stack unless it reads
        // the master file.
        auto first = variant(c.change);
        auto second = variant(c.change);
        stacks.build(first, c.readFile);
        stacks.build(second, c.readFile);
        // Comparing the pointers tests identity, not equal content: sharing means that both
        // versions hold the very same stack object.
        EXPECT_EQ(first.adjustments() == plain.adjustments(), c.sharesThePlainStack);
        // The raw row without a path counts as not reading, so its two versions are still expected
        // to share.
        const bool readsTheFile = c.readFile && first._hasRawMaster && first._masterPath;
        EXPECT_EQ(first.adjustments() == second.adjustments(), !readsTheFile);
        // What a stack of its own would answer.
        auto alone = variant(c.change);
        // Built directly, without the shared store, as the reference. The comparisons below show
        // that a version given a stored stack sees the same values as with one of its own.
        const auto own = buildAdjustmentsFromState(alone, nullptr, c.readFile);
        const auto* shared = dynamic_cast<const LuminarImageAdjustmentStack*>(second.adjustments().get());
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->description(), own->description());
        EXPECT_EQ(shared->developAdjustment(), own->developAdjustment());
        EXPECT_EQ(shared->originalImageSize(), own->originalImageSize());
        EXPECT_EQ(shared->originalImageRotation(), own->originalImageRotation());
        EXPECT_EQ(shared->combinedRotation(), own->combinedRotation());
        EXPECT_EQ(shared->originalImageIsRaw(), own->originalImageIsRaw());
        EXPECT_EQ(second.stateId(), "__NO_STATE_ID__");
    }
    // Past the bound a new kind is built for each version.
    for (std::size_t width = 1; width <= LuminarUneditedStacks::maxKinds; ++width) {
        auto v = variant([&](auto& version) { version._masterFileWidth = static_cast<double>(width); });
        stacks.build(v, true);
    }
    auto late = variant([](auto& v) { v._masterFileWidth = 9999; });
    auto lateAgain = variant([](auto& v) { v._masterFileWidth = 9999; });
    stacks.build(late, true);
    stacks.build(lateAgain, true);
    // A full store costs sharing but not correctness: the two equal versions get separate stacks,
    // and the size still comes out as 9999 × 3000.
    EXPECT_NE(late.adjustments(), lateAgain.adjustments());
    EXPECT_EQ(late.adjustments()->originalImageSize(), (Size{9999, 3000}));
}
