// Luminar state proxies per version. BM_AIStateProxyAnswers opens each of 10,000 generated Luminar AI
// state files (page-cached), decodes it through the proxy and asks every consumer question (presence,
// the eighteen native records, the develop-adjustment reader); BM_AIStatePlainParse reads the same
// files and parses them with the house XML property-list reader into a plain tree (target: the
// proxy at most 1.5 times the plain parse).

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAIStateProxy.h"
#include "catalog-library/tests/support/LuminarProxyQuestions.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace quor;

// Both benchmarks draw on one folder of generated files, built by statePaths() on its first call.
// That call has stateText() assemble a layer tree from tool() and effect() for each index, writes
// the serialised text and reads it back. The call sits ahead of each timing loop, so whichever
// benchmark runs first pays for the setup untimed. After that the files are only read, in the same
// order by both loops. Both count kStates items per iteration, so their items per second compare
// directly.
constexpr int kStates = 10000;

// Passing an empty effect list still leaves effectsArray set, to an empty array. Callers that want
// the array absent reset it afterwards.
LuminarAILayerState tool(std::string layerIdentifier, std::vector<LuminarEffect> effects) {
    LuminarAILayerState layer;
    layer.amount = 1;
    layer.blendModeIdentifier = "Normal";
    layer.effectsAmount = 1;
    layer.enabled = true;
    layer.identifier = layerIdentifier;
    layer.name = layerIdentifier;
    // Moved last, because identifier and name above copy the same string and a moved-from string
    // no longer holds a dependable value.
    layer.layerIdentifier = std::move(layerIdentifier);
    layer.effectsArray = std::move(effects);
    return layer;
}

LuminarEffect effect(std::string identifier, std::vector<std::string> keys, double base) {
    LuminarEffect result;
    result.Identifier = std::move(identifier);
    // Values climb by 0.1 in key order: base 3 with the keys Blacks and Whites gives 3.0 and 3.1,
    // so neighbouring parameters differ.
    for (std::size_t index = 0; index < keys.size(); ++index)
        result.Parameters.emplace(keys[index], LuminarEffectParameter::exposureParameter(base + 0.1 * index));
    return result;
}

