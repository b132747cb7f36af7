// Reading Lightroom develop-settings texts into AdobeDevelopSettings: texts per second and MB/s of
// the parser against the fifteen ICU replacement steps (with the JSON parse and the same decoding)
// in the same run, on the eight texts of the real Lightroom 5 catalog, on generated mask texts of 20,
// 35 and 50 KB as current Lightroom Classic writes them, and on a text holding one long token
// (2.5 KB to 40 KB for the steps, up to 640 KB for the parser) to show how each grows with its
// length. The ratio is the steps' time per text over the parser's.
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/tests/support/LightroomDevelopRegexOracle.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& lightroom5Texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(QUOR_DEVELOP_DATA_DIR)) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream content;
            content << file.rdbuf();
            result.push_back(content.str());
        }
        return result;
    }();
    return texts;
}

const std::string requiredEntries =
    "LensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\nProcessVersion = \"11.0\"";

// A develop text with mask corrections of about `bytes` bytes: each correction holds a brush mask
// with its dabs and an image mask, as current Lightroom Classic writes them.
std::string maskText(std::size_t bytes) {
    std::string text = "s = { Exposure2012 = 0.35,\nPaintBasedCorrections = { ";
    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 100000;
    };
    int correction = 0;
    while (text.size() < bytes) {
        if (correction++)
            text += ",\n";
        text += "{ CorrectionActive = true,\nCorrectionAmount = 1,\nCorrectionMasks = { { CenterWeight = "
                "0,\nDabs = { ";
        for (int dab = 0; dab < 60; ++dab) {
            if (dab)
                text += ",\n";
            text += "\"d 0." + std::to_string(next()) + " 0." + std::to_string(next()) + "\"";
        }
        text += " },\nFlow = 1,\nMaskActive = true,\nMaskBlendMode = 0,\nMaskID = \"" +
                std::to_string(next()) + "\",\nMaskValue = 1,\nRadius = 0.0" + std::to_string(next()) +
                ",\nWhat = \"Mask/Paint\" } },\nCorrectionName = \"Brush " + std::to_string(correction) +
                "\",\nLocalBlacks2012 = 0,\nLocalClarity = 0,\nLocalContrast = 0,\nLocalExposure2012 = 0.2" +
                std::to_string(correction % 10) + ",\nLocalSaturation = 0,\nWhat = \"Correction\" }";
    }
    text += " },\n" + requiredEntries + " }";
    return text;
}

std::string longTokenText(std::size_t length) {
    return "s = { CameraProfile = \"" + std::string(length, 'a') + "\",\n" + requiredEntries + " }";
}

void parser(benchmark::State& state, const std::vector<std::string>& texts) {
    std::size_t bytes = 0;
    for (const auto& text : texts)
        bytes += text.size();
    for (auto _ : state) {
        for (const auto& text : texts) {
            auto settings = quor::lightroom_develop::asSettings(text);
            benchmark::DoNotOptimize(settings);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void replacementSteps(benchmark::State& state, const std::vector<std::string>& texts) {
    std::size_t bytes = 0;
    for (const auto& text : texts)
        bytes += text.size();
    for (auto _ : state) {
        for (const auto& text : texts) {
            const auto json = quor::testing::regexLuaTextToJSON(text);
            nlohmann::json object = nlohmann::json::parse(json.value_or(""), nullptr, false);
            if (!object.is_discarded()) {
                try {
                    auto settings = quor::AdobeDevelopSettings::decode(object);
                    benchmark::DoNotOptimize(settings);
                } catch (const quor::AdobeDevelopSettingsDecodingError&) {
                }
            }
            benchmark::DoNotOptimize(object);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

const std::vector<std::string>& maskTexts() {
    static const std::vector<std::string> texts = {maskText(20 * 1024), maskText(35 * 1024),
                                                   maskText(50 * 1024)};
    return texts;
}

void BM_Lightroom5_Parser(benchmark::State& state) {
    parser(state, lightroom5Texts());
}
void BM_Lightroom5_ReplacementSteps(benchmark::State& state) {
    replacementSteps(state, lightroom5Texts());
}
void BM_MaskTexts_Parser(benchmark::State& state) {
    parser(state, maskTexts());
}
void BM_MaskTexts_ReplacementSteps(benchmark::State& state) {
    replacementSteps(state, maskTexts());
}

void BM_LongToken_Parser(benchmark::State& state) {
    parser(state, {longTokenText(static_cast<std::size_t>(state.range(0)))});
}
void BM_LongToken_ReplacementSteps(benchmark::State& state) {
    replacementSteps(state, {longTokenText(static_cast<std::size_t>(state.range(0)))});
}

} // namespace

BENCHMARK(BM_Lightroom5_Parser);
BENCHMARK(BM_Lightroom5_ReplacementSteps);
BENCHMARK(BM_MaskTexts_Parser);
BENCHMARK(BM_MaskTexts_ReplacementSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongToken_Parser)->RangeMultiplier(4)->Range(2560, 655360);
BENCHMARK(BM_LongToken_ReplacementSteps)
    ->RangeMultiplier(4)
    ->Range(2560, 40960)
    ->Unit(benchmark::kMillisecond);
