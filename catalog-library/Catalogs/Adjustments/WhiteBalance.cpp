/*
 * Maps white-balance presets to their display names and back, and recognises a tone curve that
 * changes nothing. The name switch serves both directions, so editing a text there also changes
 * what fromName accepts.
 */
#include "catalog-library/Catalogs/Adjustments/WhiteBalance.h"

#include <array>

namespace quor {

namespace {
// The presets fromName can find; one missing here would have a name but never be found by it.
constexpr std::array<WhiteBalance, 9> allCases = {
    WhiteBalance::custom,   WhiteBalance::asShot,   WhiteBalance::shade,       WhiteBalance::cloudy, WhiteBalance::auto_,
    WhiteBalance::daylight, WhiteBalance::tungsten, WhiteBalance::fluorescent, WhiteBalance::flash};

// Shared for the whole process, made once.
const DGControlPoint& startPoint()
{
    static const DGControlPoint point{0, 0, false};
    return point;
}
const DGControlPoint& endPoint()
{
    static const DGControlPoint point{1, 1, false};
    return point;
}
} // namespace

std::string_view white_balance::name(WhiteBalance whiteBalance)
{
    switch (whiteBalance) {
    case WhiteBalance::custom: return "Custom";
    case WhiteBalance::asShot: return "As Shot";
    case WhiteBalance::shade: return "Shade";
    case WhiteBalance::cloudy: return "Cloudy";
    case WhiteBalance::auto_: return "Auto";
    case WhiteBalance::daylight: return "Daylight";
    case WhiteBalance::tungsten: return "Tungsten";
    case WhiteBalance::fluorescent: return "Fluorescent";
    case WhiteBalance::flash: return "Flash";
    }
    return "";
}

std::optional<WhiteBalance> white_balance::fromName(std::string_view text)
{
    for (const WhiteBalance whiteBalance : allCases) {
        // The match is exact, including case and spaces: "As Shot" is found, "as shot" is not.
        if (name(whiteBalance) == text)
            return whiteBalance;
    }
    return std::nullopt;
}

bool isIdentityCurve(const std::vector<DGControlPoint>& curve)
{
    // Also protects the indexing below from empty and one-point curves. A straight curve with a
    // third point at (0.5, 0.5) does not count as identity.
    if (curve.size() != 2)
        return false;
    // Only x and y are compared; the points' third value is ignored.
    return curve[0].x == startPoint().x && curve[0].y == startPoint().y && curve[1].x == endPoint().x &&
           curve[1].y == endPoint().y;
}

} // namespace quor
