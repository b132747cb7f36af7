#pragma once

#include "core/Geometry/Rotation90.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

// A width and a height, double precision (the value type of the platform's 2-D geometry).
struct Size {
    double width = 0.0;
    double height = 0.0;

    bool operator==(const Size&) const = default;

    static constexpr Size zero() { return {}; }

    // Width and height exchanged for the quarter turns 90 and 270, unchanged otherwise.
    Size rotated(Rotation90 rotation) const;

    // Both numbers rounded down.
    Size flooredPair() const;

    // width ÷ height; 0 when the width is 0 (tested first), +infinity when the height is 0.
    double aspectRatio() const;
    double widthForHeight(double height) const;
    double heightForWidth(double width) const;
    // The largest size of this aspect ratio that fits an L × L square (scaling up or down).
    Size fitting(double maxDimension) const;
    // The largest size of this aspect ratio that fits the bounding size (scaling up or down).
    Size fitting(const Size& bounding) const;

    // Free rotation by an angle in radians.
    Size boundingSize(double rotatedBy) const;
    // Half of what the rotation adds on each axis.
    Size rotationMargins(double angle) const;
    // (0, w·sin a) for a ≥ 0, (−h·sin a, 0) otherwise.
    Size rotationOffset(double angle) const;

    // "↔︎:4.00 ↕︎:3.00" (arrows followed by the text-presentation selector), for log messages.
    std::string shortDescription(double precision) const;

    // Reads the brace form "{w, h}" (white space between parts allowed); nothing when malformed or
    // followed by other text.
    static std::optional<Size> fromBraceString(std::string_view text);
};

} // namespace quor
