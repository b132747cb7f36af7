/*
 * Reads and writes EXIF entries with Exiv2, turning library exceptions into plain return values.
 * Each file operation is a lambda run by framed, which prepares the imaging libraries, reports
 * what is thrown and returns a fallback. Inside it, openImage loads the file and the lambda works
 * on the image's EXIF container through find, degreesOf or assign. GPS reading passes rationals
 * through decimalDegrees, whose -1 marks a missing value, and takes the sign from the reference
 * entries; writing splits a signed value into magnitude and reference again. Edits stay in memory
 * until writeMetadata at the end.
 */
#include "metadata-bridge/ExivLib.h"

#include "core/Imaging/ImagingLibraries.h"

#include <exiv2/exiv2.hpp>
#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>

namespace quor {

namespace {

// Exiv2 0.27 hands images out as std::auto_ptr; ownership moves to a unique_ptr at once.
std::unique_ptr<Exiv2::Image> openImage(const std::string& path) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    auto image = Exiv2::ImageFactory::open(path);
    std::unique_ptr<Exiv2::Image> result(image.release());
#pragma GCC diagnostic pop
    if (!result)
        throw Exiv2::Error(Exiv2::kerFileOpenFailed, path, "rb", "cannot open");
    // Opening only picks the image type; the EXIF container is filled here, so without this call
    // each reader would see an empty one.
    result->readMetadata();
    return result;
}

// Runs an operation in the common frame: a library exception is reported and gives `fallback`.
template <class Result, class Operation>
Result framed(std::ostream& err, Result fallback, Operation&& operation) {
    try {
        // Runs ahead of each operation and inside the try, so a failure to initialize is reported
        // like a failure of the operation itself.
        imaging::initializeImagingLibraries();
        return operation();
    } catch (const Exiv2::AnyError& error) {
        err << "*** error exiv2 exception '" << error.what() << "' ***\n";
    } catch (...) {
        err << "*** error exception ***\n";
    }
    // Reached only after one of the handlers; a normal run has already returned the operation's
    // own result.
    return fallback;
}

// The pointer leads into `exif`, so it may be used only while the image lives and the entry is not
// removed. Null means the key is absent; a malformed key throws from ExifKey and ends in framed.
const Exiv2::Exifdatum* find(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? nullptr : &*it;
}

std::vector<std::pair<std::int32_t, std::int32_t>> rationals(const Exiv2::Exifdatum& datum) {
    std::vector<std::pair<std::int32_t, std::int32_t>> result;
    for (long i = 0; i < datum.count(); ++i) {
        const auto r = datum.toRational(i);
        result.emplace_back(r.first, r.second);
    }
    return result;
}

// Gives -1 for an absent entry as well as for one that is not an unsigned rational, so callers
// need a single test for both.
double degreesOf(const Exiv2::ExifData& exif, const char* key) {
    const Exiv2::Exifdatum* datum = find(exif, key);
    if (!datum)
        return ExivLib::decimalDegrees({}, false);
    return ExivLib::decimalDegrees(rationals(*datum), datum->typeId() == Exiv2::unsignedRational);
}

// The text of an ASCII entry, or the fallback.
std::string asciiOr(const Exiv2::ExifData& exif, const char* key, const std::string& fallback) {
    const Exiv2::Exifdatum* datum = find(exif, key);
    if (!datum || datum->typeId() != Exiv2::asciiString)
        return fallback;
    return datum->toString();
}

// Creates or replaces the entry. The text is parsed into a separate value first, so text that does
// not fit the type throws before the entry is touched; setValue takes a copy, which lets the local
// value be freed here.
void assign(Exiv2::ExifData& exif, const char* key, Exiv2::TypeId type, const std::string& text) {
    auto created = Exiv2::Value::create(type);
    const std::unique_ptr<Exiv2::Value> value(created.release());
    if (value->read(text) != 0)
        throw Exiv2::Error(Exiv2::kerInvalidDataset, key);
    exif[key].setValue(value.get());
}

} // namespace

// Streams are held as plain pointers and not owned, so those given to the other constructor must
// outlive the object.
ExivLib::ExivLib() : _out(&std::cout), _err(&std::cerr) {}

// Divides each successive component by 60 times more than the last: 33/1, 30/1, 36/1 gives 33 +
// 0.5 + 0.01 = 33.51. A zero denominator is not stopped here but yields infinity or NaN, which
// readGPSFrom filters out. An empty list of the right type gives 0.
double ExivLib::decimalDegrees(const std::vector<std::pair<std::int32_t, std::int32_t>>& values,
                               bool isRational) {
    if (!isRational)
        return -1;
    double sum = 0, scale = 1;
    for (const auto& [numerator, denominator] : values) {
        sum += static_cast<double>(static_cast<float>(numerator) / static_cast<float>(denominator)) / scale;
        scale *= 60;
    }
    return sum;
}

