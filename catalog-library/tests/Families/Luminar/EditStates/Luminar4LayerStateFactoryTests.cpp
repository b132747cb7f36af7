/*
 * Checks how Luminar4LayerStateFactory turns a GeometryVersion and its StoredAdjustmentStack into
 * Luminar 4 history states, and how the layer tree inside such a state is built. The helpers build
 * stacks and versions in memory, and the tests pass them to the factory or to the
 * luminar_state_building functions and compare flags, state names, orientation, canvas text and
 * layers. The version and its stack each hold a rotation, and the tests that build history states
 * set both to the same value before calling the factory. State text is produced on demand by
 * stateText, so a bad path shows up there and not while the states are built.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4LayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarVersionKit.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarWriteTestKit.h"

#include <gtest/gtest.h>

#include <set>

using namespace quor;
using namespace quor::testing;
using Factory = Luminar4LayerStateFactory;

namespace {

// The exposure of 0.5 is what makes these settings count as a change; luminarDevelop alone yields
// no import state, as the "develop enabled but inactive" case shows.
PhotoDevelopmentAdjustment activeDevelop() {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    d.light.exposure = 0.5;
    return d;
}

// The 3000 x 2000 frame at (100, 200) ends at (3100, 2200), so it lies inside the 6000 x 4000
// original and really cuts the picture.
CropAdjustment crop() {
    CropAdjustment c(CatalogType::Luminar4);
    c.isEnabled = true;
    c.originalSize = {6000, 4000};
    c.newSize = {3000, 2000};
    c.origin = {100, 200};
    return c;
}

// Accepts a null stack and then returns a version without adjustments. The caller's pointer still
// refers to the same stack afterwards, so later edits to it are seen through the version.
std::shared_ptr<GeometryVersion> versionWith(std::shared_ptr<StoredAdjustmentStack> stack) {
    auto version = std::make_shared<GeometryVersion>();
    if (stack) {
        stack->_originalImageSize = {6000, 4000};
        // Copies the rotation the new version has at this moment, replacing whatever the caller
        // had put in the stack. A test that changes the version's rotation later has to set the
        // stack's again.
        stack->_combinedRotation = version->_rotation.value_or(0);
    }
    version->_adjustments = std::move(stack);
    return version;
}

// Reads layerIdentifier without checking it, so pass sublayers only: the image layer at the root
// has no identifier.
std::vector<std::string> names(const std::vector<LuminarLayerState>& layers) {
    std::vector<std::string> result;
    for (const auto& layer : layers)
        result.push_back(*layer.layerIdentifier + "|" + layer.name);
    return result;
}

// The reference points into the given state, which must outlive it. An empty layer list makes at()
// throw.
const LuminarLayerState& imageLayer(const Luminar4State& state) {
    return state.layers->at(0);
}

} // namespace

TEST(Luminar4LayerStateFactory, flagsAndHistoryShapes) {
    struct Case {
        const char* what;
        // A factory function rather than a stack, so that each case gets a fresh object and the
        // rotation written by the loop cannot leak into another case.
        std::function<std::shared_ptr<StoredAdjustmentStack>()> stack;
        std::int64_t rotation;
        LuminarWritableStateFlags flags;
        std::vector<std::string> states; // "*" marks the current state
    };
    const auto plain = [] { return std::make_shared<StoredAdjustmentStack>(); };
    const Case cases[] = {
        {"no stack", [] { return nullptr; }, 0, {}, {}},
        {"nothing changed", plain, 0, {}, {}},
        {"develop enabled but inactive",
         [] {
             // The develop settings add nothing here; the rotation of 90 alone sets the second
             // flag and brings in the crop state.
             auto s = std::make_shared<StoredAdjustmentStack>();
             s->_developAdjustment = luminarDevelop();
             return s;
         },
         90,
         {true, true, false, false},
         {"Original", "Crop: Apply*"}},
        {"crop only",
         [] {
             auto s = std::make_shared<StoredAdjustmentStack>();
             s->_cropAdjustment = crop();
             return s;
         },
         0,
         {true, true, false, false},
         {"Original", "Crop: Apply*"}},
        {"develop only",
         [] {
             auto s = std::make_shared<StoredAdjustmentStack>();
             s->_developAdjustment = activeDevelop();
             return s;
         },
         0,
         {true, false, true, false},
         {"Original", "Brontavel Import*"}},
        {"both",
         [] {
             // Geometry comes before the import, and only the last state is current, so the crop
             // state loses the star it has when it stands alone.
             auto s = std::make_shared<StoredAdjustmentStack>();
             s->_developAdjustment = activeDevelop();
             s->_cropAdjustment = crop();
             return s;
         },
         0,
         {true, true, true, false},
         {"Original", "Crop: Apply", "Brontavel Import*"}},
        // Kept as the format's writer had it: no state is current.
        {"native adjustments only",
         [] {
             auto s = std::make_shared<StoredAdjustmentStack>();
             s->_hasNativeAdjustments = true;
             return s;
         },
         0,
         {true, false, false, true},
         {"Original"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto version = std::make_shared<GeometryVersion>();
        version->_rotation = c.rotation;
        auto stack = c.stack();
        if (stack) {
            stack->_originalImageSize = {6000, 4000};
            stack->_combinedRotation = c.rotation;
        }
        // Stays null in the "no stack" case, so the three factory calls below must also cope with
        // a version that has no adjustments.
        version->_adjustments = stack;
        EXPECT_EQ(Factory::writableStateFlags(*version), c.flags);
        EXPECT_EQ(Factory::canWriteState(*version), c.flags.needsHistory);
        const auto states = Factory::historyStates("/p/IMG.JPG", *version, nullptr, std::nullopt);
        std::vector<std::string> shape;
        std::set<std::string> identifiers;
        for (const auto& state : states) {
            shape.push_back(state.stateName() + (state.isCurrent() ? "*" : ""));
            EXPECT_EQ(state.isOriginal(), state.stateName() == "Original");
            EXPECT_FALSE(state.stateData());
            EXPECT_FALSE(state.resources());
            identifiers.insert(state.fileUUID());
            identifiers.insert(*state.state.stateId);
        }
        EXPECT_EQ(shape, c.states);
        // Each state adds a file UUID and a state id. The set drops duplicates, so three states
        // must leave six entries; one id shared within or between states would make it smaller.
        EXPECT_EQ(identifiers.size(), 2 * states.size());
    }
}

TEST(Luminar4LayerStateFactory, theFirstStatesCarryGeometryOnly) {
    auto stack = std::make_shared<StoredAdjustmentStack>();
    PhotoDevelopmentAdjustment d = activeDevelop();
    // A saturation other than 0 is what adds the colour layer, the second sublayer expected in the
    // import state below.
    d.color.saturation = 20;
    stack->_developAdjustment = d;
    stack->_cropAdjustment = crop();
    stack->_combinedRotation = 90;
    auto version = versionWith(stack);
    version->_rotation = 90;
    // Needed again because versionWith reset the stack's rotation from the version before the
    // version was turned to 90.
    stack->_combinedRotation = 90;
    FakeModelContext context(FakeAnswer::identity);
    const auto states =
        Factory::historyStates("/Volumes/Photos/2021/IMG_0001.CR2", *version, &context, std::nullopt);
    ASSERT_EQ(states.size(), 3u);
    // The original already shows the version's rotation, but no crop; only the import has the colour
    // layer, and only it reached the models.
    EXPECT_EQ(states[0].imageOrientation(), 6);
    EXPECT_FALSE(states[0].state.cropDescription);
    // The crop state has the crop but still just the develop sublayer; the colour layer arrives
    // with the import state.
    EXPECT_TRUE(states[1].state.cropDescription);
    EXPECT_EQ(imageLayer(states[1].state).subLayersStates->size(), 1u);
    EXPECT_EQ(imageLayer(states[2].state).subLayersStates->size(), 2u);
    EXPECT_FALSE(context.models->calls.empty());

    const auto& image = imageLayer(states[2].state);
    EXPECT_EQ(image.name, "IMG_0001.CR2");
    EXPECT_EQ(image.texturePath, "/Volumes/Photos/2021/IMG_0001.CR2");
    EXPECT_FALSE(image.layerIdentifier);
    const auto& info = *states[2].state.creationInfo;
    EXPECT_EQ(info.Build, "Unknown");
    EXPECT_EQ(info.Platform, "Mac");
    EXPECT_EQ(info.Version, "4.3.3");
    EXPECT_EQ(states[2].state.activeLayerIndex, 0);
}

TEST(Luminar4LayerStateFactory, orientationOfRotationAndFlip) {
    const std::int64_t rotations[] = {0, 90, 180, 270};
    const FlipType flips[] = {FlipType::noFlip, FlipType::FlipHorizontal, FlipType::FlipVertical,
                              FlipType::FlipBoth};
    // Rows follow rotations and columns follow flips, in EXIF orientation numbers. Flipping both
    // ways equals a half turn, so 0 with FlipBoth gives 3, like 180 without a flip, and 180 with
    // FlipBoth cancels out to 1.
    const std::int64_t expected[4][4] = {{1, 2, 4, 3}, {6, 5, 7, 8}, {3, 4, 2, 1}, {8, 7, 5, 6}};
    for (int r = 0; r < 4; ++r)
        for (int f = 0; f < 4; ++f) {
            StoredAdjustmentStack stack;
            stack._originalImageRotation = 90;
            // The original is already turned by 90, and only the turn beyond that counts. For 270
            // the sum wraps to 0, so the difference is -90, which must still be treated as 270 and
            // give 8.
            stack._combinedRotation = (90 + rotations[r]) % 360;
            stack._flipAdjustment = FlipAdjustment(CatalogType::Luminar4, true, flips[f]);
            EXPECT_EQ(luminar_state_building::orientation(stack), expected[r][f]) << rotations[r] << " " << f;
        }
    StoredAdjustmentStack stack;
    stack._combinedRotation = 90;
    stack._flipAdjustment = FlipAdjustment(CatalogType::Luminar4, false, FlipType::FlipHorizontal);
    EXPECT_EQ(luminar_state_building::orientation(stack), 6); // a disabled flip
    stack._flipAdjustment = FlipAdjustment(CatalogType::Luminar4, true, FlipType::noFlip);
    EXPECT_EQ(luminar_state_building::orientation(stack), 6);
    // An angle that is not a quarter turn has no orientation number and falls back to 1.
    stack._combinedRotation = 45;
    EXPECT_EQ(luminar_state_building::orientation(stack), 1);
}

TEST(Luminar4LayerStateFactory, canvasTextRoundsHalvesAwayFromZero) {
    struct Case {
        Size size;
        std::int64_t rotation;
        const char* text;
    };
    // Quarter turns swap the sides: 4000.5 x 3000 at 270 becomes 3000 x 4001. An angle of 45 does
    // not swap them. The values 2.5 and 4000.5 tell this rounding from rounding halves to even,
    // which would give 2 and 4000.
    const Case cases[] = {{{5999.5, 4000}, 0, "{6000, 4000}"},
                          {{4000.5, 3000}, 270, "{3000, 4001}"},
                          {{6000, 4000}, 90, "{4000, 6000}"},
                          {{2.5, 3.5}, 45, "{3, 4}"},
                          {{0, 0}, 0, "{0, 0}"}};
    for (const Case& c : cases) {
        StoredAdjustmentStack stack;
        stack._originalImageSize = c.size;
        stack._originalImageRotation = c.rotation;
        EXPECT_EQ(luminar_state_building::canvasSizeText(stack), c.text);
    }
}

TEST(Luminar4LayerStateFactory, theLayerTree) {
    StoredAdjustmentStack stack;
    stack._originalImageSize = {6000, 4000};
    // Without develop settings the develop layer and its sublayers are still built, but the layer
    // is hidden.
    const auto bare = Factory::imageLayer("/a/b.jpg", stack, nullptr, std::nullopt);
    ASSERT_EQ(bare.subLayersStates->size(), 1u);
    const auto& develop = bare.subLayersStates->at(0);
    EXPECT_TRUE(develop.hidden);
    EXPECT_EQ(names(*develop.subLayersStates),
              (std::vector<std::string>{"LensCorrectionAdjustmentSubLayer|Lens & Geometry",
                                        "DevelopAdjustmentSubLayer|Light"}));
    EXPECT_EQ(names(*develop.subLayersStates->at(1).subLayersStates),
              (std::vector<std::string>{"BlacksWhitesEffectSubLayer|RAW Develop",
                                        "ClarityLayerSubLayer|RAW Develop", "CurveLayer|Curves"}));
    // Every layer has the template's values and identifiers of its own.
    std::set<std::string> uuids;
    // A std::function because the lambda calls itself by name; it captures visit by reference, so
    // visit must stay in scope while the tree is walked.
    std::function<void(const LuminarLayerState&)> visit = [&](const LuminarLayerState& layer) {
        EXPECT_EQ(layer.amount, 1.0);
        EXPECT_EQ(layer.blendModeIdentifier, "Normal");
        EXPECT_TRUE(layer.maskEnabled);
        EXPECT_EQ(layer.historyBrushStack, std::vector<HistoryBrush>{});
        EXPECT_EQ(layer.preferredCanvasSize, "{6000, 4000}");
        uuids.insert(layer.identifier);
        uuids.insert(*layer.layerUUID);
        if (layer.subLayersStates)
            for (const auto& sub : *layer.subLayersStates)
                visit(sub);
    };
    visit(bare);
    // Seven layers with two identifiers each: the image, the develop layer, its two groups and the
    // three layers inside the second group.
    EXPECT_EQ(uuids.size(), 14u);

    PhotoDevelopmentAdjustment d = activeDevelop();
    d.color.isEnabled = false;
    d.color.saturation = 10; // the colour switch is not asked
    d.effects.isEnabled = true;
    d.effects.clarity = 20; // added, but without dehaze not enabled
    d.bwChannelMixer.isEnabled = false;
    // An empty mix is enough to add the black-and-white layer; the mixer's switch, off here, only
    // decides whether that layer is enabled.
    d.bwChannelMixer.bwColorMix = ColorMix{};
    stack._developAdjustment = d;
    const auto full = Factory::imageLayer("/a/b.jpg", stack, nullptr, std::nullopt);
    ASSERT_EQ(full.subLayersStates->size(), 4u);
    EXPECT_FALSE(full.subLayersStates->at(0).hidden);
    const auto& colour = full.subLayersStates->at(1);
    EXPECT_EQ(colour.name, "Color");
    EXPECT_EQ(colour.isEffectsLayerState, true);
    EXPECT_EQ(colour.effectsArray->size(), 5u);
    const auto& landscape = full.subLayersStates->at(2);
    EXPECT_EQ(*landscape.layerIdentifier, "LandscapeEnhancerAdjustmentLayer");
    EXPECT_FALSE(landscape.enabled);
    EXPECT_EQ(landscape.effectsArray->size(), 3u);
    const auto& bw = full.subLayersStates->at(3);
    EXPECT_EQ(*bw.layerIdentifier, "BWChannels_v1_Effect");
    EXPECT_EQ(bw.name, "B&W Conversion");
    EXPECT_FALSE(bw.enabled);

    // Dehaze present (even 0) enables the landscape layer; saturation 0 and vibrance absent add no
    // colour layer; a mixer without a mix adds no black-and-white layer.
    d.effects.dehaze = 0;
    d.color.saturation = 0;
    d.bwChannelMixer.isEnabled = true;
    d.bwChannelMixer.bwColorMix.reset();
    // The stack holds its own copy of the settings, so the changes to d take effect only once it
    // is assigned again. Clarity is still 20 from above.
    stack._developAdjustment = d;
    const auto trimmed = Factory::imageLayer("/a/b.jpg", stack, nullptr, std::nullopt);
    ASSERT_EQ(names(*trimmed.subLayersStates),
              (std::vector<std::string>{"DevelopAdjustmentLayer|Develop Layer",
                                        "LandscapeEnhancerAdjustmentLayer|Landscape Enhancer"}));
    EXPECT_TRUE(trimmed.subLayersStates->at(1).enabled);
}

TEST(Luminar4LayerStateFactory, aPathThatXMLCannotHoldFailsTheHistoryNotTheFile) {
    auto stack = std::make_shared<StoredAdjustmentStack>();
    stack->_developAdjustment = activeDevelop();
    const auto version = versionWith(stack);
    // The byte 0xff never occurs in valid UTF-8, and 0x07 is a control character that XML 1.0
    // forbids. The dot after each escape ends it, since a hex escape takes in every hex digit that
    // follows.
    for (const std::string& path : {std::string("/p/bad\xff.jpg"), std::string("/p/bell\x07.jpg")}) {
        // Building the states must succeed even with these paths; the error is expected only when
        // the text is requested.
        const auto states = Factory::historyStates(path, *version, nullptr, std::nullopt);
        ASSERT_EQ(states.size(), 2u);
        try {
            (void)states[1].stateText();
            ADD_FAILURE() << "a state text was written";
        } catch (const LuminarError& error) {
            EXPECT_EQ(error.code(), LuminarError::Code::cannotWriteStateHistory);
        }
    }
    // A character outside ASCII is fine as long as it is valid UTF-8, so the check must not reject
    // every byte above 0x7f.
    EXPECT_NO_THROW(
        (void)Factory::historyStates("/p/ok é.jpg", *version, nullptr, std::nullopt)[1].stateText());
}
