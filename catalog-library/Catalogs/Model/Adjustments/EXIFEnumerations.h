#pragma once

// The coded values of EXIF as the metadata values carry them: the camera's white-balance mode and
// light source (tags WhiteBalance and LightSource), orientation, exposure, scene, sensing, flash codes,
// the camera maker, and the one-letter GPS references. The raw value of each case is its EXIF number
// (the letter for the GPS references); a number that names no case gives no case, never a catch-all.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quor {

enum class EXIFWhiteBalance : std::int64_t { Auto = 0, Manual = 1 };

enum class EXIFLightSource : std::int64_t {
    Unknown = 0,
    Daylight = 1,
    Fluorescent = 2,
    Tungsten = 3,
    Flash = 4,
    FineWeather = 9,
    CloudyWeather = 10,
    Shade = 11,
    DaylightFluorescent = 12,
    DayWhiteFluorescent = 13,
    CoolWhiteFluorescent = 14,
    WhiteFluorescent = 15,
    StandardLightA = 17,
    StandardLightB = 18,
    StandardLightC = 19,
    D55 = 20,
    D65 = 21,
    D75 = 22,
    D50 = 23,
    ISOStudioTungsten = 24,
    OtherLightSource = 255,
};

namespace exif_white_balance {
constexpr std::int64_t rawValue(EXIFWhiteBalance value) {
    return static_cast<std::int64_t>(value);
}
const std::vector<EXIFWhiteBalance>& allCases();
// The case with that EXIF number; nothing for any other number.
std::optional<EXIFWhiteBalance> fromRawValue(std::int64_t rawValue);
// "Auto", "Manual".
std::string_view description(EXIFWhiteBalance value);
} // namespace exif_white_balance

namespace exif_light_source {
constexpr std::int64_t rawValue(EXIFLightSource value) {
    return static_cast<std::int64_t>(value);
}
// The 21 cases in declaration order.
const std::vector<EXIFLightSource>& allCases();
// The case with that EXIF number; nothing for 5 to 8, 16, 25 to 254 and every other number.
std::optional<EXIFLightSource> fromRawValue(std::int64_t rawValue);
// The case's name, except "StandardLight" for the eight standard illuminants (StandardLightA to
// ISOStudioTungsten).
std::string_view description(EXIFLightSource value);
} // namespace exif_light_source

