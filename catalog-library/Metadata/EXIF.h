#pragma once

// The camera and capture data of one image or video: dates, flash, camera and lens, exposure, pixel
// geometry and orientation, GPS position and video timing. Every reader fills one and every writer
// reads one. A plain value: absent fields are absent (never zero or empty), a copy copies everything.
//
// The flash section keeps the parts of the EXIF Flash tag as the standard numbers them: `exifReturn`
// is bits 1-2 (return light), `exifMode` bits 3-4 (firing mode), so that the XMP exif:Return and
// exif:Mode fields carry what other programs expect; readers fill and writers compose them that way.
// Likewise XMP's exif:Function is true when there is no flash function, the opposite of `exifFunction`.

#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "catalog-library/Catalogs/Model/CaptureDateFacts.h"
#include "core/Base/Date.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

// A rational approximation as a continued fraction within `tolerance`; numerator and denominator.
// 0/1 for values in [0, tolerance] and for NaN, 0/0 for infinities and magnitudes of 2^63 and more.
std::pair<std::int64_t, std::int64_t> rationalApproximation(double value, double tolerance);
// "numerator/denominator" of rationalApproximation().
std::string rationalText(double value, double tolerance);
// "denominator/numerator" of rationalApproximation().
std::string reversedRationalText(double value, double tolerance);
// The shortest decimal text that reads back as the same double, with ".0" for integral values
// ("50.0", "-0.5"); locale-independent.
std::string realText(double value);

// A direction in degrees brought into [0, 360): 370.25 gives 10.25, -0.5 gives 359.5, 720 gives 0.
// Not-a-number for a value that is not finite.
double normalizedDegrees(double degrees);

// The optional-date equality: two absent dates are equal, an absent and a present one are not.
bool optionalDatesEqual(const std::optional<Date>& a, const std::optional<Date>& b);

struct EXIF {
    using EXIFOrientation = quor::EXIFOrientation;
    using EXIFWhiteBalance = quor::EXIFWhiteBalance;
    using EXIFExposureProgram = quor::EXIFExposureProgram;
    using EXIFColorSpace = quor::EXIFColorSpace;
    using EXIFSceneType = quor::EXIFSceneType;
    using EXIFLightSource = quor::EXIFLightSource;
    using EXIFMeteringMode = quor::EXIFMeteringMode;
    using EXIFFileSource = quor::EXIFFileSource;
    using EXIFExposureMode = quor::EXIFExposureMode;
    using EXIFSceneCaptureType = quor::EXIFSceneCaptureType;
    using EXIFSubjectDistanceRange = quor::EXIFSubjectDistanceRange;
    using EXIFSensingMethod = quor::EXIFSensingMethod;
    using EXIFCustomRendered = quor::EXIFCustomRendered;
    using EXIFFocalPlaneResolutionUnit = quor::EXIFFocalPlaneResolutionUnit;
    using EXIFSensitivityType = quor::EXIFSensitivityType;
    using CameraMake = quor::CameraMake;
    using ExifLatitudeRef = quor::ExifLatitudeRef;
    using ExifLongitudeRef = quor::ExifLongitudeRef;
    using ExifImgDirectionRef = quor::ExifImgDirectionRef;

    struct ExifFlash {
        using EXIFFlashCode = quor::EXIFFlashCode;

        bool exifFired = false;
        std::int64_t exifReturn = 0; // bits 1-2
        std::int64_t exifMode = 0;   // bits 3-4
        bool exifFunction = true;    // bit 5 clear
        bool exifRedEyeMode = false; // bit 6

        // The EXIF Flash value these parts compose.
        std::int64_t exifValue() const;
        // The parts of an EXIF Flash value.
        static ExifFlash fromExifValue(std::int64_t value);

        bool operator==(const ExifFlash&) const = default;
    };

    struct ExifPhoto {
        std::optional<EXIFColorSpace> colorSpace;
        std::optional<EXIFSceneType> sceneType;
        std::optional<EXIFSceneCaptureType> sceneCaptureType;
        std::optional<EXIFSubjectDistanceRange> subjectDistanceRange;
        std::optional<EXIFFileSource> fileSource;
        std::optional<EXIFSensingMethod> sensingMethod;
        std::optional<double> focusDistance;
        std::optional<std::string> model;
        std::optional<std::string> make;
        std::optional<std::string> serialNumber;
        std::optional<std::string> lens;
        std::optional<double> focalLength;
        std::optional<std::int64_t> focalLengthIn35mmFilm;
        std::optional<std::string> software;
        std::optional<double> minFocalLength;
        std::optional<double> maxFocalLength;
        std::optional<double> minFocalAperture;
        std::optional<double> maxFocalAperture;
        std::optional<std::string> userComment;

