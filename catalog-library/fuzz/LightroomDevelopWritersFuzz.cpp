// Writes curves and gray mixes made of arbitrary doubles (NaN and infinities included) into a
// develop-settings text and reads the text back: it always parses, every written point is the
// truncated point it came from, and every mixer line is its value limited to −100…100 and rounded
// to even. Build with -DQUOR_SANITIZE=address as well to run it under UndefinedBehaviorSanitizer.
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopWriters.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Overlays up to eight input bytes on a zero, so a short or exhausted input still gives a value:
// with no bytes left the result is 0.0.
double anyDouble(FuzzedDataProvider& data) {
    const auto bytes = data.ConsumeBytes<std::uint8_t>(8);
    double value = 0;
    // An empty vector may return a null data(), which memcpy must not be given even for a length
    // of zero.
    if (!bytes.empty())
        std::memcpy(&value, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof value));
    return value;
}

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s\n%s\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<quor::CurvePoint> points(provider.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (auto& point : points) {
        point.x = anyDouble(provider);
        point.y = anyDouble(provider);
    }
    quor::ColorMix mix;
    // The order must match that of the read array below, since both are walked with one index:
    // cyanValue is checked against GrayMixerAqua.
    double* channels[] = {&mix.cyanValue,   &mix.blueValue,   &mix.greenValue, &mix.magentaValue,
                          &mix.orangeValue, &mix.purpleValue, &mix.redValue,   &mix.yellowValue};
    for (double* channel : channels)
        *channel = anyDouble(provider);

    std::string text = "s = { " + quor::lightroom_develop::curveText("ToneCurvePV2012", points);
    for (const auto& line : quor::lightroom_develop::grayMixerText(mix))
        text += ",\n" + line;
    text += ",\nLensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\nProcessVersion = \"11.0\" }";

    quor::AdobeDevelopSettings settings;
    try {
        settings = quor::lightroom_develop::asSettings(text);
    } catch (const quor::LightroomError& error) {
        fail(error.what(), text);
    }

    // The points that must have been written, worked out independently.
    std::vector<std::int64_t> expected;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].x, y = points[i].y;
        // Compares with the preceding input point even if that one was itself left out; of x
        // values 0.5, 0.5, 0.5 only the first stays.
        if (i > 0 && x == points[i - 1].x)
            continue;
        // The negated comparison also drops NaN, and isfinite is still needed for an x of minus
        // infinity. A finite y has no such upper limit.
        if (!(x <= 1.005) || !std::isfinite(x) || !std::isfinite(y))
            continue;
        const long double sx = std::trunc(static_cast<long double>(x * 255.0));
        const long double sy = std::trunc(static_cast<long double>(y * 255.0));
        // Keeps the casts below within 64 bits, whose limit is about 9.22e18, and catches a y
        // whose product with 255 overflowed to infinity.
        if (std::fabs(sx) >= 9.2e18L || std::fabs(sy) >= 9.2e18L)
            continue;
        // Only x is capped: 1.004 gives 256.02, truncated to 256 and stored as 255, while a y of 2
        // stays 510.
        expected.push_back(std::min<std::int64_t>(static_cast<std::int64_t>(sx), 255));
        expected.push_back(static_cast<std::int64_t>(sy));
    }
    // The curve must be present even without points, as an empty list.
    if (!settings.ToneCurvePV2012 || *settings.ToneCurvePV2012 != expected)
        fail("curve points differ", text);

    const std::optional<std::int64_t>* read[] = {&settings.GrayMixerAqua,   &settings.GrayMixerBlue,
                                                 &settings.GrayMixerGreen,  &settings.GrayMixerMagenta,
                                                 &settings.GrayMixerOrange, &settings.GrayMixerPurple,
                                                 &settings.GrayMixerRed,    &settings.GrayMixerYellow};
    for (std::size_t i = 0; i < 8; ++i) {
        const double value = *channels[i];
        if (std::isnan(value)) {
            if (read[i]->has_value())
                fail("a mixer line for NaN", text);
            continue;
        }
        // NaN has to be gone by here, because it would pass both comparisons unchanged.
        const double limited = value < -100 ? -100 : value > 100 ? 100 : value;
        // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. An absent value compares
        // unequal, so a missing line fails too.
        if (*read[i] != static_cast<std::int64_t>(std::nearbyint(limited)))
            fail("mixer value differs", text);
    }
    return 0;
}
