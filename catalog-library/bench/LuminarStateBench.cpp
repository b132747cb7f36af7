// Luminar edit states. BM_AIStateRecords decodes a representative Luminar AI state (20 tool layers
// under one main layer, 300 parameters) into records, against BM_AIStatePlainTree, the house XML
// property-list parse of the same bytes into a plain tree (target: records at most 1.5 times the
// tree). BM_NeoRealTexts reads a mix of Neo real texts, against BM_ClassicStream, std::istringstream
// in the classic locale reading the same texts whole (target: at least 20 times faster).

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoState.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "platform/PropertyList/PropertyList.h"

#include <benchmark/benchmark.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quor;

// The index ends up both in the identifier and in plainIndex, so layers made with different
// indexes stay distinct: index 3 gives 4F2A9C1E-3.
LuminarAILayerState layer(std::string name, std::int64_t index) {
    LuminarAILayerState result;
    result.amount = 1;
    result.blendModeIdentifier = "Normal";
    result.effectsAmount = 1;
    result.enabled = true;
    result.identifier = "4F2A9C1E-" + std::to_string(index);
    result.layerIdentifier = "ProContrastAdjustmentLayer";
    result.name = std::move(name);
    result.plainIndex = index;
    return result;
}

// Built and rendered once, then shared, so both state benchmarks parse exactly the same bytes.
const std::string& aiStateText() {
    static const std::string text = [] {
        LuminarAILayerState main = layer("Develop", 0);
        // The sub-layer list is optional and has to be given a value before the loop can append
        // through it.
        main.subLayersStates.emplace();
        for (std::int64_t tool = 1; tool <= 20; ++tool) {
            LuminarAILayerState sub = layer("Tool " + std::to_string(tool), tool);
            LuminarEffect effect;
            effect.Identifier = "MIPLProContrastEffect";
            for (int p = 0; p < 15; ++p) {
                // Values run from 1.0 (tool 1, p 0) to 21.4 (tool 20, p 14); tool 3 with p 5 gives
                // 3.5. The keys P0 to P14 are unique within an effect, so all 15 entries are kept.
                LuminarEffectParameter parameter = LuminarEffectParameter::exposureParameter(0.1 * p + tool);
                parameter.name = "Parameter " + std::to_string(p);
                effect.Parameters.emplace("P" + std::to_string(p), parameter);
            }
            sub.effectsArray = std::vector<LuminarEffect>{effect};
            main.subLayersStates->push_back(sub);
        }
        LuminarAIState state;
        // The braces copy the main layer, so its 20 sub-layers have to be in place by now.
        state.layers = std::vector<LuminarAILayerState>{main};
        state.creationInfo = LuminarStateCreationInfo{"1234", "Mac", "1.5.1"};
        return state.stringRepresentation();
    }();
    return text;
}

// The text is fetched before the loop, which leaves only the decoding timed. Reporting bytes as
// iterations times text size gives a throughput comparable with the plain tree's.
void BM_AIStateRecords(benchmark::State& state) {
    const std::string& text = aiStateText();
    for (auto _ : state)
        benchmark::DoNotOptimize(LuminarAIState::fromText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AIStateRecords)->Unit(benchmark::kMicrosecond);

void BM_AIStatePlainTree(benchmark::State& state) {
    const std::string& text = aiStateText();
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::read(std::string_view(text)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AIStatePlainTree)->Unit(benchmark::kMicrosecond);

// Makes 1,000 texts from 100 rounds of ten shapes. Odd rounds use the shape as it stands; even
// rounds append the digit i % 10. Round 2 turns 0.5 into 0.52 and 1e3 into 1e32, so the digit may
// lengthen an exponent.
const std::vector<std::string>& realTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        const char* shapes[] = {"0",       "1",    "-12", "0.5",    "-0.25",
                                "100.000", "6500", "1e3", "2.5e-4", "33.333333"};
        for (int i = 0; i < 100; ++i)
            for (const char* shape : shapes)
                result.push_back(i % 2 ? std::string(shape) : std::string(shape) + std::to_string(i % 10));
        return result;
    }();
    return texts;
}

void BM_NeoRealTexts(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& text : realTexts())
            benchmark::DoNotOptimize(luminarNeoDouble(text));
    // Counts one item per text, 1,000 per iteration, as BM_ClassicStream does, so the two item
    // rates compare directly.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * realTexts().size()));
}
BENCHMARK(BM_NeoRealTexts)->Unit(benchmark::kMicrosecond);

void BM_ClassicStream(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : realTexts()) {
            std::istringstream stream(text);
            // The classic locale fixes the decimal point as a dot, whatever the global locale is.
            stream.imbue(std::locale::classic());
            double value = 0;
            // With noskipws a leading space makes the read fail instead of being passed over.
            stream >> std::noskipws >> value;
            // A text counts only if it was read to its end: "12 " would yield 12 but leave a
            // space, so the result would be 0. fail() is tested first because peek() on a stream
            // already at its end may itself set the fail bit.
            const bool whole = !stream.fail() && stream.peek() == std::char_traits<char>::eof();
            benchmark::DoNotOptimize(whole ? value : 0.0);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * realTexts().size()));
}
BENCHMARK(BM_ClassicStream)->Unit(benchmark::kMicrosecond);

} // namespace
