/*
 * Builds, merges, formats and stores the position of a GPS section. The degrees-and-minutes
 * setters reduce their input to one decimal value and hand it to the single-value setters, which
 * fillMissing also goes through, so magnitude and hemisphere are stored by the same rules. The
 * text methods split or print that value and need both a number and a reference. The two write
 * methods check the file first, then the position, and only then borrow a bridge from the shared
 * exiftool pool.
 */
#include "catalog-library/Metadata/EXIF.h"

#include "catalog-library/Metadata/MetaContainerSource.h"
#include "metadata-bridge/ExifToolLib.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>

namespace quor {

namespace {

std::optional<double> degreesAndMinutes(std::optional<double> degrees, std::optional<double> minutes) {
    if (!degrees || !minutes)
        return std::nullopt;
    const double value = *degrees + *minutes / 60;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Parts {
    double d;
    double m;
    double mi;
    double s;
};

// Works on the magnitude, so the sign has to come from the reference letter. 48.858093 gives d 48,
// m 51.48558, mi 51 and s 0.48558 * 60 = 29.1348.
Parts parts(double value) {
    const double a = std::fabs(value);
    const double d = std::trunc(a);
    // For infinity a - d would be not-a-number, so the minutes fall back to 0.
    const double m = std::isfinite(a) ? (a - d) * 60 : 0;
    const double mi = std::trunc(m);
    return {d, m, mi, (m - mi) * 60};
}

// The raw value of the reference enumeration is used directly as the character to print.
template <class Ref>
std::optional<char> letter(const std::optional<Ref>& ref) {
    if (!ref)
        return std::nullopt;
    return static_cast<char>(exifRawValue(*ref));
}

std::optional<std::string> dmsText(const std::optional<double>& value, std::optional<char> ref) {
    if (!value || !ref)
        return std::nullopt;
    const auto p = parts(*value);
    return fmt::format("{:.0f}°{:.0f}'{:.6f}\" {}", p.d, p.mi, p.s, *ref);
}

std::optional<std::string> decimalMinutesText(const std::optional<double>& value, std::optional<char> ref) {
    if (!value || !ref)
        return std::nullopt;
    const auto p = parts(*value);
    return fmt::format("{:.0f}°{:.6f}' {}", p.d, p.m, *ref);
}

// Takes the signed value, unlike the two formats above, so -33.5 with reference S reads "-33.5S".
std::optional<std::string> decimalText(const std::optional<double>& signedValue, std::optional<char> ref) {
    if (!signedValue || !ref)
        return std::nullopt;
    return realText(*signedValue) + *ref;
}

} // namespace

void EXIF::ExifGPS::setLatitude(std::optional<double> degrees, std::optional<double> minutes,
                                const std::optional<std::string_view>& ref) {
    const auto value = degreesAndMinutes(degrees, minutes);
    if (!value)
        return;
    // Any reference other than exactly "N" or "S", lower case included, is dropped, and the sign
    // of the value then decides the hemisphere.
    setLatitude(value, ref && (*ref == "N" || *ref == "S") ? ref : std::nullopt);
}

void EXIF::ExifGPS::setLongitude(std::optional<double> degrees, std::optional<double> minutes,
                                 const std::optional<std::string_view>& ref) {
    const auto value = degreesAndMinutes(degrees, minutes);
    if (!value)
        return;
    setLongitude(value, ref && (*ref == "E" || *ref == "W") ? ref : std::nullopt);
}

void EXIF::ExifGPS::fillMissing(const ExifGPS& other) {
    if (!_longitude && other._longitude) {
        // The setter leaves everything alone when it is given nothing, so a reference left without
        // a number is cleared first and cannot outlive this step.
        _longitudeRef.reset();
        setLongitude(other.signedLongitude(), std::nullopt);
    }
    if (!_latitude && other._latitude) {
        _latitudeRef.reset();
        setLatitude(other.signedLatitude(), std::nullopt);
    }
    if (!_imgDirection && other._imgDirection)
        setImgDirection(other._imgDirection);
    if (!altitude && other.altitude)
        altitude = other.altitude;
}

std::optional<std::string> EXIF::ExifGPS::latitudeDMSText() const {
    return dmsText(_latitude, letter(_latitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::longitudeDMSText() const {
    return dmsText(_longitude, letter(_longitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::latitudeDecimalMinutesText() const {
    return decimalMinutesText(_latitude, letter(_latitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::longitudeDecimalMinutesText() const {
    return decimalMinutesText(_longitude, letter(_longitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::latitudeDecimalText() const {
    return decimalText(signedLatitude(), letter(_latitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::longitudeDecimalText() const {
    return decimalText(signedLongitude(), letter(_longitudeRef));
}

std::optional<std::string> EXIF::ExifGPS::altitudeText() const {
    if (!altitude)
        return std::nullopt;
    return fmt::format("{:.6f}", std::fabs(*altitude));
}

std::string EXIF::ExifGPS::description() const {
    return fmt::format("Latitude:{}  Longitude:{}  Altitude:{}", latitudeXMPText().value_or("-"),
                       longitudeXMPText().value_or("-"), altitudeText().value_or("-"));
}

// The image direction and its reference are kept.
void EXIF::ExifGPS::clearZeroPosition() {
    if (!isZeroPosition())
        return;
    _latitude.reset();
    _longitude.reset();
    _latitudeRef.reset();
    _longitudeRef.reset();
    // The height of a place that is none is none either.
    altitude.reset();
}

bool EXIF::ExifGPS::hasPositionToWrite() const {
    // Tests presence, not value: latitude 0 with longitude 10 lies on the equator and is written.
    return signedLatitude() && signedLongitude() && !isZeroPosition();
}

void EXIF::ExifGPS::writeToCopy(const std::string& from, const std::string& to) const {
    std::error_code error;
    // With the error code, a failed query does not throw but returns false, so it is reported as a
    // missing file too.
    if (!std::filesystem::exists(from, error))
        throw MetadataError(MetadataError::Code::noSuchFileError);
    // Returns normally without creating the target; callers that need the copy to exist can ask
    // hasPositionToWrite() beforehand.
    if (!hasPositionToWrite())
        return;
    auto& pool = exifToolBridgePool();
    const auto bridge = pool.acquire();
    bool written = false;
    if (bridge) {
        written = bridge->writeGPSDataInto(*signedLatitude(), *signedLongitude(), altitude, from, to);
        // Given back before the result is checked, so a write that reports failure still returns
        // its bridge to the pool.
        pool.release(bridge, true);
    }
    if (!written)
        throw MetadataError(MetadataError::Code::failedToWriteGPSData);
}

void EXIF::ExifGPS::writeToFile(const std::string& path) const {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw MetadataError(MetadataError::Code::noSuchFileError);
    const auto latitude = signedLatitude();
    const auto longitude = signedLongitude();
    // A zero position is the "no place" marker, never a place to burn into a copy.
    if (!latitude || !longitude || isZeroPosition())
        return;
    auto& pool = exifToolBridgePool();
    const auto bridge = pool.acquire();
    bool written = false;
    if (bridge) {
        // Presence picks the overload, so an altitude of 0 m is written as a real height.
        written = altitude ? bridge->writeGPSData(*latitude, *longitude, *altitude, path)
                           : bridge->writeGPSData(*latitude, *longitude, path);
        pool.release(bridge, true);
    }
    // Also reached when the pool hands out no bridge, since written then stays false.
    if (!written)
        throw MetadataError(MetadataError::Code::failedToWriteGPSData);
}

} // namespace quor
