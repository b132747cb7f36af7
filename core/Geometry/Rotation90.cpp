/*
 * Converts quarter turns between the enum and raw values, degrees, radians, Exif orientations and
 * JSON. The readers differ in strictness: raw values and JSON refuse anything but an exact match,
 * whereas the degree and Exif readers fall back to no rotation. Nearest-angle reading first snaps
 * to a multiple of 90 and then reuses the degree reader. Turn direction has its own pair of text
 * and JSON conversions.
 */
#include "core/Geometry/Rotation90.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace quor {

std::string_view description(Rotation90 rotation) {
    switch (rotation) {
    case Rotation90::noRotation:
        return "no Rotation";
    case Rotation90::rotation90:
        return "90deg";
    case Rotation90::rotation180:
        return "180deg";
    case Rotation90::rotation270:
        return "270deg";
    }
    return "no Rotation";
}

std::optional<Rotation90> rotation90FromRawValue(std::int64_t value) {
    switch (value) {
    case 0:
        return Rotation90::noRotation;
    case 90:
        return Rotation90::rotation90;
    case 180:
        return Rotation90::rotation180;
    case 270:
        return Rotation90::rotation270;
    default:
        return std::nullopt;
    }
}

// Nothing comes back only when no angle is given; an angle that is no quarter turn, such as 45,
// reads as no rotation. Without modulo360, -90 and 450 do so too.
std::optional<Rotation90> rotation90FromDegrees(std::optional<std::int64_t> degrees, DegreesReading reading) {
    if (!degrees)
        return std::nullopt;
    std::int64_t angle = *degrees;
    if (reading == DegreesReading::modulo360) {
        // The remainder keeps the sign of the angle, so -90 stays -90 and needs the 360 added to
        // become 270; 450 gives 90 directly.
        angle %= 360;
        if (angle < 0)
            angle += 360;
    }
    switch (angle) {
    case 90:
        return Rotation90::rotation90;
    case 180:
        return Rotation90::rotation180;
    case 270:
        return Rotation90::rotation270;
    default:
        return Rotation90::noRotation;
    }
}

std::optional<Rotation90> nearestRotation90(double degrees) {
    if (!std::isfinite(degrees))
        return std::nullopt;
    // remainder gives the signed distance to the nearest multiple of 90: 100 leaves 10 and gives
    // 90, -100 leaves -10 and gives -90, later read as 270. Halfway angles go to the even
    // multiple, so 45 gives 0 and 135 gives 180.
    const double multiple = std::round(degrees - std::remainder(degrees, 90.0));
    // Converting a double beyond the 64-bit range is undefined, so the limit sits just under the
    // largest value, about 9.22e18.
    if (std::fabs(multiple) > 9.0e18)
        return std::nullopt;
    return rotation90FromDegrees(static_cast<std::int64_t>(multiple), DegreesReading::modulo360);
}

Rotation90 rotation90FromExifOrientation(std::optional<std::int64_t> orientation) {
    if (!orientation)
        return Rotation90::noRotation;
    // Mirroring is dropped: the mirrored orientations 4, 5 and 7 read like 3, 6 and 8, and 2 reads
    // as no rotation.
    switch (*orientation) {
    case 3:
    case 4:
        return Rotation90::rotation180;
    case 5:
    case 6:
        return Rotation90::rotation90;
    case 7:
    case 8:
        return Rotation90::rotation270;
    default:
        return Rotation90::noRotation;
    }
}

Rotation90 inverted(Rotation90 rotation) {
    switch (rotation) {
    case Rotation90::rotation90:
        return Rotation90::rotation270;
    case Rotation90::rotation270:
        return Rotation90::rotation90;
    // No turn and a half turn undo themselves.
    default:
        return rotation;
    }
}

double radians(Rotation90 rotation) {
    switch (rotation) {
    case Rotation90::noRotation:
        return 0.0;
    case Rotation90::rotation90:
        return std::numbers::pi / 2.0;
    case Rotation90::rotation180:
        return std::numbers::pi;
    case Rotation90::rotation270:
        // Three quarters of a turn stays positive, about 4.712, and is not folded to a negative
        // quarter.
        return 3.0 * std::numbers::pi / 2.0;
    }
    return 0.0;
}

bool swapsDimensions(Rotation90 rotation) {
    return rotation == Rotation90::rotation90 || rotation == Rotation90::rotation270;
}

void to_json(nlohmann::json& json, Rotation90 rotation) {
    json = rawValue(rotation);
}

void from_json(const nlohmann::json& json, Rotation90& rotation) {
    // A floating-point 90.0 is refused as well. The output is assigned last, so a failed read
    // leaves it untouched.
    if (!json.is_number_integer())
        throw nlohmann::json::type_error::create(302, "Rotation90 is stored as an integer", &json);
    const auto value = rotation90FromRawValue(json.get<std::int64_t>());
    if (!value)
        throw nlohmann::json::other_error::create(
            501, "Cannot initialize Rotation90 from invalid Int value " + json.dump(), &json);
    rotation = *value;
}

std::string_view toString(RotationDirection direction) {
    return direction == RotationDirection::CCW ? "CCW" : "CW";
}

std::optional<RotationDirection> rotationDirectionFromRawValue(std::string_view text) {
    // The match is exact, including case: "ccw" gives nothing.
    if (text == "CCW")
        return RotationDirection::CCW;
    if (text == "CW")
        return RotationDirection::CW;
    return std::nullopt;
}

void to_json(nlohmann::json& json, RotationDirection direction) {
    json = std::string(toString(direction));
}

void from_json(const nlohmann::json& json, RotationDirection& direction) {
    if (!json.is_string())
        throw nlohmann::json::type_error::create(302, "RotationDirection is stored as a text", &json);
    const auto value = rotationDirectionFromRawValue(json.get_ref<const std::string&>());
    if (!value)
        throw nlohmann::json::other_error::create(
            501, "Cannot initialize RotationDirection from invalid String value " + json.dump(), &json);
    direction = *value;
}

} // namespace quor