        // [min focal length, max focal length, min aperture, max aperture], 0 for each absent one.
        std::array<double, 4> lensSpecificationValues() const;
        // Exactly four numbers set the four fields in that order; any other count changes nothing.
        void setLensSpecificationValues(const std::vector<double>& values);
        // The four rational texts (tolerance 1e-6) of the focal lengths and apertures, "0/0" "0/0"
        // for the apertures when either is absent; nothing when a focal length is absent.
        std::optional<std::vector<std::string>> lensSpecification() const;
        // Four rational texts set the four fields (a text that does not read leaves its field
        // absent); nothing or another count changes nothing.
        void setLensSpecification(const std::optional<std::vector<std::string>>& texts);
        // The four lens-info texts (shortest and longest focal length, their apertures) joined by single
        // blanks.
        std::optional<std::string> lensInfoText() const;
        // Split at every white-space character (consecutive ones give empty pieces); exactly four
        // pieces are read as setLensSpecification() reads them.
        void setLensInfoText(const std::optional<std::string_view>& text);

        // "50.0mm" for a focal length above 0; "75mm" for a 35 mm focal length of at least 1.
        std::optional<std::string> focalLengthText() const;
        std::optional<std::string> focalLength35mmText() const;
        // The maker the make text names (Unknown without make).
        CameraMake cameraMake() const;

        bool operator==(const ExifPhoto&) const = default;
    };

    struct ExifExposure {
        std::optional<double> aperture;
        std::optional<double> exposureTime;
        std::optional<double> brightness;
        std::optional<double> contrast;
        std::optional<double> saturation;
        std::optional<double> sharpness;
        std::optional<EXIFMeteringMode> meteringMode;
        std::optional<EXIFExposureProgram> exposureProgram;
        std::optional<EXIFExposureMode> exposureMode;
        std::optional<double> exposureBiasValue;
        std::optional<double> maxApertureValue;
        std::optional<EXIFWhiteBalance> whiteBalance;
        std::optional<EXIFLightSource> lightSource;
        std::optional<std::string> colorModel;
        std::optional<std::int64_t> ISO;
        double epsilon = 0.00001;

        // 2·log2(N) and 2^(A/2); nothing for nothing.
        static std::optional<double> apexValueFromAperture(std::optional<double> aperture);
        static std::optional<double> apertureFromApexValue(std::optional<double> apexValue);
        // 2·log2(aperture) for an aperture above 0; setting A stores 2^(A/2), nothing stores nothing.
        std::optional<double> apexApertureValue() const;
        void setApexApertureValue(std::optional<double> value);
        // -log2(exposure time); setting T stores the whole number nearest 2^-T when that is at least
        // 1, else 1 over the whole number nearest 2^T; nothing (or a value that is not finite)
        // changes nothing.
        std::optional<double> apexShutterSpeedValue() const;
        void setApexShutterSpeedValue(std::optional<double> value);
        // 2·log2(aperture) - log2(exposure time).
        std::optional<double> exposureValue() const;

        // "𝑓/2.8" for an aperture above 0.
        std::optional<std::string> apertureText() const;
        // "ISO 400" for an ISO of at least 1.
        std::optional<std::string> isoText() const;
        // "2.5s" or "1/250s" for an exposure time above epsilon.
        std::optional<std::string> shutterSpeedText() const;
        std::optional<std::string> exposureTimeText() const { return shutterSpeedText(); }
        // "1/250s at 𝑓/2.8" ("1/1s" shown as "1s").
        std::optional<std::string> exposureSummaryText() const;
        // "0.7 ev" for a bias of 0 or more.
        std::optional<std::string> exposureBiasText() const;
        // The XMP exposure time: "2.0" (cut to one decimal) from 1 s on, else "1/250"; "0/0" when the
        // reciprocal is not finite or beyond the 64-bit range.
        std::optional<std::string> xmpExposureTimeText() const;

        bool operator==(const ExifExposure&) const = default;
    };

    struct ExifImage {
        std::optional<EXIFOrientation> orientation;
        std::optional<std::int64_t> pixelWidth;
        std::optional<std::int64_t> pixelHeight;