// The sign is dropped, so the caller must write it as a reference entry. For -33.5042: 33 degrees,
// 0.5042 * 60 = 30.252 gives 30 minutes, 0.252 * 60 = 15.12 gives 15 seconds, hence "33/1 30/1
// 15/1".
std::string ExivLib::rationalText(double value) {
    const double v = std::fabs(value);
    const int degrees = static_cast<int>(v);
    const double m = (v - degrees) * 60;
    const int minutes = static_cast<int>(m);
    const int seconds = static_cast<int>((m - minutes) * 60);
    return fmt::format("{}/1 {}/1 {}/1", degrees, minutes, seconds);
}

std::string ExivLib::jsonString(const std::string& text) {
    std::string result = "\"";
    // Unsigned bytes keep values from 0x80 up positive, which the range tests below rely on.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // No step in the loop header: each branch advances by the number of bytes it consumed.
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = bytes[i];
        if (c == '"' || c == '\\') {
            result += '\\';
            result += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            result += fmt::format("\\u{:04x}", c);
            ++i;
        } else if (c < 0x80) {
            result += static_cast<char>(c);
            ++i;
        } else {
            // A whole, well-formed UTF-8 sequence passes; any other byte is taken as Latin-1.
            const std::size_t length = c >= 0xF0 && c <= 0xF4   ? 4
                                       : c >= 0xE0              ? 3
                                       : c >= 0xC2 && c <= 0xDF ? 2
                                                                : 0;
            bool valid = length > 0 && i + length <= size;
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (bytes[i + k] & 0xC0) == 0x80;
            if (valid) {
                result.append(text, i, length);
                i += length;
            } else {
                result += fmt::format("\\u{:04x}", c);
                ++i;
            }
        }
    }
    return result + "\"";
}

void ExivLib::readFrom(const std::string& path) const {
    // The 0 exists only because framed needs a result type; it is discarded. Lines printed before
    // a failure remain in the output.
    framed(*_err, 0, [&] {
        const auto image = openImage(path);
        for (const Exiv2::Exifdatum& datum : image->exifData()) {
            *_out << fmt::format("{:<44} 0x{:04x} {:<9} {:>3}  {}\n", datum.key(), datum.tag(),
                                 datum.typeName() ? datum.typeName() : "Unknown", datum.count(),
                                 datum.value().toString());
        }
        return 0;
    });
}

// A file without EXIF entries gives an object with no members, not nothing. Keys are not merged,
// so an entry that occurs twice appears twice.
std::optional<std::string> ExivLib::readJSONStringFrom(const std::string& path) const {
    return framed(*_err, std::optional<std::string>(), [&]() -> std::optional<std::string> {
        const auto image = openImage(path);
        const Exiv2::ExifData& exif = image->exifData();
        std::string text = "{\n";
        for (auto it = exif.begin(); it != exif.end(); ++it) {
            text += "  " + jsonString(it->key()) + ":" + jsonString(it->value().toString());
            // A comma after the last member would make the JSON invalid.
            if (std::next(it) != exif.end())
                text += ",";
            text += "\n";
        }
        return text + "}";
    });
}

std::optional<std::vector<float>> ExivLib::readAsShotFrom(const std::string& path) const {
    return framed(*_err, std::optional<std::vector<float>>(), [&]() -> std::optional<std::vector<float>> {
        const auto image = openImage(path);
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty()) {
            *_err << "no metadata found in file " << path << "\n";
            return std::nullopt;
        }
        std::vector<float> result;
        const Exiv2::Exifdatum* neutral = find(exif, "Exif.Image.AsShotNeutral");
        if (!neutral || neutral->typeId() != Exiv2::unsignedRational)
            return result;
        for (long i = 0; i < neutral->count(); ++i) {
            const float c = neutral->toFloat(i);
            // Checked before dividing; a single zero discards the values gathered so far.
            // Components 0.5, 1 and 0.8 give 2, 1 and 1.25.
            if (c == 0)
                return std::nullopt;
            result.push_back(1.0f / c);
        }
        return result;
    });
}

