// Synthesises the develop-settings text of adjustment stacks whose every number is drawn from the
// input, with NaN, the infinities and 1e300 made likely: the text never holds "nan" or "inf", it
// always parses, and the cropped width is a number or "uncropped". Build with
// -DQUOR_SANITIZE=address as well to run it under UndefinedBehaviorSanitizer.
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSynthesis.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Picks one of three sources: a quarter of the choices take a special value, a quarter a number
// from -200 to 200, and half a raw bit pattern. Once the input has run out the provider returns
// the lower bound of each range, so both draws give 0 and the result is the first special, NaN.
double anyDouble(FuzzedDataProvider& data) {
    static constexpr double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         1e300,
                                         -1e300,
                                         0.0,
                                         -0.0,
                                         9223372036854775808.0,
                                         std::numeric_limits<double>::denorm_min()};
    const auto choice = data.ConsumeIntegralInRange<int>(0, 3);
    if (choice == 0)
        return special[data.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
    if (choice == 1)
        return data.ConsumeFloatingPointInRange<double>(-200, 200);
    // Near the end of the input fewer than 8 bytes may come back. They fill the start of the value
    // and the rest stays zero. An empty vector may have a null data pointer, which memcpy must not
    // be given.
    const auto bytes = data.ConsumeBytes<std::uint8_t>(8);
    double value = 0;
    if (!bytes.empty())
        std::memcpy(&value, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof value));
    return value;
}

// Absent when the coin is false, which is also what an input that has run out gives.
std::optional<double> maybeDouble(FuzzedDataProvider& data) {
    return data.ConsumeBool() ? std::optional<double>(anyDouble(data)) : std::nullopt;
}

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s\n%s\n", what, text.c_str());
    std::abort();
}

// The word at the start of a token: "nan" in "-nan" or "=  nan", not in "LuminanceNoiseReduction".
bool holdsWord(const std::string& text, const char* word) {
    // A match inside a word must not end the search. In "Luminance = nan" the first "nan" is at 4,
    // after the letter "i", and is skipped; the one at 12 follows a space and counts. The cast is
    // needed because isalpha is undefined for negative char values.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        if (at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1])))
            return true;
    return false;
}

quor::ColorMix anyMix(FuzzedDataProvider& data) {
    quor::ColorMix mix;
    mix.type = static_cast<quor::ColorMixType>(data.ConsumeIntegralInRange<int>(0, 2));
    for (double* channel : {&mix.redValue, &mix.orangeValue, &mix.yellowValue, &mix.greenValue,
                            &mix.blueValue, &mix.purpleValue, &mix.magentaValue, &mix.cyanValue})
        *channel = anyDouble(data);
    return mix;
}

// Zero to eight points, so the empty curve occurs. The points are neither sorted nor kept apart,
// and a coordinate may be NaN.
quor::CurvePoints anyCurve(FuzzedDataProvider& data) {
    std::vector<quor::CurvePoint> points(data.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (auto& point : points) {
        point.x = anyDouble(data);
        point.y = anyDouble(data);
    }
    return quor::CurvePoints(std::move(points));
}

} // namespace

