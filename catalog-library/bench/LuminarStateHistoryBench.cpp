// Luminar edit histories for 10,000 generated versions (full develop settings, a crop and a
// straighten; for Luminar AI also every native tool of a Luminar source), made by both factories and
// rendered to state text: BM_Luminar4Histories and BM_LuminarAIHistories. The peers,
// BM_Luminar4PlainWriter and BM_LuminarAIPlainWriter, write prebuilt property-list trees of the same
// states with the house XML writer. The versions' numbers repeat every 1,000 versions, so the trees
// of the first 1,000 are every state the factories render; the peer writes them ten times
// (target: the factories at most 2 times their peer). BM_HistoryPairs alternates both sides three
// times; each side of 10,000 versions takes seconds, so every benchmark runs once.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4LayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "platform/PropertyList/PropertyList.h"
#include "raw-bridge/CCT.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quor;

constexpr int kVersions = 10'000;
// Has to divide kVersions evenly, because writeTrees repeats the distinct trees kVersions /
// kDistinct times, here 10, to match the factories' work.
constexpr int kDistinct = 1'000;
const std::string kImagePath = "/Volumes/Photos/2021/Trip/IMG_0001.CR2";

// A minimal version for the factories, with fixed answers except for the adjustment stack. The
// 6000 by 4000 size agrees with the crop's original size and with the size given to the native
// tools' stack.
struct Version final : VersionDefinition {
    std::shared_ptr<const ImageAdjustmentStack> stack;
    std::string uuid() const override { return "V"; }
    std::optional<std::string> masterPath() const override { return kImagePath; }
    bool isMasterVersion() const override { return false; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return stack; }
    std::optional<std::int64_t> rotation() const override { return 0; }
    std::optional<double> masterFileWidth() const override { return 6000; }
    std::optional<double> masterFileHeight() const override { return 4000; }
};

// Every tool a Luminar AI state can hold, each parameter set, read back into native records.
std::shared_ptr<LuminarImageAdjustmentStack> nativeTools() {
    using namespace quor::test;
    // The shared tools and the Luminar AI glow tool each become one layer. A parameter's value is
    // 10 plus its ordinal, so ordinal 3 gets 13 and neighbouring parameters differ.
    std::vector<LuminarAILayerState> tools;
    auto readers = sharedToolReaders();
    readers.push_back(luminarAIGlowReader());
    for (const auto& row : readers)
        tools.push_back(filledToolLayer<LuminarAILayerState>(
            row, [](std::size_t ordinal) { return valued(10 + static_cast<double>(ordinal)); }));
    const auto proxy = proxyOf<LuminarAIStateProxy>(stateWithTools<LuminarAIState>(std::move(tools)));
    auto stack = std::make_shared<LuminarImageAdjustmentStack>(true, 0, 0, Size{6000, 4000});
    stack->fillNativeAdjustments(proxy.get());
    return stack;
}

// Only the first two points move with the lift; the upper two stay fixed. A lift of 0.02 gives (0,
// 0.02) and (0.25, 0.22).
CurvePoints curve(double lift) {
    return {{0, lift}, {0.25, 0.2 + lift}, {0.75, 0.8}, {1, 1}};
}

std::shared_ptr<LuminarImageAdjustmentStack> versionStack(const LuminarImageAdjustmentStack& tools,
                                                          int seed) {
    auto stack = std::make_shared<LuminarImageAdjustmentStack>(tools);
    const double s = static_cast<double>(seed % kDistinct) / kDistinct;
    PhotoDevelopmentAdjustment d(CatalogType::Lightroom);
    d.light.isEnabled = true;
    d.light.exposure = 0.5 + s;
    d.light.contrast = 10 + s;
    d.light.highlights = -20 - s;
    d.light.shadows = 15 + s;
    d.light.blacks = -5 - s;
    d.light.whites = 5 + s;
    d.color.saturation = 10 + s;
    d.color.vibrance = 12 + s;
    d.color.wb.isEnabled = true;
    d.color.wb.whiteBalance = WhiteBalance::custom;
    d.color.wb.setTemperature(5200 + 100 * s);
    d.color.wb.setTint(4 + s);
    d.effects.isEnabled = true;
    d.effects.clarity = 20 + s;
    d.effects.dehaze = 10 + s;
    d.curves.rgbCurve = curve(0.05 * s);
    d.curves.redCurve = curve(0.02 * s);
    stack->_developAdjustment = d;
    CropAdjustment crop(CatalogType::Lightroom);
    crop.isEnabled = true;
    crop.originalSize = {6000, 4000};
    // The width stays below 4010, so from the origin (100, 200) the crop reaches at most 4110 by
    // 3200 and lies within the 6000 by 4000 image for every seed.
    crop.newSize = {4000 + 10 * s, 3000};
    crop.origin = {100, 200};
    stack->_cropAdjustment = crop;
    stack->_straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 1.5 + s);
    return stack;
}