// A state with the develop chain and eight tools, its numbers varied by `seed`.
std::string stateText(int seed) {
    // Seeds 0 to 9,999 give whole bases from 0 to 96. Seed 97 starts over at 0, so the numbers
    // repeat every 97 files.
    const double base = seed % 97;
    LuminarAILayerState develop = tool("DevelopAdjustmentLayer", {});
    // The develop layer carries its effects only through its sublayers, so its own array is absent
    // rather than empty.
    develop.effectsArray.reset();
    LuminarAILayerState subLayer =
        tool("DevelopAdjustmentSubLayer", {effect("MIPLRawDevelopCommonEffectID",
                                                  {"Brightness", "Contrast", "Exposure", "Highlights",
                                                   "Shadows", "Temperature", "Texture", "Tint"},
                                                  base)});
    // Set before subLayer is put into develop below. The braced list copies its elements, so a
    // later change to subLayer would not reach the tree.
    subLayer.subLayersStates = std::vector<LuminarAILayerState>{
        tool("BlacksWhitesEffectSubLayer", {effect("MIPLBlacksWhites", {"Blacks", "Whites"}, base)}),
        tool("ClarityLayerSubLayer", {effect("MIPLClarity", {"Clarity"}, base)})};
    develop.subLayersStates = std::vector<LuminarAILayerState>{subLayer};
    LuminarAILayerState main = tool("Main", {});
    main.effectsArray.reset();
    // develop is copied here too and has to be complete by now. The finished nesting is Main,
    // develop, develop sublayer, and then the two layers for blacks and whites and for clarity.
    main.subLayersStates = std::vector<LuminarAILayerState>{
        develop,
        tool("ExtendedColorAdjustmentLayer", {effect("MIPLSaturationEffect", {"Saturation"}, base),
                                              effect("MIPLVibranceEffect", {"Vibrance"}, base)}),
        tool("LandscapeEnhancerAdjustmentLayer",
             {effect("MIPLDehazeEffect", {"Amount", "Mode"}, base),
              effect("MIPLWarmSkylight_v1_Effect", {"Amount", "Color correction", "FocusArea"}, base),
              effect("MIPLFoliageEnhanceEffect", {"Amount", "Shift"}, base)}),
        tool("SunLightRaysAdjustmentLayer",
             {effect("MIPLSunLightRaysEffect",
                     {"Look", "Randomize", "Rays Length", "Rays Number", "Rays Opacity", "Rays Warmth",
                      "Sun Glow Amount", "Sun Glow Radius", "Sun Penetration", "Sun Radius", "Sun Warmth",
                      "X", "Y"},
                     base)}),
        tool("GrainNewAdjustmentLayer",
             {effect("MIPLGrainNewEffect", {"Amount", "Roughness", "Size"}, base)}),
        tool("GlowOrtonAdjustmentLayer",
             {effect("MIPLOrtonGlowEffect",
                     {"Amount", "Brightness", "Contrast", "Softness", "Type", "Warmth"}, base)}),
        tool("DetailsEnhancerAdjustmentLayer",
             {effect("MIPLDetailsEffect", {"HighlightsProtection", "Masking", "Overall_Large_Detail"}, base),
              effect("MIPLSharpenEffect", {"Amount", "Dehalo", "Masking", "Radius"}, base)}),
        tool("HighKeyAdjustmentLayer",
             {effect("MIPLHighKeyEffect", {"Amount", "Blacks", "Contrast", "Dynamic High Key", "Glow"},
                     base)}),
        tool("ProContrastAdjustmentLayer",
             {effect("MIPLSmartContrastEffect",
                     {"Highlights", "MiddleH", "MiddleM", "MiddleS", "Midtones", "Shadows"}, base)})};
    LuminarAIState state;
    state.layers = std::vector<LuminarAILayerState>{main};
    state.creationInfo = LuminarStateCreationInfo{"1234", "Mac", "1.5.1"};
    return state.stringRepresentation();
}

const std::vector<std::string>& statePaths() {
    // Declared before paths, so it exists when the lambda runs and is destroyed after paths at
    // exit. The files therefore stay available to both benchmarks.
    static testing::TemporaryFolder folder;
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> result;
        for (int index = 0; index < kStates; ++index) {
            const std::string path = (folder.path() / (std::to_string(index) + ".state")).string();
            // The temporary stream closes at the end of this statement, so the whole text is
            // written out before the read-back below opens the file.
            std::ofstream(path) << stateText(index);
            result.push_back(path);
        }
        // Into the page cache before either side runs.
        for (const std::string& path : result) {
            std::ifstream file(path);
            benchmark::DoNotOptimize(std::string(std::istreambuf_iterator<char>(file), {}));
        }
        return result;
    }();
    return paths;
}

void BM_AIStateProxyAnswers(benchmark::State& state) {
    const std::vector<std::string>& paths = statePaths();
    for (auto _ : state)
        for (const std::string& path : paths) {
            // Making the proxy is inside the timed loop, so opening and decoding count along with
            // the questions. The plain parse likewise pays for its own file reading.
            const auto proxy = LuminarAIStateProxy::make(path);
            benchmark::DoNotOptimize(test::askEveryLuminarQuestion(*proxy));
        }
    // Three iterations report 30,000 items, one for each file in each pass.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kStates);
}
BENCHMARK(BM_AIStateProxyAnswers)->Unit(benchmark::kMillisecond);

void BM_AIStatePlainParse(benchmark::State& state) {
    const std::vector<std::string>& paths = statePaths();
    for (auto _ : state)
        for (const std::string& path : paths) {
            std::ifstream file(path, std::ios::binary);
            // The parser gets a view into this string, so the string has to live until read()
            // returns.
            const std::string bytes(std::istreambuf_iterator<char>(file), {});
            benchmark::DoNotOptimize(PropertyList::read(std::string_view(bytes)));
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kStates);
}
BENCHMARK(BM_AIStatePlainParse)->Unit(benchmark::kMillisecond);

} // namespace
