#pragma once

// EXIF data of image files through the Exiv2 library, without a child process: a printed dump and
// a JSON text of every EXIF entry, the as-shot white balance (the reciprocals of the as-shot
// neutral), the pixel size and orientation, the GPS position, and writing a GPS position.
//
// ExivLib holds no state: every operation opens the file anew and releases it before returning.
// No operation throws: a failure of the library (an unreadable file, a kind it does not support, a
// malformed entry) is written to the error stream and ends the operation with nothing (or false).
// Paths are handed to Exiv2 as their bytes (UTF-8 on this platform).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quor {

struct ExivGPSMetaData {
    bool hasAltitude = false;
    double latitude = 0;  // degrees, negative in the southern hemisphere
    double longitude = 0; // degrees, negative west of Greenwich
    double altitude = 0;  // metres, negative below sea level

    ExivGPSMetaData() = default;
    ExivGPSMetaData(double latitude, double longitude) : latitude(latitude), longitude(longitude) {}
    ExivGPSMetaData(double latitude, double longitude, double altitude)
        : hasAltitude(true), latitude(latitude), longitude(longitude), altitude(altitude) {}

    // Setting the altitude also marks it present.
    void setAltitude(double value) {
        altitude = value;
        hasAltitude = true;
    }
};

struct ExivImageProperties {
    double width = 0;
    double height = 0;
    std::int64_t orientation = 0; // the EXIF orientation code; 0 when the file has none
};

struct ExivJSONImageMetaData {
    std::optional<std::string> IPTC;
    std::optional<std::string> EXIF;
};

class ExivLib {
public:
    // Output goes to `out` (the dump) and messages to `err`: the standard streams by default.
    ExivLib();
    ExivLib(std::ostream& out, std::ostream& err) : _out(&out), _err(&err) {}

    // One line per EXIF entry: key, tag number, type name, component count and value.
    void readFrom(const std::string& path) const;
    // {"key":"value", ...} of every EXIF entry, one per line.
    std::optional<std::string> readJSONStringFrom(const std::string& path) const;
    // 1/c for each component of "Exif.Image.AsShotNeutral" (an unsigned rational); an empty list
    // when the entry is missing or of another type; nothing when a component is 0.
    std::optional<std::vector<float>> readAsShotFrom(const std::string& path) const;
    std::optional<ExivImageProperties> readImagePropertiesFrom(const std::string& path) const;
    std::optional<ExivGPSMetaData> readGPSFrom(const std::string& path) const;
    // Writes the position (whole seconds) into the file's EXIF; true on success.
    bool writeGPSData(const std::optional<ExivGPSMetaData>& gps, const std::string& path) const;

    // The decimal degrees of an unsigned rational entry (degrees, minutes, seconds); -1 for an
    // absent entry or one of another type.
    static double decimalDegrees(const std::vector<std::pair<std::int32_t, std::int32_t>>& rationals,
                                 bool isRational);
    // "d/1 m/1 s/1" of |value|, seconds truncated.
    static std::string rationalText(double value);
    // The text as a JSON string: quotes, backslashes and control characters escaped, bytes that are
    // not UTF-8 taken as Latin-1.
    static std::string jsonString(const std::string& text);

private:
    std::ostream* _out;
    std::ostream* _err;
};

} // namespace quor