// The order in the constructor matters: the versions and the native records have to be filled
// before the trees are made, since luminar4() and luminarAI() read them. The cct member is ready
// by then, because member initializers run before the constructor body.
struct Corpus {
    Corpus() {
        const auto tools = nativeTools();
        for (int index = 0; index < kVersions; ++index) {
            auto version = std::make_unique<Version>();
            version->stack = versionStack(*tools, index);
            versions.push_back(std::move(version));
        }
        for (const auto& [identifier, record] : *tools->nativeAdjustments)
            natives.emplace(identifier, record.get());
        // The trees of the distinct versions' states, for the peers.
        for (int index = 0; index < kDistinct; ++index) {
            // A version can yield several states, and each gets a tree of its own, so the tree
            // lists may be longer than kDistinct. The statesPerVersion counters are computed from
            // that.
            for (const auto& state : luminar4(index))
                luminar4Trees.push_back(tree(state.state));
            for (const auto& state : luminarAI(index))
                luminarAITrees.push_back(tree(state.state));
        }
    }
    std::vector<Luminar4WritableState> luminar4(int index) const {
        return Luminar4LayerStateFactory::writableStates(kImagePath, *versions[index], nullptr, cct);
    }
    // Unlike the Luminar 4 call, this one also passes the concrete stack and the native records.
    std::vector<LuminarAIWritableState> luminarAI(int index) const {
        const auto& version = *versions[index];
        return LuminarAILayerStateFactory::writableStates(kImagePath, version, *version.stack, natives,
                                                          nullptr, cct);
    }
    // Stops at the property-list tree and writes no text, so that the peers time the XML writing
    // alone.
    template <class State>
    static PropertyValue tree(const State& state) {
        PlistKeyedEncoder encoder;
        state.encode(encoder);
        return encoder.finish();
    }

    std::vector<std::unique_ptr<Version>> versions;
    LuminarNativeRecords natives;
    // These are the white balance settings that versionStack starts from at s = 0.
    std::optional<CCT> cct = CCT::withTemperature(5200, 4);
    std::vector<PropertyValue> luminar4Trees;
    std::vector<PropertyValue> luminarAITrees;
};

// The first call builds everything, which is why each benchmark calls this before its loop. The
// benchmarks share the corpus as const.
const Corpus& corpus() {
    static const Corpus instance;
    return instance;
}

// Makes the states and renders their text for every version, so both steps are part of the time.
// The byte total gives the callers a result that depends on the rendering, which they hand to
// DoNotOptimize.
template <class Make>
std::size_t renderAll(Make make) {
    std::size_t bytes = 0;
    for (int index = 0; index < kVersions; ++index)
        for (const auto& state : make(index))
            bytes += state.stateText().size();
    return bytes;
}

std::size_t luminar4Histories() {
    return renderAll([](int index) { return corpus().luminar4(index); });
}
std::size_t luminarAIHistories() {
    return renderAll([](int index) { return corpus().luminarAI(index); });
}

// Ten rounds over the trees of 1,000 versions write as many states as the factories render for
// 10,000, because version 1000 repeats version 0, and so on.
std::size_t writeTrees(const std::vector<PropertyValue>& trees) {
    std::size_t bytes = 0;
    for (int round = 0; round < kVersions / kDistinct; ++round)
        for (const auto& tree : trees)
            bytes += PropertyList::write(tree, PropertyList::Format::xml).size();
    return bytes;
}

void BM_Luminar4Histories(benchmark::State& state) {
    corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(luminar4Histories());
    // Divides by the 1,000 distinct versions and not by kVersions, because the trees cover only
    // those.
    state.counters["statesPerVersion"] = static_cast<double>(corpus().luminar4Trees.size()) / kDistinct;
}
BENCHMARK(BM_Luminar4Histories)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Luminar4PlainWriter(benchmark::State& state) {
    corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeTrees(corpus().luminar4Trees));
}
BENCHMARK(BM_Luminar4PlainWriter)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LuminarAIHistories(benchmark::State& state) {
    corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(luminarAIHistories());
    state.counters["statesPerVersion"] = static_cast<double>(corpus().luminarAITrees.size()) / kDistinct;
}
BENCHMARK(BM_LuminarAIHistories)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LuminarAIPlainWriter(benchmark::State& state) {
    corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeTrees(corpus().luminarAITrees));
}
BENCHMARK(BM_LuminarAIPlainWriter)->Unit(benchmark::kMillisecond)->Iterations(1);

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each round times the Luminar 4 factory and its writer, then the Luminar AI factory and its
// writer. A ratio thus compares two neighbouring runs, with the factory going first.
void BM_HistoryPairs(benchmark::State& state) {
    corpus();
    std::vector<double> luminar4;
    std::vector<double> luminarAI;
    for (auto _ : state) {
        for (int pair = 0; pair < 3; ++pair) {
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(luminar4Histories());
            double ours = seconds(start);
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(writeTrees(corpus().luminar4Trees));
            // start was set again just before the writer ran, so this call measures the writer
            // alone, while ours still holds the factory's time.
            luminar4.push_back(ours / seconds(start));
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(luminarAIHistories());
            ours = seconds(start);
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(writeTrees(corpus().luminarAITrees));
            luminarAI.push_back(ours / seconds(start));
        }
    }
    // Sorting puts the minimum first and the maximum last. With three ratios, size() / 2 is index
    // 1, the median.
    for (auto* ratios : {&luminar4, &luminarAI})
        std::sort(ratios->begin(), ratios->end());
    state.counters["l4RatioMin"] = luminar4.front();
    state.counters["l4RatioMedian"] = luminar4[luminar4.size() / 2];
    state.counters["l4RatioMax"] = luminar4.back();
    state.counters["aiRatioMin"] = luminarAI.front();
    state.counters["aiRatioMedian"] = luminarAI[luminarAI.size() / 2];
    state.counters["aiRatioMax"] = luminarAI.back();
}
// front(), back() and the median index need at least one ratio; the single iteration supplies
// three for each format.
BENCHMARK(BM_HistoryPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
