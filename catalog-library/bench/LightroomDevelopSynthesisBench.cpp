// Synthesising the develop-settings text of a full adjustment stack (every section on: light,
// colour, custom white balance, effects, four curves, both vignettes, crop with straighten), against
// the least work that yields the same text: the same entries, their numbers already worked out,
// formatted with one fmt::format_to each into one reused buffer, one sort of views into it and one
// join into a reused string. The ratio is the synthesis's time per text over the peer's.
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSynthesis.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quor;

CurvePoints curve(double lift) {
    return CurvePoints{
        {0, lift, false}, {0.25, 0.2 + lift, false}, {0.5, 0.55, false}, {0.75, 0.8, false}, {1, 1, false}};
}

const testing::StoredAdjustmentStack& fullStack() {
    static const testing::StoredAdjustmentStack stack = [] {
        testing::StoredAdjustmentStack s;
        PhotoDevelopmentAdjustment d(CatalogType::Aperture);
        d.light.exposure = 0.4567;
        d.light.contrast = 12.3;
        d.light.brightness = 5;
        d.light.highlights = -35.2;
        d.light.midcontrast = 4;
        d.light.shadows = 22.8;
        d.light.blacks = -6.1;
        d.light.whites = 9.9;
        d.color.saturation = 14;
        d.color.vibrance = -8;
        d.color.wb.isEnabled = true;
        d.color.wb.whiteBalance = WhiteBalance::custom;
        d.color.wb.setTemperature(6150.25);
        d.color.wb.setTint(12.5);
        d.effects.clarity = 18;
        d.effects.dehaze = 6;
        d.effects.texture = -3;
        d.curves.isEnabled = true;
        d.curves.rgbCurve = curve(0.02);
        d.curves.redCurve = curve(0.03);
        d.curves.greenCurve = curve(0.01);
        d.curves.blueCurve = curve(0.04);
        d.vignetting = CreativeVignetting{true, -25, 40, 60, 10, std::nullopt, VignettingType::ColorPriority};
        d.devignetting = Devignetting{true, 15, 45};
        s._developAdjustment = d;
        s._cropAdjustment =
            CropAdjustment(CatalogType::Aperture, true, false, {6000, 4000}, {3000, 2000}, {1000, 500}, 0);
        s._straightenAdjustment = StraightenAdjustment(CatalogType::Aperture, true, 1.5);
        return s;
    }();
    return stack;
}

const lightroom_develop::DevelopSynthesisVersion version{true, Size{6000, 4000}};
const lightroom_develop::DevelopSynthesisSettings settings{false, LRLibraryVersion::v10, nullptr};

// One entry of the peer: its number already known, or its text taken as it is.
struct PeerEntry {
    enum Kind { integer, twoDecimals, sixDecimals, numberList, literal } kind;
    std::string key;
    double value = 0;
    std::vector<long> numbers;
    std::string text;
};

// The entries of the synthesised text, split at ",\n" outside braces and classified.
std::vector<PeerEntry> peerEntries() {
    const std::string text =
        lightroom_develop::synthesizeDevelopSettings(fullStack(), version, settings).text;
    const std::string_view body = std::string_view(text).substr(8, text.size() - 11);
    std::vector<std::string> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t index = 0; index < body.size(); ++index) {
        if (body[index] == '{') {
            ++depth;
        } else if (body[index] == '}') {
            --depth;
        } else if (depth == 0 && body.compare(index, 2, ",\n") == 0 && body[index + 2] != ' ') {
            // A pair indented under the one before it belongs to the same entry.
            parts.emplace_back(body.substr(start, index - start));
            start = index + 2;
        }
    }
    parts.emplace_back(body.substr(start));
    std::vector<PeerEntry> entries;
    for (const auto& part : parts) {
        PeerEntry entry;
        const auto formatted = part.find(" =  ");
        const auto list = part.find(" = { ");
        if (formatted != std::string::npos) {
            entry.key = part.substr(0, formatted);
            const std::string number = part.substr(formatted + 4);
            entry.value = std::strtod(number.c_str(), nullptr);
            const auto point = number.find('.');
            entry.kind = point == std::string::npos       ? PeerEntry::integer
                         : number.size() - point - 1 == 2 ? PeerEntry::twoDecimals
                                                          : PeerEntry::sixDecimals;
        } else if (list != std::string::npos && part.find(",\n", list) != std::string::npos &&
                   part.find('=', list + 3) == std::string::npos) {
            entry.kind = PeerEntry::numberList;
            entry.key = part.substr(0, list);
            const char* cursor = part.c_str() + list + 5;
            char* end = nullptr;
            for (long value = std::strtol(cursor, &end, 10); end != cursor;
                 value = std::strtol(cursor, &end, 10)) {
                entry.numbers.push_back(value);
                cursor = end;
                while (*cursor == ',' || *cursor == '\n')
                    ++cursor;
            }
        } else {
            entry.kind = PeerEntry::literal;
            entry.text = part;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void BM_Synthesis(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto result = lightroom_develop::synthesizeDevelopSettings(fullStack(), version, settings);
        bytes += result.text.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Synthesis);

struct Peer {
    std::vector<PeerEntry> entries = peerEntries();
    fmt::memory_buffer buffer;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::vector<std::string_view> views;
    std::string text;

    const std::string& write() {
        buffer.clear();
        spans.clear();
        for (const auto& entry : entries) {
            const std::size_t begin = buffer.size();
            switch (entry.kind) {
            case PeerEntry::integer:
                fmt::format_to(std::back_inserter(buffer), "{} =  {}", entry.key,
                               static_cast<long long>(entry.value));
                break;
            case PeerEntry::twoDecimals:
                fmt::format_to(std::back_inserter(buffer), "{} =  {:.2f}", entry.key, entry.value);
                break;
            case PeerEntry::sixDecimals:
                fmt::format_to(std::back_inserter(buffer), "{} =  {:.6f}", entry.key, entry.value);
                break;
            case PeerEntry::numberList:
                fmt::format_to(std::back_inserter(buffer), "{} = {{ {} }}", entry.key,
                               fmt::join(entry.numbers, ",\n"));
                break;
            case PeerEntry::literal:
                fmt::format_to(std::back_inserter(buffer), "{}", entry.text);
                break;
            }
            spans.emplace_back(begin, buffer.size() - begin);
        }
        views.clear();
        for (const auto& [begin, length] : spans)
            views.emplace_back(buffer.data() + begin, length);
        std::sort(views.begin(), views.end());
        text.assign("s = { \n ");
        for (std::size_t index = 0; index < views.size(); ++index) {
            if (index > 0)
                text += ",\n";
            text += views[index];
        }
        text += " \n}";
        return text;
    }
};

void BM_FormatToOneBufferAndSort(benchmark::State& state) {
    Peer peer;
    if (peer.write() != lightroom_develop::synthesizeDevelopSettings(fullStack(), version, settings).text) {
        state.SkipWithError("the peer does not write the synthesised text");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto& text = peer.write();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FormatToOneBufferAndSort);

} // namespace

BENCHMARK_MAIN();
