// Whole histories as the Luminar writers store them, with identifiers from a seeded source so that
// every state text is byte-stable: a three-state Luminar 4 history and a Luminar AI history with
// native tools, compared with tests/data/luminar-written-states/ and read back through the state
// proxies to the values they were made from. QUOR_WRITE_GOLDENS=1 writes the files anew.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4LayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4StateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAIStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopAdjustmentReader.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarVersionKit.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarWriteTestKit.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"
#include "raw-bridge/CCT.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

const fs::path kGoldens = fs::path(QUOR_TEST_DATA_DIR) / "luminar-written-states";

// Setting QUOR_WRITE_GOLDENS to any value, even an empty one, takes the write branch, which
// returns before anything is compared. Otherwise the text must match the golden byte for byte. A
// failed ASSERT here leaves only this helper, so the calling test goes on to its next state.
void compareWithGolden(const std::string& name, const std::string& text) {
    const fs::path path = kGoldens / (name + ".state");
    if (std::getenv("QUOR_WRITE_GOLDENS")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    // Binary mode on both the write and the read keeps line endings untranslated, so the same
    // golden bytes hold on every platform.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << name;
}

// Both sides of the round trip use this function: sourceStack stores its result for the writers,
// and expectDevelopReadBack calls it again for the expected values. It must therefore return equal
// records on every call. A changed value also changes the goldens and the literals repeated in
// expectDevelopReadBack.
PhotoDevelopmentAdjustment sourceDevelop() {
    PhotoDevelopmentAdjustment d(CatalogType::Lightroom);
    d.light.exposure = 1;
    d.light.contrast = 12;
    d.light.highlights = -25;
    d.light.shadows = 18;
    d.light.blacks = -5;
    d.light.whites = 7;
    d.color.saturation = 14;
    d.color.vibrance = -6;
    d.color.wb.isEnabled = true;
    d.color.wb.whiteBalance = WhiteBalance::custom;
    // These differ from the 5000 and 10 that the tests pass as the as-shot white balance, so a
    // reader that returned the as-shot pair would fail.
    d.color.wb.setTemperature(5600);
    d.color.wb.setTint(9);
    d.effects.isEnabled = true;
    d.effects.clarity = 22;
    d.curves.isEnabled = true;
    d.curves.rgbCurve = CurvePoints{{0, 0.05}, {0.5, 0.6}, {1, 0.95}};
    d.curves.redCurve = CurvePoints{{0, 0}, {0.25, 0.2}, {1, 1}};
    d.bwChannelMixer.isEnabled = true;
    // Every channel gets its own value, with both signs present, so that two swapped channels
    // cannot cancel out unnoticed.
    ColorMix mix;
    mix.redValue = 30, mix.yellowValue = -10, mix.greenValue = 20;
    mix.cyanValue = 5, mix.blueValue = -40, mix.magentaValue = 15;
    d.bwChannelMixer.bwColorMix = mix;
    return d;
}

// Each call builds a new stack, which lets the Luminar AI test set a flag on its own without
// touching another test's.
std::shared_ptr<StoredAdjustmentStack> sourceStack() {
    auto stack = std::make_shared<StoredAdjustmentStack>();
    stack->_originalImageSize = {6000, 4000};
    stack->_originalImageIsRaw = true;
    // This agrees with the version's _rotation of 90, and both tests expect it back as the EXIF
    // orientation RightTop, a quarter turn.
    stack->_combinedRotation = 90;
    stack->_developAdjustment = sourceDevelop();
    stack->_straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 2.5);
    CropAdjustment crop(CatalogType::Lightroom);
    crop.isEnabled = true;
    crop.originalSize = {6000, 4000};
    // With the origin below, the crop spans x from 500 to 4500 and y from 400 to 3400, inside the
    // 6000 by 4000 original and not centred in it.
    crop.newSize = {4000, 3000};
    crop.origin = {500, 400};
    stack->_cropAdjustment = crop;
    return stack;
}