std::optional<ExivImageProperties> ExivLib::readImagePropertiesFrom(const std::string& path) const {
    return framed(*_err, std::optional<ExivImageProperties>(), [&]() -> std::optional<ExivImageProperties> {
        const auto image = openImage(path);
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty()) {
            *_err << "no props found in file " << path << "\n";
            return std::nullopt;
        }
        ExivImageProperties properties;
        // The size comes from the image itself, not from EXIF tags, yet a file without EXIF has
        // already returned nothing above.
        properties.width = image->pixelWidth();
        properties.height = image->pixelHeight();
        // EXIF stores the orientation as an unsigned short: any numeric entry (or a text holding a
        // number) gives the code.
        if (const Exiv2::Exifdatum* orientation = find(exif, "Exif.Image.Orientation")) {
            if (orientation->typeId() == Exiv2::asciiString) {
                // Text without a leading number makes stoll throw. Catching it here keeps the
                // width and height, which framed would otherwise replace with its fallback.
                try {
                    properties.orientation = std::stoll(orientation->toString());
                } catch (const std::exception&) {
                    properties.orientation = 0;
                }
            } else if (orientation->count() > 0) {
                properties.orientation = orientation->toLong(0);
            }
        }
        return properties;
    });
}

std::optional<ExivGPSMetaData> ExivLib::readGPSFrom(const std::string& path) const {
    return framed(*_err, std::optional<ExivGPSMetaData>(), [&]() -> std::optional<ExivGPSMetaData> {
        const auto image = openImage(path);
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty()) {
            *_err << "no metadata found in file " << path << "\n";
            return std::nullopt;
        }
        const double latitude = degreesOf(exif, "Exif.GPSInfo.GPSLatitude");
        const double longitude = degreesOf(exif, "Exif.GPSInfo.GPSLongitude");
        // Must run before the signs are applied, since a negative number here still means a
        // missing entry. NaN passes the comparisons with 0, hence the separate finiteness tests.
        if (latitude < 0 || longitude < 0 || !std::isfinite(latitude) || !std::isfinite(longitude))
            return std::nullopt;
        ExivGPSMetaData gps(latitude, longitude);
        if (asciiOr(exif, "Exif.GPSInfo.GPSLatitudeRef", "N") == "S")
            gps.latitude = -gps.latitude;
        if (asciiOr(exif, "Exif.GPSInfo.GPSLongitudeRef", "E") == "W")
            gps.longitude = -gps.longitude;
        // The altitude is a single rational, so the first step of decimalDegrees, with scale 1,
        // returns it as plain metres: 1234/100 gives 12.34. When it is missing or unusable, the
        // position is still returned, with hasAltitude false.
        const double altitude = degreesOf(exif, "Exif.GPSInfo.GPSAltitude");
        if (altitude >= 0 && std::isfinite(altitude)) {
            gps.setAltitude(altitude);
            const Exiv2::Exifdatum* reference = find(exif, "Exif.GPSInfo.GPSAltitudeRef");
            // Reference 1 means below sea level; an absent reference or one of another type leaves
            // the altitude positive.
            if (reference && reference->typeId() == Exiv2::unsignedByte && reference->count() > 0 &&
                reference->toLong(0) == 1)
                gps.altitude = -gps.altitude;
        }
        return gps;
    });
}

bool ExivLib::writeGPSData(const std::optional<ExivGPSMetaData>& gps, const std::string& path) const {
    // Nothing to write counts as failure, without a message and without opening the file.
    if (!gps)
        return false;
    return framed(*_err, false, [&] {
        const auto image = openImage(path);
        Exiv2::ExifData& exif = image->exifData();
        // The character-code prefix "ASCII\0\0\0", then the text HYBRID-FIX.
        assign(exif, "Exif.GPSInfo.GPSProcessingMethod", Exiv2::undefined,
               "65 83 67 73 73 0 0 0 72 89 66 82 73 68 45 70 73 88");
        assign(exif, "Exif.GPSInfo.GPSVersionID", Exiv2::unsignedByte, "2 2 0 0");
        assign(exif, "Exif.GPSInfo.GPSMapDatum", Exiv2::asciiString, "WGS-84");
        assign(exif, "Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, rationalText(gps->latitude));
        assign(exif, "Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, rationalText(gps->longitude));
        assign(exif, "Exif.GPSInfo.GPSLatitudeRef", Exiv2::asciiString, gps->latitude > 0 ? "N" : "S");
        assign(exif, "Exif.GPSInfo.GPSLongitudeRef", Exiv2::asciiString, gps->longitude > 0 ? "E" : "W");
        // Without an altitude, altitude entries already in the file are left as they are.
        if (gps->hasAltitude) {
            // Keeps whole centimetres and cuts off the rest: -12.345 becomes 1234/100 with
            // reference 1.
            const long hundredths = std::labs(static_cast<long>(std::fabs(gps->altitude) * 100));
            assign(exif, "Exif.GPSInfo.GPSAltitude", Exiv2::unsignedRational,
                   fmt::format("{}/100", hundredths));
            assign(exif, "Exif.GPSInfo.GPSAltitudeRef", Exiv2::unsignedByte, gps->altitude < 0 ? "1" : "0");
        }
        // The only step that changes the file, so it comes last: an assign that throws earlier
        // leaves the file as it was.
        image->writeMetadata();
        return true;
    });
}

} // namespace quor
