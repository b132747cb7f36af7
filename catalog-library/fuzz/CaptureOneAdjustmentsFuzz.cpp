// A Capture One variant's adjustment stack built from fuzzed layer columns: the crop, the rotation,
// the five levels texts, the five curves and the white balance of the combined and default layers,
// over a master of fuzzed size, raw or not. The first 26 bytes give the numbers (rotation, width and
// height as doubles, the flip code, whether the master is raw), the rest is cut at line breaks into
// the texts. Nothing may crash or read out of bounds; the stack's description, the crop rectangle and
// the levels texts the writer makes from a built stack must come out whatever the columns held.

#include "catalog-library/Catalogs/Families/CaptureOne/Adjustments/CaptureOneImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace quor;
namespace co = capture_one_adjustments;

namespace {

double number(const std::uint8_t* data) {
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

ZVARIANTLAYERINFO layerInfo(std::int64_t entity) {
    ZVARIANTLAYERINFO info;
    info.variantlayer = ZVARIANTLAYER::defaultLayer(entity, entity, 1, 1, "film", "profile");
    info.variant.Z_PK = 1;
    return info;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t header = 26;
    if (size < header)
        return 0;
    const double rotation = number(data);
    const double width = number(data + 8);
    const double height = number(data + 16);
    const std::int64_t flip = static_cast<std::int8_t>(data[24]);
    const bool raw = (data[25] & 1) != 0;

    std::vector<std::string> texts;
    const std::string rest(reinterpret_cast<const char*>(data) + header, size - header);
    std::size_t start = 0;
    while (start <= rest.size() && texts.size() < 13) {
        const std::size_t end = rest.find('\n', start);
        texts.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    texts.resize(13);
    // An empty text stands for NULL, so that both are met.
    const auto column = [&](std::size_t index) -> std::optional<std::string> {
        return texts[index].empty() ? std::nullopt : std::optional<std::string>(texts[index]);
    };

    ZVARIANTLAYERINFO combined = layerInfo(20);
    ZVARIANTLAYERINFO defaults = layerInfo(18);
    ZVARIANTLAYER& layer = combined.variantlayer;
    layer.ZROTATION = rotation;
    layer.ZFLIP = flip;
    layer.ZCROP = column(0);
    layer.ZCROPOUTSIDEIMAGE = (data[25] & 2) != 0;
    layer.ZLEVELSSHADOW = column(1);
    layer.ZLEVELSHIGHLIGHT = column(2);
    layer.ZMIDTONE = column(3);
    layer.ZLEVELSTARGETSHADOW = column(4);
    layer.ZLEVELSTARGETHIGHLIGHT = column(5);
    layer.ZGRADATIONCURVE = column(6);
    layer.ZGRADATIONCURVERED = column(7);
    layer.ZGRADATIONCURVEGREEN = column(8);
    layer.ZGRADATIONCURVEBLUE = column(9);
    layer.ZGRADATIONCURVEY = column(10);
    layer.ZWHITEBALANCE = column(11);
    defaults.variantlayer.ZWHITEBALANCE = column(12);
    defaults.variantlayer.ZROTATION = (data[25] & 4) != 0 ? rotation : 0.0;

    CaptureOneVersionDefinition version("V", "M");
    version._masterFileWidth = width;
    version._masterFileHeight = height;
    version._pixelWidth = width;
    version._pixelHeight = height;
    version._hasRawMaster = raw;
    version._masterPath = raw ? "/nowhere/a.CR2" : "/nowhere/a.jpg";
    version.buildAdjustments(combined, defaults);

    const auto stack = version.adjustments();
    if (!stack)
        return 0;
    (void)stack->description();
    const auto straighten = stack->straightenAdjustment();
    if (const auto crop = stack->cropAdjustment()) {
        const auto turn = rotation90FromRawValue(static_cast<std::int64_t>(data[24] % 4) * 90);
        (void)co::captureOneCropRect(*crop, turn,
                                     straighten ? std::optional<double>(straighten->rotation) : std::nullopt);
    }
    if (const auto develop = stack->developAdjustment(); develop && develop->levels) {
        for (const auto& tuple :
             {co::captureOneLowInputs(*develop->levels), co::captureOneLowOutputs(*develop->levels),
              co::captureOneHighInputs(*develop->levels), co::captureOneHighOutputs(*develop->levels),
              co::captureOneMidtones(*develop->levels)})
            (void)co::captureOneLevelsText(tuple);
    }
    return 0;
}