// The version shares ownership of the stack and does not copy it. In the Luminar AI test, *version
// and *stack therefore lead to the same adjustments, and a later change to the stack would show in
// both.
std::shared_ptr<GeometryVersion> versionOf(std::shared_ptr<StoredAdjustmentStack> stack) {
    auto version = std::make_shared<GeometryVersion>();
    version->_rotation = 90;
    version->_hasRawMaster = true;
    version->_adjustments = std::move(stack);
    return version;
}

// The record to fill starts out empty of the source's values, so whatever matches has come through
// the state text. Fields are compared one by one because the two records are made for different
// catalog types.
void expectDevelopReadBack(const LuminarStateProxy& proxy) {
    PhotoDevelopmentAdjustment read(CatalogType::Luminar4);
    updateFromLuminarState(read, &proxy);
    const PhotoDevelopmentAdjustment source = sourceDevelop();
    EXPECT_NEAR(*read.light.exposure, *source.light.exposure, 1e-9);
    EXPECT_EQ(read.light.contrast, source.light.contrast);
    EXPECT_EQ(read.light.highlights, source.light.highlights);
    EXPECT_EQ(read.light.shadows, source.light.shadows);
    EXPECT_EQ(read.light.blacks, source.light.blacks);
    EXPECT_EQ(read.light.whites, source.light.whites);
    EXPECT_EQ(read.color.saturation, source.color.saturation);
    EXPECT_EQ(read.color.vibrance, source.color.vibrance);
    EXPECT_EQ(read.color.wb.temperature(), 5600);
    EXPECT_EQ(read.color.wb.tint(), 9);
    EXPECT_EQ(read.effects.clarity, 22);
    // The optional members are asserted before use, because a missing mix would otherwise be
    // dereferenced below. Curves get a tolerance, since their points are fractions.
    ASSERT_TRUE(read.curves.rgbCurve);
    EXPECT_TRUE(read.curves.isEqual(source.curves, 1e-9)) << read.curves.description();
    ASSERT_TRUE(read.bwChannelMixer.bwColorMix);
    EXPECT_EQ(read.bwChannelMixer.bwColorMix->redValue, 30);
    EXPECT_EQ(read.bwChannelMixer.bwColorMix->blueValue, -40);
    EXPECT_EQ(read.bwChannelMixer.bwColorMix->magentaValue, 15);
}

void expectGeometryReadBack(const LuminarStateProxy& proxy, const ImageAdjustmentStack& stack) {
    EXPECT_EQ(proxy.orientation(), EXIFOrientation::RightTop);
    const auto crop = proxy.cropDescription();
    // The expected crop is derived from the stack by the library's own conversion, not from
    // literals. The check is thus that writing and reading preserve what that conversion yields,
    // within rounding.
    const auto expected = LuminarStateCropInfo::from(stack);
    ASSERT_EQ(crop.has_value(), expected.has_value());
    if (crop) {
        EXPECT_NEAR(crop->rotation, expected->rotation, 1e-6);
        EXPECT_NEAR(crop->cropRectX, expected->cropRectX, 1e-6);
        EXPECT_NEAR(crop->cropRectWidht, expected->cropRectWidht, 1e-6);
        EXPECT_NEAR(crop->cropRectHeight, expected->cropRectHeight, 1e-6);
    }
}

} // namespace

