/*
 * Does the arithmetic on a pair of width and height: exchanging, rounding, aspect fitting, the
 * extent of a freely rotated rectangle, and the text forms. The methods leave the size they are
 * called on unchanged and return new values. A zero side can lead to infinity or NaN on the way,
 * which aspectRatio and fitting turn into defined results.
 */
#include "core/Geometry/Size.h"

#include "core/Geometry/Point.h"
#include "core/Utils/TextScanner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quor {

Size Size::rotated(Rotation90 rotation) const {
    return swapsDimensions(rotation) ? Size{height, width} : *this;
}

Size Size::flooredPair() const {
    return {std::floor(width), std::floor(height)};
}

double Size::aspectRatio() const {
    if (width == 0.0)
        return 0.0;
    if (height == 0.0)
        return std::numeric_limits<double>::infinity();
    return width / height;
}

double Size::widthForHeight(double h) const {
    return h * aspectRatio();
}

double Size::heightForWidth(double w) const {
    return w / aspectRatio();
}

Size Size::fitting(double maxDimension) const {
    return fitting(Size{maxDimension, maxDimension});
}

// 400 × 200 into 100 × 100 has the ratios 0.25 and 0.5, takes 0.25 and becomes 100 × 50.
Size Size::fitting(const Size& bounding) const {
    // Aspect fit: one scale for both axes, the smaller of the two that keep the size inside.
    const double scale = std::min(bounding.width / width, bounding.height / height);
    Size result{width * scale, height * scale};
    // 0 × 0 in a positive bound gives an infinite scale, and 0 · infinity is NaN, hence the zero
    // size. 0 × 200 in 100 × 100 has the finite scale 0.5 and stays 0 × 100.
    if (std::isnan(result.width) || std::isnan(result.height))
        return Size::zero();
    return result;
}

Size Size::boundingSize(double angle) const {
    const double c = std::cos(angle);
    const double s = std::abs(std::sin(angle));
    return {c * width + s * height, s * width + c * height};
}

Size Size::rotationMargins(double angle) const {
    const double c = std::cos(angle);
    const double s = std::abs(std::sin(angle));
    return {(c * width + s * height - width) * 0.5, (s * width + c * height - height) * 0.5};
}

// A width of 100 at 30° gives (0, 50); a height of 80 at −30° gives (40, 0), the minus sign
// cancelling the negative sine.
Size Size::rotationOffset(double angle) const {
    if (angle >= 0)
        return {0.0, width * std::sin(angle)};
    return {-height * std::sin(angle), 0.0};
}

std::string Size::shortDescription(double precision) const {
    const int n = detail::shortFormDecimals(precision);
    return fmt::format("\u2194\uFE0E:{:.{}f} \u2195\uFE0E:{:.{}f}", width, n, height, n);
}

std::optional<Size> Size::fromBraceString(std::string_view text) {
    TextScanner scanner(text);
    if (!scanner.scanString("{"))
        return std::nullopt;
    const auto w = scanner.scanFloat();
    if (!w || !scanner.scanString(","))
        return std::nullopt;
    const auto h = scanner.scanFloat();
    if (!h || !scanner.scanString("}") || !scanner.isAtEnd())
        return std::nullopt;
    return Size{*w, *h};
}

} // namespace quor
