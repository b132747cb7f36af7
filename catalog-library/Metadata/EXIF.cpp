/*
 * Derives values and texts from an EXIF record and reads such texts back: lens ranges as
 * fractions, APEX exposure numbers, GPS coordinates, the flash bit field, dates and orientation.
 * Absent data travels as empty optionals. Lens fractions go out through rationalApproximation and
 * come in through EXIF::rationalValue. GPS positions are kept as a magnitude with a hemisphere
 * letter and become one signed number only on request. The orientation code relies on the raw
 * values 1 to 8, whose order encodes flips and swapped sides.
 */
#include "catalog-library/Metadata/EXIF.h"

#include "catalog-library/Metadata/MetaNumbers.h"
#include "core/Dates/DateFormatter.h"

#include <fmt/format.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>

namespace quor {

namespace {

// 2^63 is exact as a double, while the largest 64-bit integer is not and would round up to it, so
// the upper range checks treat this value itself as too large.
constexpr double twoTo63 = 9223372036854775808.0;

// The whole number nearest to x, halves away from zero, when it fits 64 bits.
std::optional<std::int64_t> roundedInt64(double x) {
    if (!std::isfinite(x))
        return std::nullopt;
    const double rounded = std::round(x);
    if (rounded >= twoTo63 || rounded < -twoTo63)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<std::int64_t> integerEntry(const PropertyValue* dictionary, std::string_view key) {
    if (!dictionary)
        return std::nullopt;
    const PropertyValue* value = dictionary->find(key);
    if (!value)
        return std::nullopt;
    if (value->isInt())
        return value->asInt();
    if (value->isString())
        return meta_numbers::parseInt64(value->stringValue());
    return std::nullopt;
}

// The wall clock in UTC (every date of the record is one), labelled with the record's zone when it
// names one.
std::string dateText(const std::optional<Date>& date, const std::optional<std::string>& timezone) {
    if (!date)
        return "???";
    // getGMT() returns a zone that ICU owns, so the formatter is given a clone. The pattern uses
    // the 12-hour clock: 14:05:09 is written T02:05:09 PM.
    static const DateFormatter formatter("yyyy-MM-dd'T'hh:mm:ss a", "en_US_POSIX",
                                         std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()));
    std::string text = formatter.string(*date);
    if (timezone && !timezone->empty())
        text += " " + *timezone;
    return text;
}

} // namespace

// Continued fraction expansion: h/k is the current convergent, previousH/previousK the one before.
// With x = 0.5 and e = 1e-6, h starts at 0 and f at 0.5; the first pass inverts f to 2, giving h =
// 2*0+1 = 1 and k = 2*1+0 = 2, and leaves f = 0, so the result is 1/2.
std::pair<std::int64_t, std::int64_t> rationalApproximation(double x, double e) {
    if (x >= 0 && x <= e)
        return {0, 1};
    // An infinity gives 0/0, as does a number beyond the 64-bit range below; NaN gives 0/1.
    if (std::isinf(x))
        return {0, 0};
    if (std::isnan(x))
        return {0, 1};
    if (x >= twoTo63 || x <= -twoTo63)
        return {0, 0};
    // Rounding down keeps f from being negative: -0.5 starts as h = -1 with f = 0.5 and ends as
    // -1/2, the sign staying in the numerator.
    double a = std::floor(x);
    std::int64_t h = static_cast<std::int64_t>(a);
    double f = x - a;
    if (f <= e)
        return {h, 1};
    std::int64_t previousH = 1;
    std::int64_t k = 1;
    std::int64_t previousK = 0;
    // h/k differs from x by at most f / k^2, so the loop goes on while that bound exceeds e. With
    // a tolerance of zero or more, f = 0 ends it before 1 / f could divide by zero.
    do {
        f = 1 / f;
        a = std::floor(f);
        // Terms beyond the 64-bit range end the expansion with the last convergent that fits.
        if (!(a < twoTo63))
            break;
        const auto term = static_cast<std::int64_t>(a);
        std::int64_t newH = 0;
        std::int64_t newK = 0;
        // The new pair is built aside in newH and newK, so on overflow h and k still hold the last
        // complete fraction.
        if (__builtin_mul_overflow(term, h, &newH) || __builtin_add_overflow(newH, previousH, &newH) ||
            __builtin_mul_overflow(term, k, &newK) || __builtin_add_overflow(newK, previousK, &newK))
            break;
        f -= a;
        previousH = h;
        previousK = k;
        h = newH;
        k = newK;
    } while ((static_cast<double>(k) * e) * static_cast<double>(k) < f);
    return {h, k};
}

std::string rationalText(double value, double tolerance) {
    const auto [numerator, denominator] = rationalApproximation(value, tolerance);
    return fmt::format("{}/{}", numerator, denominator);
}

// Prints the fraction upside down. Callers pass 1/t: an exposure of 0.004 s arrives as 250,
// becomes 250/1 and prints as 1/250.
std::string reversedRationalText(double value, double tolerance) {
    const auto [numerator, denominator] = rationalApproximation(value, tolerance);
    return fmt::format("{}/{}", denominator, numerator);
}

std::string realText(double value) {
    std::string text = fmt::format("{}", value);
    // A whole number such as 50 may print without a point and then gets .0 added. The letters
    // catch exponents, nan and inf, which stay as they are.
    if (text.find_first_of(".eEna") == std::string::npos)
        text += ".0";
    return text;
}

double normalizedDegrees(double degrees) {
    if (!std::isfinite(degrees))
        return std::numeric_limits<double>::quiet_NaN();
    double result = std::fmod(degrees, 360.0);
    if (result < 0)
        result += 360.0;
    // Adding 360 to a tiny negative remainder can round to exactly 360, and fmod(-360, 360) is
    // -0.0. Both become plain 0.0, which keeps the result in [0, 360); -90 gives 270.
    if (result >= 360.0 || result == 0)
        result = 0.0;
    return result;
}

bool optionalDatesEqual(const std::optional<Date>& a, const std::optional<Date>& b) {
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// MARK: - Flash

std::int64_t EXIF::ExifFlash::exifValue() const {
    // Bit 0 is fired, bits 1-2 the return, bits 3-4 the mode, bit 5 the absence of a flash
    // function, bit 6 red-eye mode. Fired with mode 3 and a function present gives 1 + 24 = 25.
    std::int64_t value = exifFired ? 1 : 0;
    value |= (exifReturn & 3) << 1;
    value |= (exifMode & 3) << 3;
    if (!exifFunction)
        value |= 32;
    if (exifRedEyeMode)
        value |= 64;
    return value;
}

// Bit 5 is inverted: set means no flash function. Bits above 6 are dropped, so they do not survive
// a round trip.
EXIF::ExifFlash EXIF::ExifFlash::fromExifValue(std::int64_t value) {
    ExifFlash flash;
    flash.exifFired = (value & 1) != 0;
    flash.exifReturn = (value >> 1) & 3;
    flash.exifMode = (value >> 3) & 3;
    flash.exifFunction = (value & 32) == 0;
    flash.exifRedEyeMode = (value & 64) != 0;
    return flash;
}

// MARK: - Photo

std::array<double, 4> EXIF::ExifPhoto::lensSpecificationValues() const {
    return {minFocalLength.value_or(0), maxFocalLength.value_or(0), minFocalAperture.value_or(0),
            maxFocalAperture.value_or(0)};
}

void EXIF::ExifPhoto::setLensSpecificationValues(const std::vector<double>& values) {
    if (values.size() != 4)
        return;
    minFocalLength = values[0];
    maxFocalLength = values[1];
    minFocalAperture = values[2];
    maxFocalAperture = values[3];
}

std::optional<std::vector<std::string>> EXIF::ExifPhoto::lensSpecification() const {
    if (!minFocalLength || !maxFocalLength)
        return std::nullopt;
    std::vector<std::string> texts{rationalText(*minFocalLength, 1e-6), rationalText(*maxFocalLength, 1e-6)};
    if (minFocalAperture && maxFocalAperture) {
        texts.push_back(rationalText(*minFocalAperture, 1e-6));
        texts.push_back(rationalText(*maxFocalAperture, 1e-6));
    } else {
        texts.emplace_back("0/0");
        texts.emplace_back("0/0");
    }
    return texts;
}

// Needs exactly four texts, otherwise nothing changes. With four, each field is overwritten, and a
// text that cannot be read clears its field.
void EXIF::ExifPhoto::setLensSpecification(const std::optional<std::vector<std::string>>& texts) {
    if (!texts || texts->size() != 4)
        return;
    const auto read = [](const std::string& text) -> std::optional<double> {
        auto value = EXIF::rationalValue(text);
        // A zero denominator gives the quotient of the division.
        if (!value) {
            // rationalValue refuses a zero denominator, so the division is done here in floating
            // point: 0/0, which lensSpecification writes when an aperture is missing, reads back
            // as NaN, and 1/0 as infinity.
            const auto slash = text.find('/');
            if (slash != std::string::npos && text.find('/', slash + 1) == std::string::npos) {
                auto numerator = meta_numbers::parseDouble(std::string_view(text).substr(0, slash));
                auto denominator = meta_numbers::parseDouble(std::string_view(text).substr(slash + 1));
                if (numerator && denominator && *denominator == 0)
                    return *numerator / *denominator;
            }
        }
        return value;
    };
    minFocalLength = read((*texts)[0]);
    maxFocalLength = read((*texts)[1]);
    minFocalAperture = read((*texts)[2]);
    maxFocalAperture = read((*texts)[3]);
}

std::optional<std::string> EXIF::ExifPhoto::lensInfoText() const {
    const auto texts = lensSpecification();
    if (!texts)
        return std::nullopt;
    return fmt::format("{} {} {} {}", (*texts)[0], (*texts)[1], (*texts)[2], (*texts)[3]);
}

void EXIF::ExifPhoto::setLensInfoText(const std::optional<std::string_view>& text) {
    if (!text)
        return;
    // Each single blank separates, so two in a row yield an empty piece. Splitting stops at a
    // fifth piece, and text that does not give exactly four leaves the lens fields alone.
    std::vector<std::string> pieces(1);
    for (const char c : *text) {
        if (isBlank(c))
            pieces.emplace_back();
        else
            pieces.back().push_back(c);
        if (pieces.size() > 4)
            return;
    }
    if (pieces.size() == 4)
        setLensSpecification(pieces);
}

std::optional<std::string> EXIF::ExifPhoto::focalLengthText() const {
    if (!focalLength || !(*focalLength > 0))
        return std::nullopt;
    return realText(*focalLength) + "mm";
}

std::optional<std::string> EXIF::ExifPhoto::focalLength35mmText() const {
    if (!focalLengthIn35mmFilm || *focalLengthIn35mmFilm < 1)
        return std::nullopt;
    return fmt::format("{}mm", *focalLengthIn35mmFilm);
}

CameraMake EXIF::ExifPhoto::cameraMake() const {
    return make ? quor::cameraMake(std::string_view(*make)) : quor::cameraMake(std::nullopt);
}

// MARK: - Exposure

std::optional<double> EXIF::ExifExposure::apexValueFromAperture(std::optional<double> aperture) {
    // The APEX number is 2 * log2 of the aperture: 4 gives 4, and apertureFromApexValue(4) returns
    // exp2(2) = 4. Zero is not turned away here and gives minus infinity, unlike in
    // apexApertureValue.
    if (!aperture)
        return std::nullopt;
    return 2 * std::log2(*aperture);
}

std::optional<double> EXIF::ExifExposure::apertureFromApexValue(std::optional<double> apexValue) {
    if (!apexValue)
        return std::nullopt;
    return std::exp2(*apexValue / 2);
}

std::optional<double> EXIF::ExifExposure::apexApertureValue() const {
    if (!aperture || !(*aperture > 0))
        return std::nullopt;
    return 2 * std::log2(*aperture);
}

void EXIF::ExifExposure::setApexApertureValue(std::optional<double> value) {
    // A missing value clears the aperture, whereas setApexShutterSpeedValue ignores one.
    aperture = value ? std::optional<double>(std::exp2(*value / 2)) : std::nullopt;
}

std::optional<double> EXIF::ExifExposure::apexShutterSpeedValue() const {
    if (!exposureTime)
        return std::nullopt;
    return -std::log2(*exposureTime);
}

void EXIF::ExifExposure::setApexShutterSpeedValue(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return;
    // The time snaps to whole seconds or to one over a whole number: 6.9 gives about 1/119.4,
    // stored as 1/119, and -1 gives 2 s. If the rounded number does not fit 64 bits, the old time
    // stays.
    const double t = std::exp2(-*value);
    if (t >= 1) {
        if (auto whole = roundedInt64(t))
            exposureTime = static_cast<double>(*whole);
        return;
    }
    if (auto whole = roundedInt64(1 / t); whole && *whole != 0)
        exposureTime = 1.0 / static_cast<double>(*whole);
}

std::optional<double> EXIF::ExifExposure::exposureValue() const {
    if (!aperture || !(*aperture > 0) || !exposureTime)
        return std::nullopt;
    // The APEX values of aperture and shutter added: aperture 4 at 1/4 s gives 4 + 2 = 6.
    return 2 * std::log2(*aperture) - std::log2(*exposureTime);
}

std::optional<std::string> EXIF::ExifExposure::apertureText() const {
    if (!aperture || !(*aperture > 0))
        return std::nullopt;
    return fmt::format("\xF0\x9D\x91\x93/{:3.1f}", *aperture);
}

std::optional<std::string> EXIF::ExifExposure::isoText() const {
    if (!ISO || *ISO < 1)
        return std::nullopt;
    return fmt::format("ISO {}", *ISO);
}

std::optional<std::string> EXIF::ExifExposure::shutterSpeedText() const {
    if (!exposureTime || !(*exposureTime > epsilon))
        return std::nullopt;
    const double t = *exposureTime;
    // From one second up, the time is cut, not rounded, to a tenth: 2.57 gives 2.5s. Shorter times
    // become unit fractions: 0.004 gives 1/250s.
    if (t >= 1)
        return realText(std::trunc(t * 10) / 10) + "s";
    return reversedRationalText(std::round(1 / t), 0.001) + "s";
}

std::optional<std::string> EXIF::ExifExposure::exposureSummaryText() const {
    auto shutter = shutterSpeedText();
    auto apertureTextValue = apertureText();
    if (!shutter || !apertureTextValue)
        return std::nullopt;
    // Times a little under a second, such as 0.8, come out of shutterSpeedText as 1/1s.
    if (*shutter == "1/1s")
        shutter = "1s";
    return fmt::format("{} at {}", *shutter, *apertureTextValue);
}

std::optional<std::string> EXIF::ExifExposure::exposureBiasText() const {
    if (!exposureBiasValue || !(*exposureBiasValue >= 0))
        return std::nullopt;
    return fmt::format("{:3.1f} ev", *exposureBiasValue);
}

std::optional<std::string> EXIF::ExifExposure::xmpExposureTimeText() const {
    if (!exposureTime)
        return std::nullopt;
    // Same digits as shutterSpeedText, but without the unit and with no lower limit: a time of 0
    // makes 1/t infinite, which prints as 0/0.
    const double t = *exposureTime;
    if (t >= 1)
        return realText(std::trunc(t * 10) / 10);
    return reversedRationalText(std::round(1 / t), 0.001);
}

// MARK: - Image

std::optional<std::int64_t> EXIF::ExifImage::orientedPixelWidth() const {
    // A 6000 x 4000 image with orientation RightTop reports 4000 here. Without an orientation the
    // stored sides are used as they are.
    return orientation && swapsDimensions(*orientation) ? pixelHeight : pixelWidth;
}

std::optional<std::int64_t> EXIF::ExifImage::orientedPixelHeight() const {
    return orientation && swapsDimensions(*orientation) ? pixelWidth : pixelHeight;
}

// MARK: - GPS

EXIF::ExifGPS EXIF::ExifGPS::make(std::optional<double> latitude, std::optional<double> longitude,
                                  std::optional<double> altitude, std::optional<double> imgDirection) {
    ExifGPS gps;
    // A signed coordinate is split into magnitude and letter: -33.5 becomes 33.5 with S. Zero
    // counts as N or E, and a missing or non-finite input leaves its fields unset.
    if (latitude && std::isfinite(*latitude)) {
        gps._latitude = std::fabs(*latitude);
        gps._latitudeRef = *latitude < 0 ? ExifLatitudeRef::S : ExifLatitudeRef::N;
    }
    if (longitude && std::isfinite(*longitude)) {
        gps._longitude = std::fabs(*longitude);
        gps._longitudeRef = *longitude < 0 ? ExifLongitudeRef::W : ExifLongitudeRef::E;
    }
    if (altitude && std::isfinite(*altitude))
        gps.altitude = altitude;
    gps.setImgDirection(imgDirection);
    return gps;
}

void EXIF::ExifGPS::setLatitude(std::optional<double> value, const std::optional<std::string_view>& ref) {
    if (!value || !std::isfinite(*value))
        return;
    _latitude = std::fabs(*value);
    // S flips the sign before the hemisphere is chosen: 33.5 with S gives S, but -33.5 with S
    // gives N. Other letters are ignored, so the sign alone decides. setLongitude does the same
    // with W.
    double seen = *value;
    if (ref && *ref == "S")
        seen = -*value;
    _latitudeRef = seen < 0 ? ExifLatitudeRef::S : ExifLatitudeRef::N;
}

void EXIF::ExifGPS::setLongitude(std::optional<double> value, const std::optional<std::string_view>& ref) {
    if (!value || !std::isfinite(*value))
        return;
    _longitude = std::fabs(*value);
    double seen = *value;
    if (ref && *ref == "W")
        seen = -*value;
    _longitudeRef = seen < 0 ? ExifLongitudeRef::W : ExifLongitudeRef::E;
}

void EXIF::ExifGPS::setImgDirection(std::optional<double> degrees) {
    if (!degrees || !std::isfinite(*degrees))
        return;
    // The angle is wrapped into [0, 360), and the reference becomes T whatever it was.
    _imgDirection = normalizedDegrees(*degrees);
    _imgDirectionRef = ExifImgDirectionRef::T;
}

namespace {
std::optional<std::string> coordinateText(const std::optional<double>& value, std::optional<char> letter) {
    if (!value || !letter)
        return std::nullopt;
    // Writes degrees, a comma, decimal minutes and the letter: 33.5 with S gives 33,30.000000S.
    // For an infinite value a - d would be NaN, so the minutes are set to 0.
    const double a = *value;
    const double d = std::trunc(a);
    const double m = std::isfinite(a) ? (a - d) * 60 : 0;
    return fmt::format("{:.0f},{:.6f}{}", d, m, *letter);
}
} // namespace

std::optional<std::string> EXIF::ExifGPS::latitudeXMPText() const {
    return coordinateText(_latitude,
                          _latitudeRef ? std::optional<char>(exifRawValue(*_latitudeRef)) : std::nullopt);
}

std::optional<std::string> EXIF::ExifGPS::longitudeXMPText() const {
    return coordinateText(_longitude,
                          _longitudeRef ? std::optional<char>(exifRawValue(*_longitudeRef)) : std::nullopt);
}

std::optional<double> EXIF::ExifGPS::signedLatitude() const {
    if (!_latitude)
        return std::nullopt;
    if (!_latitudeRef)
        return _latitude;
    // fabs lets the letter alone decide the sign; without a letter the stored number is returned
    // unchanged.
    return *_latitudeRef == ExifLatitudeRef::S ? -std::fabs(*_latitude) : std::fabs(*_latitude);
}

std::optional<double> EXIF::ExifGPS::signedLongitude() const {
    if (!_longitude)
        return std::nullopt;
    if (!_longitudeRef)
        return _longitude;
    return *_longitudeRef == ExifLongitudeRef::W ? -std::fabs(*_longitude) : std::fabs(*_longitude);
}

// MARK: - EXIF

bool EXIF::hasGPS() const {
    // A zero position outweighs even an altitude. Otherwise latitude and longitude count only as a
    // pair, while an altitude is enough by itself.
    if (gps.isZeroPosition())
        return false;
    return (gps._latitude && gps._longitude) || gps.altitude;
}

std::optional<std::string> EXIF::xmpVersionText() const {
    if (!version)
        return std::nullopt;
    std::vector<std::string_view> pieces;
    std::string_view rest = *version;
    while (true) {
        const auto dot = rest.find('.');
        pieces.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    std::string text;
    // A one-character first piece gets a leading zero, and the end is padded to four characters:
    // 2.3 becomes 0230, 2.32 becomes 0232, and an empty version 0000.
    if (pieces.front().size() == 1)
        text = "0";
    for (const auto piece : pieces)
        text += piece;
    while (text.size() < 4)
        text += "0";
    return text;
}

bool EXIF::hasDistinctOriginalDate() const {
    return _originalDate && !optionalDatesEqual(_originalDate, _captureDate);
}

std::string EXIF::captureDateText() const {
    return dateText(_captureDate, timezone);
}

std::string EXIF::originalDateText() const {
    return dateText(originalDate(), timezone);
}

void EXIF::complete(const PropertyValue* exifProperties, const PropertyValue* tiffProperties) {
    // Each field is looked up only while it is empty, so values set earlier win over the
    // dictionaries. Orientation comes from the TIFF dictionary, the other three from the EXIF one.
    if (!image.orientation) {
        if (auto value = integerEntry(tiffProperties, "Orientation"))
            image.orientation = exifFromRawValue<EXIFOrientation>(*value);
    }
    if (!photo.sceneCaptureType) {
        if (auto value = integerEntry(exifProperties, "SceneCaptureType"))
            photo.sceneCaptureType = exifFromRawValue<EXIFSceneCaptureType>(*value);
    }
    if (!photo.fileSource) {
        if (auto value = integerEntry(exifProperties, "FileSource"))
            photo.fileSource = exifFromRawValue<EXIFFileSource>(*value);
    }
    if (!photo.sceneType) {
        if (auto value = integerEntry(exifProperties, "SceneType"))
            photo.sceneType = exifFromRawValue<EXIFSceneType>(*value);
    }
}

std::optional<double> EXIF::rationalValue(const std::optional<std::string_view>& text) {
    if (!text)
        return std::nullopt;
    // Empty pieces are dropped, so /1//2 reads as 1/2. Exactly two pieces must remain.
    std::vector<std::string_view> pieces;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto piece = rest.substr(0, slash);
        if (!piece.empty())
            pieces.push_back(piece);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    if (pieces.size() != 2)
        return std::nullopt;
    const auto integerNumerator = meta_numbers::parseInt64(pieces[0]);
    const auto integerDenominator = meta_numbers::parseInt64(pieces[1]);
    // Two whole numbers are settled here, a zero denominator giving nothing. The decimal route
    // below serves texts such as 2.5/2.
    if (integerNumerator && integerDenominator) {
        if (*integerDenominator == 0)
            return std::nullopt;
        return static_cast<double>(*integerNumerator) / static_cast<double>(*integerDenominator);
    }
    const auto numerator = meta_numbers::parseDouble(pieces[0]);
    const auto denominator = meta_numbers::parseDouble(pieces[1]);
    if (!numerator || !denominator || *denominator == 0)
        return std::nullopt;
    return *numerator / *denominator;
}

std::optional<std::pair<double, std::string>>
EXIF::gpsCoordinate(const std::optional<std::string_view>& text) {
    if (!text)
        return std::nullopt;
    // Reads degrees, comma, minutes and hemisphere letters from front to back, cutting each part
    // off rest: 33,30.0S gives 33 + 30/60 = 33.5 with S. The letters are returned beside the
    // number and do not change its sign.
    std::string_view rest = *text;
    const auto skip = [&rest] {
        while (!rest.empty() && isBlank(rest.front()))
            rest.remove_prefix(1);
    };
    // The degrees: an integer.
    skip();
    std::size_t length = 0;
    if (length < rest.size() && (rest[length] == '+' || rest[length] == '-'))
        ++length;
    const std::size_t digitsStart = length;
    while (length < rest.size() && rest[length] >= '0' && rest[length] <= '9')
        ++length;
    if (length == digitsStart)
        return std::nullopt;
    const auto degrees = meta_numbers::parseInt64(rest.substr(0, length));
    if (!degrees)
        return std::nullopt;
    rest.remove_prefix(length);
    skip();
    if (rest.empty() || rest.front() != ',')
        return std::nullopt;
    rest.remove_prefix(1);
    // The minutes: a decimal number.
    skip();
    length = 0;
    if (length < rest.size() && (rest[length] == '+' || rest[length] == '-'))
        ++length;
    bool sawDigit = false;
    while (length < rest.size() && rest[length] >= '0' && rest[length] <= '9') {
        ++length;
        sawDigit = true;
    }
    if (length < rest.size() && rest[length] == '.') {
        ++length;
        while (length < rest.size() && rest[length] >= '0' && rest[length] <= '9') {
            ++length;
            sawDigit = true;
        }
    }
    if (!sawDigit)
        return std::nullopt;
    // E is both an exponent mark and the letter for east. It is taken as an exponent only when
    // digits follow, so in 33,30E the minutes end at 30 and E remains for the reference.
    if (length < rest.size() && (rest[length] == 'e' || rest[length] == 'E')) {
        std::size_t exponent = length + 1;
        if (exponent < rest.size() && (rest[exponent] == '+' || rest[exponent] == '-'))
            ++exponent;
        const std::size_t exponentDigits = exponent;
        while (exponent < rest.size() && rest[exponent] >= '0' && rest[exponent] <= '9')
            ++exponent;
        if (exponent > exponentDigits)
            length = exponent;
    }
    const auto minutes = meta_numbers::parseFiniteDouble(rest.substr(0, length));
    if (!minutes)
        return std::nullopt;
    rest.remove_prefix(length);
    skip();
    std::string reference;
    while (!rest.empty() &&
           (rest.front() == 'N' || rest.front() == 'S' || rest.front() == 'E' || rest.front() == 'W')) {
        reference.push_back(rest.front());
        rest.remove_prefix(1);
    }
    if (reference.empty())
        return std::nullopt;
    // Only blanks may follow the letters; other trailing text makes the whole coordinate invalid.
    skip();
    if (!rest.empty())
        return std::nullopt;
    const double value = static_cast<double>(*degrees) + *minutes / 60;
    if (!std::isfinite(value))
        return std::nullopt;
    return std::pair{value, reference};
}

// MARK: - Orientation

EXIFOrientation composeOrientation(FlipType flip, EXIFOrientation orientation) {
    // With raw values counted from 0, a flip is an exclusive or on the low two bits: TopLeft is 0,
    // a horizontal flip gives 0 ^ 1 = 1, which is TopRight, and a vertical one 0 ^ 3 = 3,
    // BottomLeft. Bit 2 is untouched, so a flip never changes whether the sides are swapped, and
    // repeating the flip undoes it.
    std::int64_t mask = 0;
    switch (flip) {
    case FlipType::noFlip:
        return orientation;
    case FlipType::FlipHorizontal:
        mask = 1;
        break;
    case FlipType::FlipVertical:
        mask = 3;
        break;
    case FlipType::FlipBoth:
        mask = 2;
        break;
    }
    const std::int64_t position = exifRawValue(orientation) - 1;
    return static_cast<EXIFOrientation>((position ^ mask) + 1);
}

EXIFOrientation orientationFromRotationDegrees(std::int64_t degrees) {
    // Angles are matched exactly, not wrapped: 450 or -90 gives TopLeft, as 0 does.
    switch (degrees) {
    case 90:
        return EXIFOrientation::RightTop;
    case 180:
        return EXIFOrientation::BottomRight;
    case 270:
        return EXIFOrientation::LeftBottom;
    default:
        return EXIFOrientation::TopLeft;
    }
}

bool swapsDimensions(EXIFOrientation orientation) {
    // Raw values 5 to 8 are the quarter turns, mirrored or not, in which width and height trade
    // places.
    return exifRawValue(orientation) >= 5;
}

int rotationDegrees(EXIFOrientation orientation) {
    // A mirrored orientation shares the angle of an unmirrored one, so the flip is lost: LeftTop
    // and RightTop both give 90.
    switch (orientation) {
    case EXIFOrientation::TopLeft:
    case EXIFOrientation::TopRight:
        return 0;
    case EXIFOrientation::BottomRight:
    case EXIFOrientation::BottomLeft:
        return 180;
    case EXIFOrientation::LeftTop:
    case EXIFOrientation::RightTop:
        return 90;
    case EXIFOrientation::RightBottom:
    case EXIFOrientation::LeftBottom:
        return 270;
    }
    return 0;
}

std::pair<double, double> orientedSize(EXIFOrientation orientation, double width, double height) {
    return swapsDimensions(orientation) ? std::pair{height, width} : std::pair{width, height};
}

} // namespace quor