enum class EXIFOrientation : std::int64_t {
    TopLeft = 1,
    TopRight = 2,
    BottomRight = 3,
    BottomLeft = 4,
    LeftTop = 5,
    RightTop = 6,
    RightBottom = 7,
    LeftBottom = 8,
};
enum class EXIFExposureProgram : std::int64_t {
    NotDefined = 0,
    Manual = 1,
    Auto = 2,
    AperturePriority = 3,
    ShutterPriority = 4,
    CreativeProgram = 5,
    ActionProgram = 6,
    PortraitMode = 7,
    LandscapeMode = 8,
};
enum class EXIFMeteringMode : std::int64_t {
    Unknown = 0,
    Average = 1,
    CenterWeightedAverage = 2,
    Spot = 3,
    MultiSpot = 4,
    MultiSegment = 5,
    Partial = 6,
    Other = 255,
};
enum class EXIFColorSpace : std::int64_t { Unknown = 0, sRGB = 1, AdobeRGB = 2, Uncalibrated = 65535 };
enum class EXIFExposureMode : std::int64_t { Auto = 0, Manual = 1, AutoBracket = 2 };
enum class EXIFSceneType : std::int64_t { Unknown = 0, DirectlyPhotographed = 1 };
enum class EXIFSceneCaptureType : std::int64_t { Standard = 0, Landscape = 1, Portrait = 2, NightScene = 3 };
enum class EXIFCustomRendered : std::int64_t {
    NormalProcess = 0,
    CustomProcess = 1,
    AppleUnknown = 2,
    HDR = 3,
    AppleUnknown2 = 4,
    AppleUnknown3 = 5,
    Panorama = 6,
    AppleUnknown4 = 7,
    Portrait = 8,
    ApplePortrait = 9,
};
enum class EXIFFocalPlaneResolutionUnit : std::int64_t {
    NoAbsoluteUnit = 1,
    Inch = 2,
    Centimeter = 3,
    Millimeter = 4,
    Micrometer = 5,
};
enum class EXIFSubjectDistanceRange : std::int64_t { Unknown = 0, Macro = 1, CloseView = 2, DistantView = 3 };
enum class EXIFFileSource : std::int64_t {
    FilmScanner = 1,
    ReflexionPrintScanner = 2,
    DigitalStillCamera = 3
};
enum class EXIFSensingMethod : std::int64_t {
    NotDefined = 1,
    OneChipColorAreaSensor = 2,
    TwoChipColorAreaSensor = 3,
    ThreeChipColorAreaSensor = 4,
    ColorSequentialAreaSensor = 5,
    TrilinearSensor = 7,
    ColorSequentialLinearSensor = 8,
};
enum class EXIFSensitivityType : std::int64_t {
    Unknown = 0,
    StandardOutputSensitivity = 1,
    RecommendedExposureIndex = 2,
    ISOSpeed = 3,
    StandardOutputSensitivityAndRecommendedExposureIndex = 4,
    StandardOutputSensitivityAndISOSpeed = 5,
    RecommendedExposureIndexAndISOSpeed = 6,
    StandardOutputSensitivityRecommendedExposureIndexAndISOSpeed = 7,
};
// The flash values the EXIF standard lists (27 of them).
enum class EXIFFlashCode : std::int64_t {
    NoFlash = 0,
    Fired = 1,
    FiredReturnLightNotDetected = 5,
    FiredReturnLightDetected = 7,
    OnDidNotFire = 8,
    OnFired = 9,
    OnFiredReturnLightNotDetected = 13,
    OnFiredReturnLightDetected = 15,
    OffDidNotFire = 16,
    OffDidNotFireReturnLightNotDetected = 20,
    AutoDidNotFire = 24,
    AutoFired = 25,
    AutoFiredReturnLightNotDetected = 29,
    AutoFiredReturnLightDetected = 31,
    NoFlashFunction = 32,
    OffNoFlashFunction = 48,
    FiredRedEyeReduction = 65,
    FiredRedEyeReductionReturnLightNotDetected = 69,
    FiredRedEyeReductionReturnLightDetected = 71,
    OnFiredRedEyeReduction = 73,
    OnFiredRedEyeReductionReturnLightNotDetected = 77,
    OnFiredRedEyeReductionReturnLightDetected = 79,
    OffRedEyeReduction = 80,
    AutoDidNotFireRedEyeReduction = 88,
    AutoFiredRedEyeReduction = 89,
    AutoFiredRedEyeReductionReductionReturnLightNotDetected = 93,
    AutoFiredRedEyeReductionReductionReturnLightDetected = 95,
};
enum class CameraMake : std::int64_t {
    Unknown = -1,
    Other = 0,
    Sony = 1,
    Canon = 2,
    Nikon = 3,
    Leica = 4,
    Panasonic = 5,
    Olympus = 6,
    Pentax = 7,
    Sigma = 8,
    DJI = 9,
    Fuji = 10,
    Ricoh = 11,
};
// The GPS references; the raw value is the letter.
enum class ExifLatitudeRef : char { N = 'N', S = 'S' };
enum class ExifLongitudeRef : char { E = 'E', W = 'W' };
enum class ExifImgDirectionRef : char { T = 'T', M = 'M' };

// Every case of an enumeration above with its name, in declaration order (specialised in the .cpp).
template <class E>
struct ExifEnumCases {
    static const std::vector<std::pair<E, std::string_view>>& entries();
};