// The order of the draws decides which bytes become which field, so adding or moving one changes
// what a saved input stands for. With an empty input each coin is false: the stack keeps its
// defaults, no image size is given and the synthesis still runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace quor;
    FuzzedDataProvider data(bytes, size);
    testing::StoredAdjustmentStack stack;
    if (data.ConsumeBool()) {
        PhotoDevelopmentAdjustment develop(CatalogType::Aperture);
        auto& light = develop.light;
        // The pointers lead into develop itself, so each of these fields is set or left absent
        // independently of the others.
        for (auto* value : {&light.exposure, &light.whites, &light.blacks, &light.brightness, &light.contrast,
                            &light.highlights, &light.midcontrast, &light.shadows, &develop.color.saturation,
                            &develop.color.vibrance, &develop.effects.clarity, &develop.effects.dehaze,
                            &develop.effects.texture})
            *value = maybeDouble(data);
        auto& wb = develop.color.wb;
        wb.isEnabled = data.ConsumeBool();
        wb.whiteBalance = data.ConsumeBool() ? WhiteBalance::custom : WhiteBalance::asShot;
        // One form of white balance per input, so the setters of different forms are not mixed.
        // The XYZ form takes a fixed triple and draws no numbers.
        switch (data.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            wb.setTemperature(maybeDouble(data));
            wb.setTint(maybeDouble(data));
            break;
        case 1:
            wb.setRGBTemperature(maybeDouble(data));
            wb.setRGBTint(maybeDouble(data));
            break;
        default:
            wb.setXYZCaptureOneRAW(XYZTriple{1, 1, 1});
            break;
        }
        if (data.ConsumeBool())
            develop.cameraWB.lightSource = EXIFLightSource::Flash;
        // The switch and the mix are drawn apart, so an enabled mixer without a drawn mix and a
        // disabled one with a mix both occur. The same holds for the curves below.
        develop.bwChannelMixer.isEnabled = data.ConsumeBool();
        if (data.ConsumeBool())
            develop.bwChannelMixer.bwColorMix = anyMix(data);
        develop.curves.isEnabled = data.ConsumeBool();
        if (data.ConsumeBool())
            develop.curves.rgbCurve = anyCurve(data);
        if (data.ConsumeBool())
            develop.curves.redCurve = anyCurve(data);
        if (data.ConsumeBool())
            develop.vignetting = CreativeVignetting{data.ConsumeBool(),
                                                    maybeDouble(data),
                                                    maybeDouble(data),
                                                    maybeDouble(data),
                                                    maybeDouble(data),
                                                    maybeDouble(data),
                                                    VignettingType::ColorPriority};
        if (data.ConsumeBool())
            develop.devignetting = Devignetting{data.ConsumeBool(), maybeDouble(data), maybeDouble(data)};
        // Must follow the edits above: the stack takes the value of develop as it is here, and
        // later writes through light or wb would not reach it.
        stack._developAdjustment = develop;
    }
    if (data.ConsumeBool())
        stack._cropAdjustment = CropAdjustment(
            CatalogType::Aperture, data.ConsumeBool(), false, {anyDouble(data), anyDouble(data)},
            {anyDouble(data), anyDouble(data)}, {anyDouble(data), anyDouble(data)}, 0);
    if (data.ConsumeBool())
        stack._straightenAdjustment =
            StraightenAdjustment(CatalogType::Aperture, data.ConsumeBool(), anyDouble(data));
    const lightroom_develop::DevelopSynthesisVersion version{
        data.ConsumeBool(),
        data.ConsumeBool() ? std::optional<Size>(Size{anyDouble(data), anyDouble(data)}) : std::nullopt};
    // The settings hold a pointer to this object, so it has to outlive the synthesis call.
    const EyeMLModelContext models(CatalogType::Aperture);
    const lightroom_develop::DevelopSynthesisSettings settings{
        data.ConsumeBool(), static_cast<LRLibraryVersion>(data.ConsumeIntegralInRange<int>(0, 2)), &models};

    const auto result = lightroom_develop::synthesizeDevelopSettings(stack, version, settings);
    // Runs before the parse, so that a number of this kind is reported by its own message and not
    // as whatever the parser would say of it.
    if (holdsWord(result.text, "nan") || holdsWord(result.text, "inf"))
        fail("a number that is not finite was written", result.text);
    // Catches every standard exception, not just the parser's own error, so that the text is
    // printed along with the reason.
    try {
        (void)lightroom_develop::parseDevelopText(result.text);
    } catch (const std::exception& error) {
        fail(error.what(), result.text);
    }
    // strtod also reads "nan" and "inf", which isfinite then refuses. A cropped width must come
    // with a height, and that test stands before the dereference. For "uncropped" the height is
    // not looked at.
    if (result.croppedWidth != "uncropped") {
        const double width = std::strtod(result.croppedWidth.c_str(), nullptr);
        if (!std::isfinite(width) || !result.croppedHeight || !std::isfinite(*result.croppedHeight))
            fail("a cropped size that is not finite", result.croppedWidth);
    }
    return 0;
}
