#pragma once

// The media properties a legacy Photos library keeps for every master: a property list (binary or
// XML) of the image's properties as the image layer of the Mac reports them — pixel size, colour
// model and profile, depth, orientation, resolution, and the "{TIFF}", "{IPTC}", "{Exif}",
// "{ExifAux}" and "{GPS}" dictionaries. Only the keys the legacy reader turns into metadata are
// kept; every field is optional (absent: the key was missing or its value could not be read).
//
// The bytes come from the library and are not trusted. Decoding goes field by field: a value of the
// wrong kind, a number outside its enumeration (a light source of 16, an orientation of 0) or a
// nested value that is no dictionary leaves that one field or section absent and keeps the rest, so
// one odd tag does not cost the photo all its EXIF and IPTC values. Blobs larger than maximumSize, or
// nested deeper than the property-list reader accepts, give no media properties at all.

#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quor {

struct ApplePhotosMediaProperties {
    struct ApplePhotosTIFF {
        std::optional<std::int64_t> resolutionUnit; // "ResolutionUnit"
        std::optional<std::string> software;        // "Software"
        std::optional<std::string> dateTime;        // "DateTime"
        std::optional<double> XResolution;          // "XResolution"
        std::optional<std::string> model;           // "Model"
        std::optional<std::string> make;            // "Make"
        std::optional<std::string> serialNumber;    // "SerialNumber"
        std::optional<std::string> copyright;       // "Copyright"
        std::optional<double> YResolution;          // "YResolution"
        bool operator==(const ApplePhotosTIFF&) const = default;
    };
    struct ApplePhotosIPTC {
        // One key holding a slash, "Country/PrimaryLocationName", not a path.
        std::optional<std::string> primaryLocation;
        std::optional<std::string> digitalCreationDate; // "DigitalCreationDate"
        std::optional<std::string> digitalCreationTime; // "DigitalCreationTime"
        std::optional<std::string> dateCreated;         // "DateCreated"
        std::optional<std::string> timeCreated;         // "TimeCreated"
        std::optional<std::string> copyrightNotice;     // "CopyrightNotice"
        std::optional<std::string> usageTerms;          // "UsageTerms"
        std::optional<std::int64_t> starRating;         // "StarRating"
        bool operator==(const ApplePhotosIPTC&) const = default;
    };
    // The "{Exif}" dictionary under the tag names of the same spelling ("LightSource", "FNumber", …).
    struct ApplePhotosEXIF {
        std::optional<double> contrast;
        std::optional<std::vector<std::int64_t>> exifVersion;
        std::optional<EXIFLightSource> lightSource;
        std::optional<EXIFFlashCode> flash;
        std::optional<std::string> lensModel;
        std::optional<double> recommendedExposureIndex;
        std::optional<EXIFExposureMode> exposureMode;
        std::optional<std::vector<double>> lensSpecification;
        std::optional<double> saturation;
        std::optional<double> fNumber;
        std::optional<EXIFFileSource> fileSource;
        std::optional<double> sharpness;
        std::optional<double> apertureValue;
        std::optional<EXIFMeteringMode> meteringMode;
        std::optional<std::vector<double>> ISOSpeedRatings;
        std::optional<double> exposureBiasValue;
        std::optional<double> shutterSpeedValue;
        std::optional<EXIFSceneCaptureType> sceneCaptureType;
        std::optional<double> maxApertureValue;
        std::optional<EXIFCustomRendered> customRendered;
        std::optional<double> focalLength;
        std::optional<EXIFFocalPlaneResolutionUnit> focalPlaneResolutionUnit;
        std::optional<double> focalPlaneXResolution;
        std::optional<double> focalPlaneYResolution;
        std::optional<std::string> dateTimeOriginal;
        std::optional<EXIFSceneType> sceneType;
        std::optional<EXIFColorSpace> colorSpace;
        std::optional<std::int64_t> focalLenIn35mmFilm;
        std::optional<double> digitalZoomRatio;
        std::optional<EXIFSensitivityType> sensitivityType;
        std::optional<double> brightnessValue;
        std::optional<std::string> dateTimeDigitized;
        std::optional<EXIFWhiteBalance> whiteBalance;
        std::optional<double> exposureTime;
        std::optional<EXIFExposureProgram> exposureProgram;
        // No key: the "{Exif}" dictionary never carries the position (see "{GPS}").
        std::optional<double> longitude;
        std::optional<double> latitude;
        std::optional<double> altitude;
        std::optional<double> direction;
        bool operator==(const ApplePhotosEXIF&) const = default;
    };
    struct ApplePhotosExifAux {
        std::optional<std::string> lensModel; // "LensModel"
        bool operator==(const ApplePhotosExifAux&) const = default;
    };
    // As stored: unsigned magnitudes beside their reference letters.
    struct ApplePhotosGPS {
        std::optional<double> latitude;            // "Latitude"
        std::optional<std::string> latitudeRef;    // "LatitudeRef"
        std::optional<double> longitude;           // "Longitude"
        std::optional<std::string> longitudeRef;   // "LongitudeRef"
        std::optional<double> altitude;            // "Altitude"
        std::optional<double> imgDirection;        // "ImgDirection"
        std::optional<double> destBearing;         // "DestBearing"
        std::optional<std::string> destBearingRef; // "DestBearingRef"
        bool operator==(const ApplePhotosGPS&) const = default;
    };

    std::optional<std::int64_t> pixelHeight;    // "PixelHeight"
    std::optional<std::int64_t> pixelWidth;     // "PixelWidth"
    std::optional<std::string> colorModel;      // "ColorModel"
    std::optional<std::string> profileName;     // "ProfileName"
    std::optional<std::int64_t> depth;          // "Depth"
    std::optional<EXIFOrientation> orientation; // "Orientation", 1 to 8
    std::optional<double> dpiWidth;             // "DPIWidth"
    std::optional<double> dpiHeight;            // "DPIHeight"
    std::optional<ApplePhotosTIFF> tiff;        // "{TIFF}"
    std::optional<ApplePhotosIPTC> iptc;        // "{IPTC}"
    std::optional<ApplePhotosEXIF> exif;        // "{Exif}"
    std::optional<ApplePhotosExifAux> exifAux;  // "{ExifAux}"
    std::optional<ApplePhotosGPS> gps;          // "{GPS}"

    // The largest blob decoded: the real ones are about 2 KB.
    static constexpr std::size_t maximumSize = 1024 * 1024;
    // The media properties of a blob; nothing when it is larger than maximumSize, is no property list
    // (or one beyond the reader's limits) or holds no dictionary at its top.
    static std::optional<ApplePhotosMediaProperties> decode(std::span<const std::uint8_t> bytes);

    bool operator==(const ApplePhotosMediaProperties&) const = default;
};

} // namespace quor
