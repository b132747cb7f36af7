#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quor {

// A rotation by a multiple of 90 degrees; the raw value is the angle in degrees. Catalogs store
// orientations as EXIF codes, as angles or implicitly in crop rectangles; this is the one form the
// rest of the system works with. Mirroring is not represented.
enum class Rotation90 : int { noRotation = 0, rotation90 = 90, rotation180 = 180, rotation270 = 270 };

constexpr int rawValue(Rotation90 rotation) {
    return static_cast<int>(rotation);
}

// "no Rotation", "90deg", "180deg", "270deg".
std::string_view description(Rotation90 rotation);

// The case with exactly that raw value; nothing for any other value.
std::optional<Rotation90> rotation90FromRawValue(std::int64_t value);

// How an angle in whole degrees is read as a quarter turn. Catalogs differ: most store only 0, 90,
// 180 and 270, and whatever else they hold is no turn; some store angles that went round more than
// once or the other way.
enum class DegreesReading {
    // 90, 180 and 270 give their quarter turns; every other angle (0, 360, −90, 450, 45) no rotation.
    exact,
    // The angle is reduced modulo 360 first (−90 → 270, 450 → 90, 720 → 0), then read exactly.
    modulo360,
};

// The one reading of an angle in degrees as a quarter turn, `reading` saying which angles count. An
// absent angle gives nothing: a caller for which absence is no rotation takes
// value_or(Rotation90::noRotation).
std::optional<Rotation90> rotation90FromDegrees(std::optional<std::int64_t> degrees, DegreesReading reading);

// The quarter turn nearest to an angle in degrees that may hold a straightening besides (92 → 90,
// 135 → 180: a half goes to the even multiple of 90, as the IEEE remainder by 90 rounds), reduced
// modulo 360 (−90 → 270). Nothing for an angle that is not finite or whose turn has no whole number
// of degrees (beyond ±9e18).
std::optional<Rotation90> nearestRotation90(double degrees);

// EXIF orientation: 3, 4 → 180; 5, 6 → 90; 7, 8 → 270; anything else, or nothing → no rotation.
Rotation90 rotation90FromExifOrientation(std::optional<std::int64_t> orientation);

// The rotation of image 0 of an image source: its properties' orientation mapped as an EXIF code;
// a source without properties gives no rotation. Works with any source whose `properties(index)`
// answers an optional-like value with an `orientation()` (the core library's ImageSource).
template <class ImageSourceLike>
Rotation90 rotation90FromImageSource(const ImageSourceLike& source) {
    auto properties = source.properties(0);
    if (!properties)
        return Rotation90::noRotation;
    return rotation90FromExifOrientation(properties->orientation());
}

// The rotation that undoes this one.
Rotation90 inverted(Rotation90 rotation);
double radians(Rotation90 rotation);
// True for the quarter turns 90 and 270.
bool swapsDimensions(Rotation90 rotation);

// Stored as its raw integer; any other integer fails to decode.
void to_json(nlohmann::json& json, Rotation90 rotation);
void from_json(const nlohmann::json& json, Rotation90& rotation);

// The direction in which a quarter turn carries a rectangle.
enum class RotationDirection { CCW, CW };

std::string_view toString(RotationDirection direction);
std::optional<RotationDirection> rotationDirectionFromRawValue(std::string_view text);

void to_json(nlohmann::json& json, RotationDirection direction);
void from_json(const nlohmann::json& json, RotationDirection& direction);

} // namespace quor