        // The size as displayed: exchanged when the orientation turns the image by a quarter.
        std::optional<std::int64_t> orientedPixelWidth() const;
        std::optional<std::int64_t> orientedPixelHeight() const;

        bool operator==(const ExifImage&) const = default;
    };

    struct ExifGPS {
        std::optional<double> _longitude;
        std::optional<double> _latitude;
        std::optional<ExifLongitudeRef> _longitudeRef;
        std::optional<ExifLatitudeRef> _latitudeRef;
        std::optional<double> _imgDirection;
        std::optional<ExifImgDirectionRef> _imgDirectionRef;
        // Metres; negative below sea level.
        std::optional<double> altitude;

        // Magnitudes with their hemispheres from signed values; the direction normalised with
        // reference T. Values that are not finite are left absent.
        static ExifGPS make(std::optional<double> latitude, std::optional<double> longitude,
                            std::optional<double> altitude, std::optional<double> imgDirection);

        // Stores |value| with a reference: for "N"/"S" the sign of the value as seen from that
        // hemisphere, otherwise the value's own sign. Nothing (or a value that is not finite)
        // changes nothing.
        void setLatitude(std::optional<double> value, const std::optional<std::string_view>& ref);
        void setLongitude(std::optional<double> value, const std::optional<std::string_view>& ref);
        // Stores the direction normalised into [0, 360) with reference T; nothing (or a value that
        // is not finite) changes nothing.
        void setImgDirection(std::optional<double> degrees);

        // "48,51.485580N": whole degrees, minutes with six decimals, the letter.
        std::optional<std::string> latitudeXMPText() const;
        std::optional<std::string> longitudeXMPText() const;
        std::optional<double> signedLatitude() const;
        std::optional<double> signedLongitude() const;
        // Latitude and longitude are both present and exactly 0.
        bool isZeroPosition() const { return _latitude == 0.0 && _longitude == 0.0; }
        // Removes a zero position (latitude, longitude, their references and the altitude); any other
        // position changes nothing.
        void clearZeroPosition();

        // A position from degrees and minutes (both needed): |degrees + minutes / 60| with the
        // reference as setLatitude(value, ref) derives it.
        void setLatitude(std::optional<double> degrees, std::optional<double> minutes,
                         const std::optional<std::string_view>& ref);
        void setLongitude(std::optional<double> degrees, std::optional<double> minutes,
                          const std::optional<std::string_view>& ref);
        // Fills the longitude, latitude, direction (reference T) and altitude this section lacks.
        void fillMissing(const ExifGPS& other);

        // "48°51'29.134800\" N", "48°51.485580' N", "48.858093N" (the signed value before the
        // letter); nothing without value or reference.
        std::optional<std::string> latitudeDMSText() const;
        std::optional<std::string> longitudeDMSText() const;
        std::optional<std::string> latitudeDecimalMinutesText() const;
        std::optional<std::string> longitudeDecimalMinutesText() const;
        std::optional<std::string> latitudeDecimalText() const;
        std::optional<std::string> longitudeDecimalText() const;
        // The magnitude of the altitude, "%.6f".
        std::optional<std::string> altitudeText() const;
        // "Latitude:48,51.485580N  Longitude:2,17.646780E  Altitude:35.000000", "-" for what is absent.
        std::string description() const;

        // Burns the position into the image file at `path` through exiftool (the file is written
        // in place). Throws MetadataError noSuchFileError when no file is there, and
        // failedToWriteGPSData when the write fails or the path cannot be handed over safely; a
        // section without latitude or longitude, or with a zero position, writes nothing. Without altitude
        // the file's altitude is removed.
        void writeToFile(const std::string& path) const;
        // Whether writeToFile() or writeToCopy() would write anything: a latitude and a longitude
        // that are not the zero position.
        bool hasPositionToWrite() const;
        // The same burnt into the new file `to` (nothing there is replaced), `from` left as it is.
        void writeToCopy(const std::string& from, const std::string& to) const;

        bool operator==(const ExifGPS&) const = default;
    };

    struct ExifVideo {
        std::optional<double> duration;
        std::optional<double> fps;
        std::optional<double> dataRate;
        std::optional<double> pixelWidth;
        std::optional<double> pixelHeight;

        bool operator==(const ExifVideo&) const = default;
    };

