/*
 * Turns neutral curve points, a color mix, a color tag and a status flag into the fragments a
 * Lightroom writer places in its output. The functions share no state and can be called in any
 * order. Curve output passes through one integer conversion that can refuse a coordinate, and a
 * refused coordinate drops its whole point, so x and y always stay paired.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopWriters.h"

#include "core/Utils/Extensions/Numeric.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

namespace quor::lightroom_develop {

namespace {

// value × 255 truncated toward zero, or nothing when that does not fit 64 bits (or is not finite).
std::optional<std::int64_t> scaledCoordinate(double value) {
    const double scaled = std::trunc(value * 255.0);
    // The upper bound is exclusive because 2^63 is exact as a double but one past the largest
    // 64-bit integer; casting it would be undefined.
    if (!std::isfinite(scaled) || scaled < -9223372036854775808.0 || scaled >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(scaled);
}

} // namespace

std::string curveText(std::string_view name, const std::vector<CurvePoint>& points) {
    std::string numbers;
    for (std::size_t index = 0; index < points.size(); ++index) {
        const CurvePoint& point = points[index];
        // The comparison is with the neighbour in the input, not with the last point written, so a
        // point also goes when that neighbour was itself skipped.
        if (index > 0 && point.x == points[index - 1].x)
            continue;
        if (std::isnan(point.x) || point.x > 1.005)
            continue;
        const auto x = scaledCoordinate(point.x);
        const auto y = scaledCoordinate(point.y);
        if (!x || !y)
            continue;
        // Testing the text rather than the index avoids a leading comma when the first points were
        // skipped.
        if (!numbers.empty())
            numbers += ",\n";
        // The point (0.5, 0.75) gives 127 and 191. An x of 1.004 scales to 256 and is capped at
        // 255; y has no cap, so 1.5 gives 382.
        fmt::format_to(std::back_inserter(numbers), "{},\n{}", std::min<std::int64_t>(*x, 255), *y);
    }
    return fmt::format("{} = {{ {} }}", name, numbers);
}

std::vector<CurvePoint> withoutRepeatedX(const std::vector<CurvePoint>& points) {
    std::vector<CurvePoint> kept;
    kept.reserve(points.size());
    for (std::size_t index = 0; index < points.size(); ++index) {
        if (index > 0 && points[index].x == points[index - 1].x)
            continue;
        kept.push_back(points[index]);
    }
    return kept;
}

std::vector<std::string> grayMixerText(const ColorMix& mix) {
    const std::pair<std::string_view, double> channels[] = {
        {"GrayMixerAqua", mix.cyanValue},     {"GrayMixerBlue", mix.blueValue},
        {"GrayMixerGreen", mix.greenValue},   {"GrayMixerMagenta", mix.magentaValue},
        {"GrayMixerOrange", mix.orangeValue}, {"GrayMixerPurple", mix.purpleValue},
        {"GrayMixerRed", mix.redValue},       {"GrayMixerYellow", mix.yellowValue},
    };
    std::vector<std::string> lines;
    lines.reserve(8);
    for (const auto& [key, value] : channels) {
        if (std::isnan(value))
            continue;
        lines.push_back(fmt::format("{} =  {:.0f}", key, clamped(value, -100.0, 100.0)));
    }
    return lines;
}

std::string lightroomColorLabel(PhotoColorTag tag) {
    switch (tag) {
    case PhotoColorTag::red:
        return "Red";
    case PhotoColorTag::yellow:
        return "Yellow";
    case PhotoColorTag::green:
        return "Green";
    case PhotoColorTag::blue:
        return "Blue";
    case PhotoColorTag::purple:
        return "Purple";
    default:
        return "";
    }
}

std::int64_t lightroomPickValue(PhotoStatusFlag flag) {
    // The stored number is the enumerator's own value, so renumbering PhotoStatusFlag would change
    // what is written.
    return static_cast<std::int64_t>(flag);
}

} // namespace quor::lightroom_develop
