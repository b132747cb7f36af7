#pragma once

// One control point of a tone curve, as Aperture archives it in its adjustment data.

namespace quor {

struct DGControlPoint {
    // Points closer than this are taken as one.
    static constexpr double LIMIT = 0.01;

    double x = 0;
    double y = 0;
    bool _editable = false;

    bool operator==(const DGControlPoint&) const = default;
};

} // namespace quor