    std::optional<std::string> version;
    // The dates are capture dates as Model/CaptureDates.h has them: each is the wall clock it was taken
    // at, read in UTC (10:30 in Tokyo is the Date 10:30Z), never in this machine's zone.
    std::optional<Date> _captureDate;
    std::optional<Date> _originalDate;
    std::optional<Date> _digitizedDate;
    // The offset from UTC (seconds east) of the wall clock each date was taken on, when the file names
    // it (EXIF OffsetTime…, the designator of an XMP date) or the source records the zone; absent when
    // unknown. A date's instant is its wall clock moved back by its offset.
    std::optional<std::int32_t> _captureOffset;
    std::optional<std::int32_t> _originalOffset;
    std::optional<std::int32_t> _digitizedOffset;
    // `day` when the source holds the day of the dates only (each is that day's midnight): an XMP
    // packet then holds the day alone.
    capture_dates::DatePrecision datePrecision = capture_dates::DatePrecision::seconds;
    // An IANA time-zone identifier ("Europe/Paris").
    std::optional<std::string> timezone;
    ExifFlash flash;
    ExifPhoto photo;
    ExifExposure exposure;
    ExifImage image;
    ExifGPS gps;
    ExifVideo video;

    std::optional<Date> captureDate() const { return _captureDate; }
    // The digitized (original) date, else the capture date.
    std::optional<Date> digitizedDate() const { return _digitizedDate ? _digitizedDate : _captureDate; }
    std::optional<Date> originalDate() const { return _originalDate ? _originalDate : _captureDate; }
    // The offsets of the dates above, each taken with its date.
    std::optional<std::int32_t> captureOffset() const { return _captureOffset; }
    std::optional<std::int32_t> digitizedOffset() const {
        return _digitizedDate ? _digitizedOffset : _captureOffset;
    }
    std::optional<std::int32_t> originalOffset() const {
        return _originalDate ? _originalOffset : _captureOffset;
    }
    // Latitude and longitude both exactly 0: the "no place" marker some programs write, never a real
    // position.
    bool hasZeroPosition() const { return gps.isZeroPosition(); }
    // A latitude and a longitude, or an altitude; never for a zero position (latitude and longitude
    // both 0), whatever else it holds.
    bool hasGPS() const;
    // gps.fillMissing(other.gps).
    void fillMissingGPS(const EXIF& other) { gps.fillMissing(other.gps); }
    // Field by field (dates as instants).
    bool operator==(const EXIF&) const = default;
    // "0230" from "2.3": pieces joined, a one-character first piece led by "0", padded to four.
    std::optional<std::string> xmpVersionText() const;

    // The original date is present and differs from the capture date.
    bool hasDistinctOriginalDate() const;
    // "yyyy-MM-dd'T'hh:mm:ss a" of the wall clock, followed by the record's time zone when it names one;
    // "???" without a date.
    std::string captureDateText() const;
    std::string originalDateText() const;

    // Fills the orientation (TIFF Orientation), scene capture type, file source and scene type (EXIF
    // SceneCaptureType, FileSource, SceneType) while they are absent, from image-property
    // dictionaries; entries that are integers or decimal integer texts only.
    void complete(const PropertyValue* exifProperties, const PropertyValue* tiffProperties);

    // numerator/denominator: integers, or numbers read without the locale; absent for anything
    // else, a zero denominator included.
    static std::optional<double> rationalValue(const std::optional<std::string_view>& text);
    // The XMP GPS coordinate "52,31.5N": (degrees + minutes / 60, the reference letters).
    static std::optional<std::pair<double, std::string>>
    gpsCoordinate(const std::optional<std::string_view>& text);
};

// Orientations, rotations and flips (FlipType is the adjustment model's).
// The orientation after a flip: the orientation's position combined by exclusive or with 1
// (horizontal), 3 (vertical) or 2 (both).
EXIFOrientation composeOrientation(FlipType flip, EXIFOrientation orientation);
// 0 TopLeft, 90 RightTop, 180 BottomRight, 270 LeftBottom, anything else TopLeft.
EXIFOrientation orientationFromRotationDegrees(std::int64_t degrees);
// LeftTop, RightTop, RightBottom and LeftBottom exchange width and height.
bool swapsDimensions(EXIFOrientation orientation);
// 0, 90, 180 or 270.
int rotationDegrees(EXIFOrientation orientation);
std::pair<double, double> orientedSize(EXIFOrientation orientation, double width, double height);

} // namespace quor