template <>
const std::vector<std::pair<EXIFWhiteBalance, std::string_view>>& ExifEnumCases<EXIFWhiteBalance>::entries();
template <>
const std::vector<std::pair<EXIFLightSource, std::string_view>>& ExifEnumCases<EXIFLightSource>::entries();
template <>
const std::vector<std::pair<EXIFOrientation, std::string_view>>& ExifEnumCases<EXIFOrientation>::entries();
template <>
const std::vector<std::pair<EXIFExposureProgram, std::string_view>>&
ExifEnumCases<EXIFExposureProgram>::entries();
template <>
const std::vector<std::pair<EXIFMeteringMode, std::string_view>>& ExifEnumCases<EXIFMeteringMode>::entries();
template <>
const std::vector<std::pair<EXIFColorSpace, std::string_view>>& ExifEnumCases<EXIFColorSpace>::entries();
template <>
const std::vector<std::pair<EXIFExposureMode, std::string_view>>& ExifEnumCases<EXIFExposureMode>::entries();
template <>
const std::vector<std::pair<EXIFSceneType, std::string_view>>& ExifEnumCases<EXIFSceneType>::entries();
template <>
const std::vector<std::pair<EXIFSceneCaptureType, std::string_view>>&
ExifEnumCases<EXIFSceneCaptureType>::entries();
template <>
const std::vector<std::pair<EXIFCustomRendered, std::string_view>>&
ExifEnumCases<EXIFCustomRendered>::entries();
template <>
const std::vector<std::pair<EXIFFocalPlaneResolutionUnit, std::string_view>>&
ExifEnumCases<EXIFFocalPlaneResolutionUnit>::entries();
template <>
const std::vector<std::pair<EXIFSubjectDistanceRange, std::string_view>>&
ExifEnumCases<EXIFSubjectDistanceRange>::entries();
template <>
const std::vector<std::pair<EXIFFileSource, std::string_view>>& ExifEnumCases<EXIFFileSource>::entries();
template <>
const std::vector<std::pair<EXIFSensingMethod, std::string_view>>&
ExifEnumCases<EXIFSensingMethod>::entries();
template <>
const std::vector<std::pair<EXIFSensitivityType, std::string_view>>&
ExifEnumCases<EXIFSensitivityType>::entries();
template <>
const std::vector<std::pair<EXIFFlashCode, std::string_view>>& ExifEnumCases<EXIFFlashCode>::entries();
template <>
const std::vector<std::pair<CameraMake, std::string_view>>& ExifEnumCases<CameraMake>::entries();
template <>
const std::vector<std::pair<ExifLatitudeRef, std::string_view>>& ExifEnumCases<ExifLatitudeRef>::entries();
template <>
const std::vector<std::pair<ExifLongitudeRef, std::string_view>>& ExifEnumCases<ExifLongitudeRef>::entries();
template <>
const std::vector<std::pair<ExifImgDirectionRef, std::string_view>>&
ExifEnumCases<ExifImgDirectionRef>::entries();

// The raw value (the EXIF number, or the letter of a GPS reference).
template <class E>
constexpr auto exifRawValue(E value) {
    return static_cast<std::underlying_type_t<E>>(value);
}

// The case whose raw value this is; nothing for any other value (no clamping, no folding).
template <class E>
std::optional<E> exifFromRawValue(std::int64_t rawValue) {
    for (const auto& [value, name] : ExifEnumCases<E>::entries()) {
        if (static_cast<std::int64_t>(value) == rawValue)
            return value;
    }
    return std::nullopt;
}
// The GPS references from their one-letter text: exactly "N", "S", "E", "W", "T" or "M".
template <class E>
std::optional<E> exifReferenceFromText(std::string_view text) {
    if (text.size() != 1)
        return std::nullopt;
    return exifFromRawValue<E>(static_cast<std::int64_t>(text[0]));
}

// The case's name exactly as declared ("TopLeft", "AutoBracket", …): the display text of the
// orientation, exposure program, metering mode and exposure mode.
template <class E>
std::string_view exifCaseName(E value) {
    for (const auto& [candidate, name] : ExifEnumCases<E>::entries()) {
        if (candidate == value)
            return name;
    }
    return {};
}

// Every case in declaration order.
template <class E>
std::vector<E> exifAllCases() {
    std::vector<E> cases;
    for (const auto& [value, name] : ExifEnumCases<E>::entries())
        cases.push_back(value);
    return cases;
}

// The colour temperature in kelvin that a light source stands for (5800 for Unknown and
// OtherLightSource, 3200 for the standard illuminants).
std::int64_t colorTemperature(EXIFLightSource value);

// "North", "South", "East", "West", "True", "Magnetic".
std::string_view displayText(ExifLatitudeRef value);
std::string_view displayText(ExifLongitudeRef value);
std::string_view displayText(ExifImgDirectionRef value);
// -1 for S and W, +1 for N and E.
constexpr double sign(ExifLatitudeRef value) {
    return value == ExifLatitudeRef::S ? -1.0 : 1.0;
}
constexpr double sign(ExifLongitudeRef value) {
    return value == ExifLongitudeRef::W ? -1.0 : 1.0;
}

// The maker a maker text names: lower-cased, then the first of "sony"/"minolta", "canon",
// "panasonic"/"lumix", "nikon"/"nikkor", "leica", "olympus", "pentax", "sigma", "dji"/"mavic",
// "fuji"/"fujifilm", "ricoh" that it contains; Other when none; Unknown without a text.
CameraMake cameraMake(const std::optional<std::string_view>& makerText);

} // namespace quor
