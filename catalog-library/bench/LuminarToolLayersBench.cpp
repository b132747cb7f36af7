// The sixteen Luminar tool layers for one stack holding every tool's record: BM_ToolLayersToXML
// builds every effect list and writes them as state XML; BM_FormattedEntries, the peer, formats the
// same parameter entries with one fmt::format_to each into a reused buffer after one sort of the
// entries by key (target: the tool layers at most 2 times the peer).

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AdvancedContrastAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AugmentedSkyAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DenoiseAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DetailsEnhancerAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DramaticEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/EnhanceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FaceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FilmGrainAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/HighKeyAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/LandscapeEnhancerAdjustmentSubLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MateLookAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MysticalEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkinAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkyReplacementAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/StructureAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SunLightRaysAdjustmentLayer.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quor;
using namespace quor::luminar_tool_layers;

// Sixteen unrelated layer classes are reduced to a table pointer and a callable each, so that one
// vector can hold them and one loop can run them. Stack gives every tool a synthetic record sized
// from its table, and allEffects() calls each tool on the record at its own index and joins the
// results. BM_ToolLayersToXML times that build together with the encoding. BM_FormattedEntries
// calls allEffects() once before its loop and times only the copying, sorting and formatting of
// the entries taken from it.
struct Tool {
    const ToolLayerTable* table;
    std::function<std::vector<LuminarEffect>(const ToolRecordView*)> effects;
};

template <class Layer>
Tool tool() {
    // The table is kept by address, so table() has to return a reference to something that
    // outlives the Tool. The lambda captures nothing and fixes the second argument of effects() to
    // null for all tools.
    return {&Layer::table(), [](const ToolRecordView* record) { return Layer::effects(record, nullptr); }};
}

struct Stack {
    Stack() {
        tools = {tool<AdvancedContrastAdjustmentLayer>(), tool<AugmentedSkyAiAdjustmentLayer>(),
                 tool<DenoiseAdjustmentLayer>(),          tool<DetailsEnhancerAdjustmentLayer>(),
                 tool<DramaticEffectAdjustmentLayer>(),   tool<EnhanceAiAdjustmentLayer>(),
                 tool<FaceAiAdjustmentLayer>(),           tool<FilmGrainAdjustmentLayer>(),
                 tool<HighKeyAdjustmentLayer>(),          tool<LandscapeEnhancerAdjustmentSubLayer>(),
                 tool<MateLookAdjustmentLayer>(),         tool<MysticalEffectAdjustmentLayer>(),
                 tool<SkinAiAdjustmentLayer>(),           tool<SkyReplacementAiAdjustmentLayer>(),
                 tool<StructureAiAdjustmentLayer>(),      tool<SunLightRaysAdjustmentLayer>()};
        // Sized before the loop, so the inner vectors stay in place while records are built from
        // them.
        numbers.resize(tools.size());
        for (std::size_t index = 0; index < tools.size(); ++index) {
            // A table with three fields gets 12.5, 13.5 and 14.5, so no field is zero and no two
            // fields of a tool are equal. The numbers are complete before the record below is made
            // from them.
            for (std::size_t field = 0; field < tools[index].table->fieldCount; ++field)
                numbers[index].push_back(12.5 + static_cast<double>(field));
            records.push_back({tools[index].table->identifier, LuminarAppVersion::luminarAI, numbers[index],
                               "Sky 12.jpg", "/Users/me/Pictures/Skies/Sky 12.jpg"});
        }
    }
    // Index i in these three vectors belongs to one tool. Adding a tool to the list in the
    // constructor is enough, since the other two are filled from it.
    std::vector<Tool> tools;
    std::vector<std::vector<double>> numbers;
    std::vector<ToolRecordView> records;
};

// Gives the encoder a root object with the single key EffectsArray. It holds a reference only, so
// the list has to outlive the encoding.
struct EffectsDocument {
    const std::vector<LuminarEffect>& effects;
    void encode(PlistKeyedEncoder& encoder) const { encoder.encode("EffectsArray", effects); }
};

std::vector<LuminarEffect> allEffects(const Stack& stack) {
    std::vector<LuminarEffect> effects;
    // The inner loop keeps the list returned by the tool alive until it ends and nothing else uses
    // that list, so its effects can be moved out instead of copied.
    for (std::size_t index = 0; index < stack.tools.size(); ++index)
        for (LuminarEffect& effect : stack.tools[index].effects(&stack.records[index]))
            effects.push_back(std::move(effect));
    return effects;
}

void BM_ToolLayersToXML(benchmark::State& state) {
    // Built outside the loop, so making the tables' records is not timed.
    const Stack stack;
    for (auto _ : state) {
        // Kept in a named variable because EffectsDocument refers to it during the encoding on the
        // next line.
        const std::vector<LuminarEffect> effects = allEffects(stack);
        benchmark::DoNotOptimize(encodeLuminarStateText(EffectsDocument{effects}, "unrepresentable"));
    }
}
BENCHMARK(BM_ToolLayersToXML)->Unit(benchmark::kMicrosecond);

struct Entry {
    std::string effect;
    std::string key;
    double value;
};

void BM_FormattedEntries(benchmark::State& state) {
    const Stack stack;
    std::vector<Entry> entries;
    // The entries copy their strings because the effect list lives only as long as this loop. A
    // parameter without a number is entered as 0, so it still yields a formatted line.
    for (const LuminarEffect& effect : allEffects(stack))
        for (const auto& [key, parameter] : effect.Parameters)
            entries.push_back({effect.Identifier, key, parameter.value.value_or(0)});
    fmt::memory_buffer buffer;
    for (auto _ : state) {
        // A fresh unsorted copy for each iteration. Sorting entries in place would hand every
        // iteration after the first an already sorted input. The copy is part of the measured
        // time.
        std::vector<Entry> sorted = entries;
        // Orders by effect first and by key within it, so the parameters of one effect stay
        // together.
        std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.effect, a.key) < std::tie(b.effect, b.key);
        });
        // Clearing keeps the capacity, so once the buffer has grown to full size later iterations
        // format without allocating for it.
        buffer.clear();
        for (const Entry& entry : sorted)
            fmt::format_to(std::back_inserter(buffer),
                           "<key>{}</key><dict><key>OptionalDataType</key><integer>0</integer>"
                           "<key>Value</key><real>{}</real></dict>\n",
                           entry.key, entry.value);
        benchmark::DoNotOptimize(buffer.data());
    }
    // The number of parameters formatted per iteration, which lets the time be read per entry.
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_FormattedEntries)->Unit(benchmark::kMicrosecond);

} // namespace
