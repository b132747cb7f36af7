// Reading the texts of 100,000 generated Capture One layers (five curves, five levels tuples, the
// white point, vignetting and crop) through the layer's own readers, against a naive reading of the
// same texts with std::regex and std::istringstream, in alternating pairs. The counters are the
// minimum, median and maximum ratio of the naive time over ours (target: at least 20).

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "core/bench/support/BenchTargets.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <locale>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quor;
using Clock = std::chrono::steady_clock;

constexpr int kLayers = 100'000;

// The fixed seed makes the texts repeatable from run to run. All the lambdas draw from the one
// generator, so adding, dropping or reordering a draw changes every text after it.
std::vector<ZVARIANTLAYER> makeLayers() {
    std::mt19937 random(66);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto curve = [&] {
        // Gives 2 to 6 points. At least two are needed because x is i / (points - 1): three points
        // get x 0.000, 0.500 and 1.000, while a single one would divide by zero.
        const int points = 2 + static_cast<int>(random() % 5);
        std::string text;
        for (int i = 0; i < points; ++i)
            text += fmt::format("{}{:.3f},{:.3f}", i ? ";" : "", double(i) / (points - 1), unit(random));
        return text;
    };
    // Only the first field varies, by up to 0.1 above the base. Shadows therefore stay at or below
    // 0.1 and highlights at or above 0.9, so the two never cross.
    const auto quad = [&](double base) {
        return fmt::format("{:.6f};{:.6f};{:.6f};{:.6f}", base + unit(random) * 0.1, base, base, base);
    };
    std::vector<ZVARIANTLAYER> layers(kLayers);
    for (auto& layer : layers) {
        layer.ZGRADATIONCURVE = curve();
        layer.ZGRADATIONCURVERED = curve();
        layer.ZGRADATIONCURVEGREEN = curve();
        layer.ZGRADATIONCURVEBLUE = curve();
        layer.ZGRADATIONCURVEY = curve();
        layer.ZLEVELSSHADOW = quad(0.0);
        layer.ZLEVELSHIGHLIGHT = quad(0.9);
        layer.ZMIDTONE = quad(0.0);
        layer.ZLEVELSTARGETSHADOW = quad(0.0);
        layer.ZLEVELSTARGETHIGHLIGHT = quad(0.9);
        layer.ZWHITEBALANCE = fmt::format("{:.6f};1.000000;{:.6f}", unit(random) + 0.5, unit(random) + 0.5);
        // The first field runs from -2 to 2, and the fields are separated by bars, not semicolons,
        // which is why the naive side needs a second separator.
        layer.ZLENSVIGNETTING = fmt::format("{:.6f}|0|{}|1", unit(random) * 4 - 2, random() % 2);
        layer.ZCROP = fmt::format("{:.6f};{:.6f};{:.6f};{:.6f}", unit(random), unit(random), unit(random),
                                  unit(random));
    }
    return layers;
}

// What one reading keeps, so that neither side can skip its work.
double ours(const std::vector<ZVARIANTLAYER>& layers) {
    double sum = 0;
    for (const auto& layer : layers) {
        // An absent curve adds nothing. For a present one the y of its last point is taken, the
        // same value curveEnd returns on the naive side.
        for (const auto& curve :
             {layer.rgbCurve(), layer.redCurve(), layer.greenCurve(), layer.blueCurve(), layer.lumaCurve()})
            if (curve)
                sum += curve->back().y;
        if (const auto levels = layer.levelsAdjustment())
            sum += levels->redChannel.mid().src;
        if (const auto white = layer.whiteBalanceXYZ())
            sum += (*white)[0];
        if (const auto vignetting = layer.creativeVignetting())
            sum += *vignetting->amount;
        sum += layer.hasCrop() ? 1 : 0;
    }
    return sum;
}

