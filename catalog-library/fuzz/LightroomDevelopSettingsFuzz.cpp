// Reads arbitrary bytes as a version's develop-settings text: the parse either gives a settings
// value or a LightroomError, never anything else, and never takes more than 100 ms of processor time; the
// curves read from the same text never fail.
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/fuzz/ThreadCpuTime.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto start = quor::fuzz::threadCpuTime();
    try {
        const auto settings = quor::lightroom_develop::asSettings(text);
        (void)settings.isIdentityCropAndStraighten();
    } catch (const quor::LightroomError&) {
    }
    (void)quor::lightroom_develop::toneCurvePoints(text);
    (void)quor::lightroom_develop::redToneCurvePoints(text);
    const auto elapsed = quor::fuzz::threadCpuTime() - start;
    if (elapsed > std::chrono::milliseconds(100)) {
        std::fprintf(
            stderr, "slow input: %lld ms for %zu bytes\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
            size);
        std::abort();
    }
    return 0;
}