TEST(LuminarWrittenHistoryGolden, aLuminar4HistoryReadsBackToItsSource) {
    // The counted source has to be in place before the states are made and is held to the end of
    // the test; random identifiers would change every state text.
    const auto uuids = test::countedUUIDs();
    const auto stack = sourceStack();
    const auto version = versionOf(stack);
    const auto cct = CCT::withTemperature(5000, 10);
    const auto states =
        Luminar4LayerStateFactory::historyStates("/Volumes/Photos/2021/IMG_0001.CR2", *version, nullptr, cct);
    // The names below are matched to states by index, so a different count has to stop the test
    // before the loop runs past the three names.
    ASSERT_EQ(states.size(), 3u);
    const char* names[] = {"luminar4-original", "luminar4-crop", "luminar4-import"};
    for (std::size_t i = 0; i < states.size(); ++i)
        compareWithGolden(names[i], states[i].stateText());
    // Each state draws its identifier, two per layer, then its file's.
    EXPECT_EQ(states[2].fileUUID(), "00000000-0000-4000-8000-000000000036");

    const auto original =
        Luminar4StateProxy::fromBytes(states[0].stateText(), "/c/History/O.state", Date::now());
    ASSERT_NE(original, nullptr);
    // The original state already carries the orientation but no crop; the crop first appears in
    // the second state and is still there in the third.
    EXPECT_FALSE(original->cropDescription());
    EXPECT_EQ(original->orientation(), EXIFOrientation::RightTop);
    const auto crop = Luminar4StateProxy::fromBytes(states[1].stateText(), "/c/History/C.state", Date::now());
    ASSERT_NE(crop, nullptr);
    expectGeometryReadBack(*crop, *stack);
    const auto imported =
        Luminar4StateProxy::fromBytes(states[2].stateText(), "/c/History/I.state", Date::now());
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->originalImageIsRaw());
    expectGeometryReadBack(*imported, *stack);
    expectDevelopReadBack(*imported);
    EXPECT_TRUE(imported->hasBWChannelsLayer());
    EXPECT_TRUE(imported->isBWChannelsLayerEnabled());
}

TEST(LuminarWrittenHistoryGolden, aLuminarAIHistoryWithNativeToolsReadsBackToItsRecords) {
    const auto uuids = test::countedUUIDs();
    const auto stack = sourceStack();
    stack->_hasNativeAdjustments = true;
    const auto version = versionOf(stack);
    LuminarFilmGrain grain;
    // The version has to be the one the proxy reports, because the records read back at the end
    // are compared whole with these.
    grain.appVersion = LuminarAppVersion::luminarAI;
    grain.isEnabled = true;
    grain.amount = 35;
    grain.roughness = 40;
    grain.size = 25;
    LuminarGlowEffect glow;
    glow.appVersion = LuminarAppVersion::luminarAI;
    glow.isEnabled = true;
    glow.amount = 45;
    glow.brightness = 5;
    // Contrast can be checked here because the Luminar AI glow reader has such a parameter; the
    // Luminar 4 reader gives 0 for it.
    glow.contrast = 20;
    glow.softness = 30;
    glow.glowType = 1;
    glow.warmth = -10;
    // The list holds plain pointers to the two local records, so both must outlive the call that
    // writes the states.
    const LuminarNativeRecords natives{{LayerStateIdentifier::FilmGrainAdjustmentLayer, &grain},
                                       {LayerStateIdentifier::GlowEffectAdjustmentLayer, &glow}};
    const auto states =
        LuminarAILayerStateFactory::writableStates("/Volumes/Photos/2021/IMG_0001.CR2", *version, *stack,
                                                   natives, nullptr, CCT::withTemperature(5000, 10));
    std::vector<std::string> names;
    for (const auto& state : states)
        names.push_back(state.stateName());
    // Comparing the whole list fixes the count at five as well as the order, which the indices 2
    // and 4 below depend on.
    ASSERT_EQ(names, (std::vector<std::string>{"Original", "Crop: Apply", "Brontavel Import", "Film Grain",
                                               "Glow"}));
    compareWithGolden("luminarai-original", states[0].stateText());
    compareWithGolden("luminarai-import", states[2].stateText());
    compareWithGolden("luminarai-glow", states[4].stateText());

    // The last state is cumulative: besides its own glow it must still hold the crop, the develop
    // values and the film grain added one state earlier.
    const auto last =
        LuminarAIStateProxy::fromBytes(states[4].stateText(), "/c/History/G.state", Date::now());
    ASSERT_NE(last, nullptr);
    expectGeometryReadBack(*last, *stack);
    expectDevelopReadBack(*last);
    EXPECT_EQ(LuminarFilmGrain::make(*last), grain);
    EXPECT_EQ(LuminarGlowEffect::make(*last), glow);
    // The import before the tools carries none of them.
    const auto first =
        LuminarAIStateProxy::fromBytes(states[2].stateText(), "/c/History/B.state", Date::now());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->hasFilmGrainLayer());
    EXPECT_FALSE(first->hasGlowEffectLayer());
}