// The naive reader: regular expressions to cut the texts, a stream in the classic locale per number.
struct Naive {
    // Group 1 is the number before the comma, group 2 the one after it. The expressions are
    // members so that they are compiled once, when the reader is constructed, and not for each
    // text.
    std::regex point{R"(([^,;]+),([^,;]+))"};
    std::regex semicolon{";"};
    // The bar is escaped because it means alternation in a regular expression.
    std::regex bar{"\\|"};

    // The classic locale keeps the dot as decimal point whatever the global locale is. Text that
    // does not start with a number gives 0.
    static double number(const std::string& text) {
        std::istringstream stream(text);
        stream.imbue(std::locale::classic());
        double value = 0;
        stream >> value;
        return value;
    }
    std::vector<double> fields(const std::string& text, const std::regex& separator) const {
        std::vector<double> values;
        // The index -1 selects the pieces between the separators, so "0.5;1.0;0.7" yields three
        // values.
        for (std::sregex_token_iterator it(text.begin(), text.end(), separator, -1), end; it != end; ++it)
            values.push_back(number(*it));
        return values;
    }
    double curveEnd(const std::string& text) const {
        double last = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), point), end; it != end; ++it) {
            // The x is converted and dropped so that both numbers of every point are paid for.
            number((*it)[1].str());
            last = number((*it)[2].str());
        }
        return last;
    }
    // Every text is dereferenced and its fields indexed without a check, which relies on
    // makeLayers filling them all.
    double read(const std::vector<ZVARIANTLAYER>& layers) const {
        double sum = 0;
        for (const auto& layer : layers) {
            for (const auto* curve :
                 {&layer.ZGRADATIONCURVE, &layer.ZGRADATIONCURVERED, &layer.ZGRADATIONCURVEGREEN,
                  &layer.ZGRADATIONCURVEBLUE, &layer.ZGRADATIONCURVEY})
                sum += curveEnd(**curve);
            const auto S = fields(*layer.ZLEVELSSHADOW, semicolon);
            const auto H = fields(*layer.ZLEVELSHIGHLIGHT, semicolon);
            const auto m = fields(*layer.ZMIDTONE, semicolon);
            // The target tuples are parsed for their cost alone; their values do not enter the
            // sum.
            fields(*layer.ZLEVELSTARGETSHADOW, semicolon);
            fields(*layer.ZLEVELSTARGETHIGHLIGHT, semicolon);
            // The midpoint of shadow and highlight, shifted by the midtone times half their
            // distance: 0.05, 0.95 and 0.02 give 0.5 + 0.009 = 0.509.
            sum += (S[0] + H[0]) * 0.5 + m[0] * (H[0] - S[0]) * 0.5;
            sum += fields(*layer.ZWHITEBALANCE, semicolon)[0];
            sum += fields(*layer.ZLENSVIGNETTING, bar)[0] * 25;
            const auto crop = fields(*layer.ZCROP, semicolon);
            sum += crop[2] >= 0.001 && crop[3] >= 0.001 ? 1 : 0;
        }
        return sum;
    }
};

void BM_CaptureOneLayerTexts(benchmark::State& state) {
    // The layers and the compiled expressions are made before the loop, so neither enters the
    // timings.
    const auto layers = makeLayers();
    const Naive naive;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ours(layers));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(naive.read(layers));
        const auto end = Clock::now();
        // Naive time over ours: 1200 ms against 50 ms gives 24.
        ratios.push_back(std::chrono::duration<double>(end - middle).count() /
                         std::chrono::duration<double>(middle - start).count());
    }
    // Sorting puts the minimum first, the maximum last and, with five ratios, the median at index
    // 2.
    std::sort(ratios.begin(), ratios.end());
    state.counters["layers"] = kLayers;
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atLeast,
                              20);
}
// The fixed count gives exactly five pairs. The time the library reports per iteration covers both
// readings together, so the comparison lies in the counters.
BENCHMARK(BM_CaptureOneLayerTexts)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
