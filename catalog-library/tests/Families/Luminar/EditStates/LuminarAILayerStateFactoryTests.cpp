/*
 * Turns stored adjustment stacks and native tool records into Luminar AI layer trees and edit
 * histories, and compares the results with expected shapes. The tests mainly enter the factory at
 * three depths: writableStates for a whole history, mainLayer for one complete tree and
 * nativeLayer for a single tool. Names, order and switched-off flags are flattened into strings so
 * that one comparison covers a whole tree. Record maps built in the tests hold plain pointers to
 * local records, so those records have to outlive the factory calls that read them.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarVersionKit.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarWriteTestKit.h"

#include <gtest/gtest.h>

#include <set>

using namespace quor;
using namespace quor::testing;
using Factory = LuminarAILayerStateFactory;
using Id = LayerStateIdentifier;

namespace {

// Starts from the kit's develop adjustment and moves one slider, so the stack carries a real
// develop edit. Callers get their own copy and set further sliders on it.
PhotoDevelopmentAdjustment activeDevelop() {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    d.light.exposure = 0.5;
    return d;
}

// Halves a 6000 by 4000 image in both directions. The original size matches the one historyShapes
// puts on its stack, so crop and stack describe the same picture.
CropAdjustment crop() {
    CropAdjustment c(CatalogType::Luminar4);
    c.isEnabled = true;
    c.originalSize = {6000, 4000};
    c.newSize = {3000, 2000};
    return c;
}

// The native tool layers of a main layer, as "layer identifier|name|enabled".
std::vector<std::string> toolLayers(const LuminarAILayerState& main) {
    // Both the sub-layer list and each layer identifier are dereferenced unchecked, so this suits
    // only trees whose tool layers all have an identifier. A disabled grain layer reads
    // "GrainNewAdjustmentLayer|Film Grain|off". The hidden flag is not part of the text and needs
    // its own check.
    std::vector<std::string> result;
    for (const auto& layer : *main.subLayersStates)
        result.push_back(*layer.layerIdentifier + "|" + layer.name + (layer.enabled ? "" : "|off"));
    return result;
}

// Owns the records that the native maps point into, so an instance must stay alive as long as any
// map built from it. The sky record gets only a texture name and path, while its enabled flag
// keeps the default.
struct LuminarSource {
    LuminarFilmGrain grain;
    LuminarSunRays rays;
    LuminarSkyReplacementAi sky;
    LuminarSource() {
        grain.isEnabled = true;
        grain.amount = 30;
        rays.isEnabled = true;
        sky.textureName = "Blue";
        sky.texturePath = "/skies/blue.jpg";
    }
};

} // namespace

TEST(LuminarAILayerStateFactory, historyShapes) {
    LuminarSource source;
    const LuminarNativeRecords grainThenRays{{Id::SunLightRaysAdjustmentLayer, &source.rays},
                                             {Id::FilmGrainAdjustmentLayer, &source.grain}};
    struct Case {
        const char* what;
        bool develop, crop;
        std::optional<LuminarNativeRecords> natives;
        std::vector<std::string> states; // "*" the current state, then the restriction
    };
    // Reading the last row: the crop comes first, then an import state without tools, even though
    // there is no develop adjustment. Each later state adds one tool to those of the state before
    // it, and the final state is the current one.
    const Case cases[] = {
        {"nothing", false, false, std::nullopt, {}},
        {"crop only", false, true, std::nullopt, {"Original", "Crop: Apply*"}},
        {"develop and crop", true, true, std::nullopt, {"Original", "Crop: Apply", "Brontavel Import*"}},
        {"Luminar tools with develop",
         true,
         false,
         grainThenRays,
         {"Original", "Brontavel Import []", "Sunrays [Sunrays]", "Film Grain* [Sunrays, Film Grain]"}},
        {"Luminar tools with a crop, no develop",
         false,
         true,
         grainThenRays,
         {"Original", "Crop: Apply", "Brontavel Import []", "Sunrays [Sunrays]",
          "Film Grain* [Sunrays, Film Grain]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stack = std::make_shared<StoredAdjustmentStack>();
        stack->_originalImageSize = {6000, 4000};
        if (c.develop)
            stack->_developAdjustment = activeDevelop();
        if (c.crop)
            stack->_cropAdjustment = crop();
        // The flag on the stack and the records passed as an argument have to agree, so both come
        // from the same optional.
        stack->_hasNativeAdjustments = c.natives.has_value();
        GeometryVersion version;
        version._adjustments = stack;
        const auto states =
            Factory::writableStates("/p/IMG.JPG", version, *stack, c.natives, nullptr, std::nullopt);
        // Each state is reduced to one string, for example "Film Grain* [Sunrays, Film Grain]":
        // name, current marker, then the tool layers found in its tree. Comparing the whole list
        // checks count, order and content together.
        std::vector<std::string> shape;
        for (const auto& state : states) {
            std::string text = state.stateName() + (state.isCurrent() ? "*" : "");
            const auto& main = state.state.layers->at(0);
            std::vector<std::string> natives;
            for (const auto& layer : *main.subLayersStates)
                if (layer.name == "Sunrays" || layer.name == "Film Grain")
                    natives.push_back(layer.name);
            // Only the import state and the tool states get a bracketed list. The original and
            // crop states, and the cases without records, must not contain a tool layer at all,
            // which the other branch checks.
            if (c.natives && state.stateName() != "Original" && state.stateName() != "Crop: Apply") {
                text += " [";
                for (std::size_t i = 0; i < natives.size(); ++i)
                    text += (i ? ", " : "") + natives[i];
                text += "]";
            } else {
                EXPECT_TRUE(natives.empty());
            }
            shape.push_back(text);
            // Only the states named after a tool carry state data; the original, crop and import
            // states must leave it empty.
            const bool group = state.stateName() == "Sunrays" || state.stateName() == "Film Grain";
            EXPECT_EQ(state.stateData(), group ? std::optional<std::string>("by Brontavel") : std::nullopt);
            EXPECT_FALSE(state.resources()); // neither tool names a file
            EXPECT_EQ(state.isOriginal(), state.stateName() == "Original");
        }
        EXPECT_EQ(shape, c.states);
    }

    // Every group state carries the resources of all the stack's tools.
    const LuminarNativeRecords withSky{{Id::SkyReplacementAiAdjustmentLayer, &source.sky},
                                       {Id::FilmGrainAdjustmentLayer, &source.grain}};
    // With neither develop nor crop, the history is Original, the import and one state for each of
    // the two tools, which makes four.
    StoredAdjustmentStack stack;
    stack._hasNativeAdjustments = true;
    GeometryVersion version;
    const auto states = Factory::writableStates("/p/IMG.JPG", version, stack, withSky, nullptr, std::nullopt);
    ASSERT_EQ(states.size(), 4u);
    // Case order: Film Grain before Sky AI, whatever order the records came in.
    EXPECT_EQ(states[2].stateName(), "Film Grain");
    EXPECT_EQ(states[3].stateName(), "Sky AI");
    // The target name is a fixed prefix followed by the last component of the source path, so
    // /skies/blue.jpg ends in blue.jpg. The second member keeps the full path to copy from.
    const std::vector<LuminarResourceToCopy> expected{
        {"MIPLResource_%-%SkyTextures%-%blue.jpg", "/skies/blue.jpg"}};
    EXPECT_EQ(states[2].resources(), expected);
    EXPECT_EQ(states[3].resources(), expected);
    // The import state precedes the tools and lists no resources, although the stack has a sky
    // texture.
    EXPECT_FALSE(states[1].resources());
}

TEST(LuminarAILayerStateFactory, theMainLayerAndTheDevelopTree) {
    StoredAdjustmentStack stack;
    stack._originalImageSize = {6000, 4000};
    // No develop adjustment, no records and no restriction: the smallest tree that mainLayer
    // builds.
    const auto main = Factory::mainLayer("/Volumes/Photos/IMG_0001.CR2", stack, std::nullopt, nullptr,
                                         std::nullopt, std::nullopt);
    EXPECT_EQ(main.name, "IMG_0001.CR2");
    EXPECT_EQ(main.texturePath, "/Volumes/Photos/IMG_0001.CR2");
    EXPECT_FALSE(main.layerIdentifier);
    EXPECT_FALSE(main.localAdjustment);
    // This has to be an assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(main.subLayersStates->size(), 1u);
    const auto& develop = main.subLayersStates->at(0);
    // The develop layer is written even without a develop adjustment, but hidden. Once an
    // adjustment is set, as further down, it is shown.
    EXPECT_TRUE(develop.hidden);
    const auto& optics = develop.subLayersStates->at(0);
    const auto& light = develop.subLayersStates->at(1);
    EXPECT_EQ(optics.name, "Optics");
    EXPECT_EQ(optics.isEffectsLayerState, true);
    EXPECT_EQ(optics.effectsArray->at(0).Parameters.size(), 24u);
    EXPECT_EQ(light.isEffectsLayerState, true);
    EXPECT_EQ(light.subLayersStates->size(), 3u);
    for (const auto& sub : *light.subLayersStates) {
        EXPECT_TRUE(sub.enabled);
        EXPECT_FALSE(sub.hidden);
        EXPECT_EQ(sub.isEffectsLayerState, false);
    }
    EXPECT_EQ(Factory::creationInfo().Version, "1.5.2");
    EXPECT_EQ(Factory::creationInfo().Build, "Unknown");

    PhotoDevelopmentAdjustment d = activeDevelop();
    d.color.vibrance = 5;
    d.effects.texture = 3;
    d.bwChannelMixer.altColorMix = ColorMix{}; // no black-and-white layer from the alternative mix
    stack._developAdjustment = d;
    const auto full = Factory::mainLayer("/a.jpg", stack, std::nullopt, nullptr, std::nullopt, std::nullopt);
    // Vibrance is enough for an enabled Color layer. With texture as the only effects slider set,
    // the Landscape Enhancer layer exists but stays off; in nativeToolLayers a clarity of 20 makes
    // the develop route write an enabled one.
    EXPECT_EQ(toolLayers(full),
              (std::vector<std::string>{"DevelopAdjustmentLayer|Develop Layer",
                                        "ExtendedColorAdjustmentLayer|Color",
                                        "LandscapeEnhancerAdjustmentLayer|Landscape Enhancer|off"}));
    EXPECT_FALSE(full.subLayersStates->at(0).hidden);
}

TEST(LuminarAILayerStateFactory, nativeToolLayers) {
    LuminarSource source;
    // A disabled record still yields a layer, marked off in the expected list, so a tool's
    // settings are kept when it is not in use.
    source.grain.isEnabled = false;
    LuminarGlowEffect glow;
    glow.isEnabled = true;
    LuminarLandscape landscape;
    landscape.isEnabled = false;
    StoredAdjustmentStack stack;
    stack._hasNativeAdjustments = true;
    PhotoDevelopmentAdjustment d = activeDevelop();
    d.effects.clarity = 20;
    stack._developAdjustment = d;
    // The records are listed in a different order from the expected layers, so an implementation
    // that merely follows the map would fail.
    const LuminarNativeRecords natives{{Id::LandscapeEnhancerAdjustmentLayer, &landscape},
                                       {Id::SunLightRaysAdjustmentLayer, &source.rays},
                                       {Id::FilmGrainAdjustmentLayer, &source.grain},
                                       {Id::GlowEffectAdjustmentLayer, &glow}};
    const auto all = Factory::mainLayer("/a.jpg", stack, natives, nullptr, std::nullopt, std::nullopt);
    // Visit order, whatever the map's; one Landscape layer only, switched on by the native record.
    EXPECT_EQ(toolLayers(all),
              (std::vector<std::string>{
                  "DevelopAdjustmentLayer|Develop Layer", "SunLightRaysAdjustmentLayer|Sunrays",
                  "GlowOrtonAdjustmentLayer|Glow", "GrainNewAdjustmentLayer|Film Grain|off",
                  "LandscapeEnhancerAdjustmentLayer|Landscape Enhancer"}));
    // Index 2 is the Glow layer in the list above. A plain glow record is written through the
    // Orton effect, with a contrast of zero.
    EXPECT_EQ(all.subLayersStates->at(2).effectsArray->at(0).Identifier, "MIPLOrtonGlowEffect");
    EXPECT_EQ(all.subLayersStates->at(2).effectsArray->at(0).Parameters.at("Contrast").value, 0.0);

    // The restriction names one tool, so glow and grain vanish from the tree entirely instead of
    // appearing switched off. This is how a history state shows only the tools applied so far.
    const auto raysOnly = Factory::mainLayer("/a.jpg", stack, natives, nullptr, std::nullopt,
                                             std::vector<Id>{Id::SunLightRaysAdjustmentLayer});
    // The native Landscape layer is not allowed here, so the develop route writes its own.
    EXPECT_EQ(toolLayers(raysOnly),
              (std::vector<std::string>{"DevelopAdjustmentLayer|Develop Layer",
                                        "LandscapeEnhancerAdjustmentLayer|Landscape Enhancer",
                                        "SunLightRaysAdjustmentLayer|Sunrays"}));

    // These identifiers have no layer to build, and the answer is empty even though a stack and
    // records are given.
    for (const Id none : {Id::GlowOrtonEffectAdjustmentLayer, Id::VignetteAdjustmentLayer,
                          Id::NEO_DefaultEffectsRAW, Id::CurveLayer})
        EXPECT_FALSE(Factory::nativeLayer(none, stack, natives));
    // A tool without a record still gets its layer, switched off.
    const auto mystical = Factory::nativeLayer(Id::MysticalEffectAdjustmentLayer, stack, natives);
    ASSERT_TRUE(mystical);
    // The identifier written to the layer can differ from the one the tool is looked up by, so the
    // two must not be used interchangeably.
    EXPECT_EQ(*mystical->layerIdentifier, "ImageRadianceAdjustmentLayer");
    EXPECT_FALSE(mystical->enabled);
}

TEST(LuminarAILayerStateFactory, aToolWithoutALayerIsLoggedOnce) {
    const auto capture = catalogLogCapture();
    // The exact comparison at the end would fail on messages left from earlier work, so the
    // capture starts empty.
    capture->clear();
    LuminarGlowEffect orton;
    StoredAdjustmentStack stack;
    const LuminarNativeRecords natives{{Id::GlowOrtonEffectAdjustmentLayer, &orton}};
    const auto main = Factory::mainLayer("/p/a.jpg", stack, natives, nullptr, std::nullopt, std::nullopt);
    // An unsupported tool does not abort the build: the develop layer remains and the tool is just
    // left out.
    EXPECT_EQ(main.subLayersStates->size(), 1u);
    std::vector<std::string> severe;
    for (const auto& record : capture->records())
        if (record.level == LogLevel::severe)
            severe.push_back(record.message);
    // Comparing the whole list, not searching it, is what proves that the message appears exactly
    // once. Messages of other levels are ignored.
    EXPECT_EQ(severe,
              std::vector<std::string>{"Image at path /p/a.jpg has native enrichment for Glow but the "
                                       "state layer generation is not supported."});
}

// From a version whose stack is the Luminar reader's: its records reach the history.
TEST(LuminarAILayerStateFactory, aLuminarVersionsToolsReachItsHistory) {
    auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{6000, 4000});
    stack->_developAdjustment = activeDevelop();
    auto grain = std::make_shared<LuminarFilmGrain>();
    grain->isEnabled = true;
    // Unlike the grain, the rays are not switched on here. They still get a history state of their
    // own, and their layer ends up marked off.
    auto rays = std::make_shared<LuminarSunRays>();
    stack->nativeAdjustments = LuminarImageAdjustmentStack::NativeAdjustments{
        {Id::FilmGrainAdjustmentLayer, grain}, {Id::SunLightRaysAdjustmentLayer, rays}};
    GeometryVersion version;
    version._adjustments = stack;
    // The flag is derived from the version alone, without a separate stack or record argument.
    EXPECT_TRUE(Factory::historyStateFlags(version).hasNativeAdjustments);
    // This overload takes neither a stack nor records, so both must be found through the version's
    // own adjustments.
    const auto states = Factory::writableStates("/p/IMG.JPG", version, nullptr, std::nullopt);
    std::vector<std::string> names;
    for (const auto& state : states)
        names.push_back(state.stateName() + (state.isCurrent() ? "*" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Original", "Brontavel Import", "Sunrays", "Film Grain*"}));
    // The last state is the current one, so its tree has to hold every tool of the history,
    // including the disabled rays.
    EXPECT_EQ(toolLayers(states.back().state.layers->at(0)),
              (std::vector<std::string>{"DevelopAdjustmentLayer|Develop Layer",
                                        "SunLightRaysAdjustmentLayer|Sunrays|off",
                                        "GrainNewAdjustmentLayer|Film Grain"}));
}
