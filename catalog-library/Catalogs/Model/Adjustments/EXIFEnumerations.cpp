/*
 * Maps coded EXIF values to names and back, and derives a few facts from them: a colour
 * temperature for a light source, a display word for a GPS reference and a camera make from a
 * maker text. White balance and light source have their own case lists, which their raw value
 * lookups search. The ExifEnumCases tables pair enumerators with their identifiers as text. Tables
 * and lists are function-local statics, built once on first use, read-only afterwards and handed
 * out by reference, so callers on several threads can share them.
 */
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"

#include <cctype>
#include <string>

namespace quor {

namespace exif_white_balance {

// The list is what fromRawValue() searches: an enumerator left out here could not be read back
// from its number, and no compiler warning would tell.
const std::vector<EXIFWhiteBalance>& allCases() {
    static const std::vector<EXIFWhiteBalance> cases{EXIFWhiteBalance::Auto, EXIFWhiteBalance::Manual};
    return cases;
}

// Finds the case by comparing raw values instead of casting, so a number that no listed case
// carries gives nothing rather than an invalid enumerator.
std::optional<EXIFWhiteBalance> fromRawValue(std::int64_t rawValue) {
    for (const auto value : allCases()) {
        // The namespace is spelled out because the parameter rawValue hides the function of the
        // same name.
        if (exif_white_balance::rawValue(value) == rawValue)
            return value;
    }
    return std::nullopt;
}

std::string_view description(EXIFWhiteBalance value) {
    // No default, so a compiler can point out an enumerator without a text; the empty text after
    // the switch is left for values cast from outside the enum.
    switch (value) {
    case EXIFWhiteBalance::Auto:
        return "Auto";
    case EXIFWhiteBalance::Manual:
        return "Manual";
    }
    return "";
}

} // namespace exif_white_balance

namespace exif_light_source {

// Has to name each light source for fromRawValue() to find it. This list, the switch in
// description(), the one in colorTemperature() and the ExifEnumCases table are kept separately, so
// a new light source has to be added to all of them.
const std::vector<EXIFLightSource>& allCases() {
    using L = EXIFLightSource;
    static const std::vector<EXIFLightSource> cases{L::Unknown,
                                                    L::Daylight,
                                                    L::Fluorescent,
                                                    L::Tungsten,
                                                    L::Flash,
                                                    L::FineWeather,
                                                    L::CloudyWeather,
                                                    L::Shade,
                                                    L::DaylightFluorescent,
                                                    L::DayWhiteFluorescent,
                                                    L::CoolWhiteFluorescent,
                                                    L::WhiteFluorescent,
                                                    L::StandardLightA,
                                                    L::StandardLightB,
                                                    L::StandardLightC,
                                                    L::D55,
                                                    L::D65,
                                                    L::D75,
                                                    L::D50,
                                                    L::ISOStudioTungsten,
                                                    L::OtherLightSource};
    return cases;
}

// Exif's light source codes have gaps: 4 is flash and the next one, 9, is fine weather. A range
// check followed by a cast would let 5 through as a value without a name; the search gives nothing
// for it.
std::optional<EXIFLightSource> fromRawValue(std::int64_t rawValue) {
    for (const auto value : allCases()) {
        // Qualified for the same reason as in the white balance lookup: the parameter hides the
        // function.
        if (exif_light_source::rawValue(value) == rawValue)
            return value;
    }
    return std::nullopt;
}

// Not reversible: several light sources share one text, so the source cannot be found again from
// it. The ExifEnumCases table keeps a separate name for each.
std::string_view description(EXIFLightSource value) {
    switch (value) {
    case EXIFLightSource::Unknown:
        return "Unknown";
    case EXIFLightSource::Daylight:
        return "Daylight";
    case EXIFLightSource::Fluorescent:
        return "Fluorescent";
    case EXIFLightSource::Tungsten:
        return "Tungsten";
    case EXIFLightSource::Flash:
        return "Flash";
    case EXIFLightSource::FineWeather:
        return "FineWeather";
    case EXIFLightSource::CloudyWeather:
        return "CloudyWeather";
    case EXIFLightSource::Shade:
        return "Shade";
    case EXIFLightSource::DaylightFluorescent:
        return "DaylightFluorescent";
    case EXIFLightSource::DayWhiteFluorescent:
        return "DayWhiteFluorescent";
    case EXIFLightSource::CoolWhiteFluorescent:
        return "CoolWhiteFluorescent";
    case EXIFLightSource::WhiteFluorescent:
        return "WhiteFluorescent";
    // These eight cases fall through to one text: D55 and D65 both read "StandardLight" here,
    // while the table below gives "D55" and "D65".
    case EXIFLightSource::StandardLightA:
    case EXIFLightSource::StandardLightB:
    case EXIFLightSource::StandardLightC:
    case EXIFLightSource::D55:
    case EXIFLightSource::D65:
    case EXIFLightSource::D75:
    case EXIFLightSource::D50:
    case EXIFLightSource::ISOStudioTungsten:
        return "StandardLight";
    case EXIFLightSource::OtherLightSource:
        return "OtherLightSource";
    }
    return "";
}

} // namespace exif_light_source

// The case tables of the coded EXIF values.
#define QUOR_EXIF_CASE(E, name)                                                                              \
    { E::name, #name }
// QUOR_EXIF_CASE turns the identifier itself into the text, so Auto becomes
// {EXIFWhiteBalance::Auto, "Auto"}. Renaming an enumerator therefore changes the text that readers
// of the table get. The string_views point at string literals, which live as long as the program.
// Each enum has its own explicit specialisation of entries(), which C++ requires to be declared
// before any use that would instantiate it.
template <>
const std::vector<std::pair<EXIFWhiteBalance, std::string_view>>& ExifEnumCases<EXIFWhiteBalance>::entries() {
    static const std::vector<std::pair<EXIFWhiteBalance, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFWhiteBalance, Auto), QUOR_EXIF_CASE(EXIFWhiteBalance, Manual)};
    return cases;
}
// Unlike description(), this keeps the standard illuminants apart, so the texts are unique within
// the table and a search by text finds a single light source.
template <>
const std::vector<std::pair<EXIFLightSource, std::string_view>>& ExifEnumCases<EXIFLightSource>::entries() {
    static const std::vector<std::pair<EXIFLightSource, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFLightSource, Unknown),
        QUOR_EXIF_CASE(EXIFLightSource, Daylight),
        QUOR_EXIF_CASE(EXIFLightSource, Fluorescent),
        QUOR_EXIF_CASE(EXIFLightSource, Tungsten),
        QUOR_EXIF_CASE(EXIFLightSource, Flash),
        QUOR_EXIF_CASE(EXIFLightSource, FineWeather),
        QUOR_EXIF_CASE(EXIFLightSource, CloudyWeather),
        QUOR_EXIF_CASE(EXIFLightSource, Shade),
        QUOR_EXIF_CASE(EXIFLightSource, DaylightFluorescent),
        QUOR_EXIF_CASE(EXIFLightSource, DayWhiteFluorescent),
        QUOR_EXIF_CASE(EXIFLightSource, CoolWhiteFluorescent),
        QUOR_EXIF_CASE(EXIFLightSource, WhiteFluorescent),
        QUOR_EXIF_CASE(EXIFLightSource, StandardLightA),
        QUOR_EXIF_CASE(EXIFLightSource, StandardLightB),
        QUOR_EXIF_CASE(EXIFLightSource, StandardLightC),
        QUOR_EXIF_CASE(EXIFLightSource, D55),
        QUOR_EXIF_CASE(EXIFLightSource, D65),
        QUOR_EXIF_CASE(EXIFLightSource, D75),
        QUOR_EXIF_CASE(EXIFLightSource, D50),
        QUOR_EXIF_CASE(EXIFLightSource, ISOStudioTungsten),
        QUOR_EXIF_CASE(EXIFLightSource, OtherLightSource)};
    return cases;
}
// The order is that of Exif's orientation codes 1 to 8. The first word of a name says where row 0
// of the stored image belongs and the second where column 0 belongs: with RightTop, code 6, row 0
// is the right-hand side and column 0 the top.
template <>
const std::vector<std::pair<EXIFOrientation, std::string_view>>& ExifEnumCases<EXIFOrientation>::entries() {
    static const std::vector<std::pair<EXIFOrientation, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFOrientation, TopLeft),     QUOR_EXIF_CASE(EXIFOrientation, TopRight),
        QUOR_EXIF_CASE(EXIFOrientation, BottomRight), QUOR_EXIF_CASE(EXIFOrientation, BottomLeft),
        QUOR_EXIF_CASE(EXIFOrientation, LeftTop),     QUOR_EXIF_CASE(EXIFOrientation, RightTop),
        QUOR_EXIF_CASE(EXIFOrientation, RightBottom), QUOR_EXIF_CASE(EXIFOrientation, LeftBottom)};
    return cases;
}
// "Manual" and "Auto" are also texts of the white balance and exposure mode tables, so a text
// identifies a value only together with its enum.
template <>
const std::vector<std::pair<EXIFExposureProgram, std::string_view>>&
ExifEnumCases<EXIFExposureProgram>::entries() {
    static const std::vector<std::pair<EXIFExposureProgram, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFExposureProgram, NotDefined),
        QUOR_EXIF_CASE(EXIFExposureProgram, Manual),
        QUOR_EXIF_CASE(EXIFExposureProgram, Auto),
        QUOR_EXIF_CASE(EXIFExposureProgram, AperturePriority),
        QUOR_EXIF_CASE(EXIFExposureProgram, ShutterPriority),
        QUOR_EXIF_CASE(EXIFExposureProgram, CreativeProgram),
        QUOR_EXIF_CASE(EXIFExposureProgram, ActionProgram),
        QUOR_EXIF_CASE(EXIFExposureProgram, PortraitMode),
        QUOR_EXIF_CASE(EXIFExposureProgram, LandscapeMode)};
    return cases;
}
// Other is a metering code of its own in Exif (255), not a fallback for codes that are missing
// from the table.
template <>
const std::vector<std::pair<EXIFMeteringMode, std::string_view>>& ExifEnumCases<EXIFMeteringMode>::entries() {
    static const std::vector<std::pair<EXIFMeteringMode, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFMeteringMode, Unknown),
        QUOR_EXIF_CASE(EXIFMeteringMode, Average),
        QUOR_EXIF_CASE(EXIFMeteringMode, CenterWeightedAverage),
        QUOR_EXIF_CASE(EXIFMeteringMode, Spot),
        QUOR_EXIF_CASE(EXIFMeteringMode, MultiSpot),
        QUOR_EXIF_CASE(EXIFMeteringMode, MultiSegment),
        QUOR_EXIF_CASE(EXIFMeteringMode, Partial),
        QUOR_EXIF_CASE(EXIFMeteringMode, Other)};
    return cases;
}
// The Exif standard itself names only sRGB and Uncalibrated; AdobeRGB is an addition to it, listed
// like the rest.
template <>
const std::vector<std::pair<EXIFColorSpace, std::string_view>>& ExifEnumCases<EXIFColorSpace>::entries() {
    static const std::vector<std::pair<EXIFColorSpace, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFColorSpace, Unknown), QUOR_EXIF_CASE(EXIFColorSpace, sRGB),
        QUOR_EXIF_CASE(EXIFColorSpace, AdobeRGB), QUOR_EXIF_CASE(EXIFColorSpace, Uncalibrated)};
    return cases;
}
// The first two texts repeat those of EXIFWhiteBalance; only the enum type of the pair tells them
// apart.
template <>
const std::vector<std::pair<EXIFExposureMode, std::string_view>>& ExifEnumCases<EXIFExposureMode>::entries() {
    static const std::vector<std::pair<EXIFExposureMode, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFExposureMode, Auto), QUOR_EXIF_CASE(EXIFExposureMode, Manual),
        QUOR_EXIF_CASE(EXIFExposureMode, AutoBracket)};
    return cases;
}
// Exif defines a single scene type, the directly photographed image; Unknown is an entry added
// beside it.
template <>
const std::vector<std::pair<EXIFSceneType, std::string_view>>& ExifEnumCases<EXIFSceneType>::entries() {
    static const std::vector<std::pair<EXIFSceneType, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFSceneType, Unknown), QUOR_EXIF_CASE(EXIFSceneType, DirectlyPhotographed)};
    return cases;
}
// "Portrait" is a text of the custom rendering table too, with a different meaning there.
template <>
const std::vector<std::pair<EXIFSceneCaptureType, std::string_view>>&
ExifEnumCases<EXIFSceneCaptureType>::entries() {
    static const std::vector<std::pair<EXIFSceneCaptureType, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFSceneCaptureType, Standard), QUOR_EXIF_CASE(EXIFSceneCaptureType, Landscape),
        QUOR_EXIF_CASE(EXIFSceneCaptureType, Portrait), QUOR_EXIF_CASE(EXIFSceneCaptureType, NightScene)};
    return cases;
}
// Exif defines only the normal and the custom process; the other entries extend it. Portrait and
// ApplePortrait are separate values with separate texts, and the numbered AppleUnknown names are
// given out as they stand.
template <>
const std::vector<std::pair<EXIFCustomRendered, std::string_view>>&
ExifEnumCases<EXIFCustomRendered>::entries() {
    static const std::vector<std::pair<EXIFCustomRendered, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFCustomRendered, NormalProcess), QUOR_EXIF_CASE(EXIFCustomRendered, CustomProcess),
        QUOR_EXIF_CASE(EXIFCustomRendered, AppleUnknown),  QUOR_EXIF_CASE(EXIFCustomRendered, HDR),
        QUOR_EXIF_CASE(EXIFCustomRendered, AppleUnknown2), QUOR_EXIF_CASE(EXIFCustomRendered, AppleUnknown3),
        QUOR_EXIF_CASE(EXIFCustomRendered, Panorama),      QUOR_EXIF_CASE(EXIFCustomRendered, AppleUnknown4),
        QUOR_EXIF_CASE(EXIFCustomRendered, Portrait),      QUOR_EXIF_CASE(EXIFCustomRendered, ApplePortrait)};
    return cases;
}
// Inch and Centimeter are the units Exif knows for this tag; Millimeter and Micrometer go beyond
// it. The table gives names only and no conversion factors.
template <>
const std::vector<std::pair<EXIFFocalPlaneResolutionUnit, std::string_view>>&
ExifEnumCases<EXIFFocalPlaneResolutionUnit>::entries() {
    static const std::vector<std::pair<EXIFFocalPlaneResolutionUnit, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFFocalPlaneResolutionUnit, NoAbsoluteUnit),
        QUOR_EXIF_CASE(EXIFFocalPlaneResolutionUnit, Inch),
        QUOR_EXIF_CASE(EXIFFocalPlaneResolutionUnit, Centimeter),
        QUOR_EXIF_CASE(EXIFFocalPlaneResolutionUnit, Millimeter),
        QUOR_EXIF_CASE(EXIFFocalPlaneResolutionUnit, Micrometer)};
    return cases;
}
// Unknown is an ordinary entry here, so a stored "unknown" has a name and differs from a value
// that is not found.
template <>
const std::vector<std::pair<EXIFSubjectDistanceRange, std::string_view>>&
ExifEnumCases<EXIFSubjectDistanceRange>::entries() {
    static const std::vector<std::pair<EXIFSubjectDistanceRange, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFSubjectDistanceRange, Unknown), QUOR_EXIF_CASE(EXIFSubjectDistanceRange, Macro),
        QUOR_EXIF_CASE(EXIFSubjectDistanceRange, CloseView),
        QUOR_EXIF_CASE(EXIFSubjectDistanceRange, DistantView)};
    return cases;
}
// There is no Unknown or Other entry, so a source outside these three has no pair and a search has
// to cope with finding none.
template <>
const std::vector<std::pair<EXIFFileSource, std::string_view>>& ExifEnumCases<EXIFFileSource>::entries() {
    static const std::vector<std::pair<EXIFFileSource, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFFileSource, FilmScanner), QUOR_EXIF_CASE(EXIFFileSource, ReflexionPrintScanner),
        QUOR_EXIF_CASE(EXIFFileSource, DigitalStillCamera)};
    return cases;
}
// A position in this list does not give the code: Exif skips 6 between ColorSequentialAreaSensor
// (5) and TrilinearSensor (7). Go by the enumerator, not the index.
template <>
const std::vector<std::pair<EXIFSensingMethod, std::string_view>>&
ExifEnumCases<EXIFSensingMethod>::entries() {
    static const std::vector<std::pair<EXIFSensingMethod, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFSensingMethod, NotDefined),
        QUOR_EXIF_CASE(EXIFSensingMethod, OneChipColorAreaSensor),
        QUOR_EXIF_CASE(EXIFSensingMethod, TwoChipColorAreaSensor),
        QUOR_EXIF_CASE(EXIFSensingMethod, ThreeChipColorAreaSensor),
        QUOR_EXIF_CASE(EXIFSensingMethod, ColorSequentialAreaSensor),
        QUOR_EXIF_CASE(EXIFSensingMethod, TrilinearSensor),
        QUOR_EXIF_CASE(EXIFSensingMethod, ColorSequentialLinearSensor)};
    return cases;
}
// The combined types are codes of their own, not bits put together: in Exif,
// StandardOutputSensitivity is 1 and RecommendedExposureIndex is 2, but the pair of them is 4,
// while 1 | 2 = 3 means ISOSpeed.
template <>
const std::vector<std::pair<EXIFSensitivityType, std::string_view>>&
ExifEnumCases<EXIFSensitivityType>::entries() {
    static const std::vector<std::pair<EXIFSensitivityType, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFSensitivityType, Unknown),
        QUOR_EXIF_CASE(EXIFSensitivityType, StandardOutputSensitivity),
        QUOR_EXIF_CASE(EXIFSensitivityType, RecommendedExposureIndex),
        QUOR_EXIF_CASE(EXIFSensitivityType, ISOSpeed),
        QUOR_EXIF_CASE(EXIFSensitivityType, StandardOutputSensitivityAndRecommendedExposureIndex),
        QUOR_EXIF_CASE(EXIFSensitivityType, StandardOutputSensitivityAndISOSpeed),
        QUOR_EXIF_CASE(EXIFSensitivityType, RecommendedExposureIndexAndISOSpeed),
        QUOR_EXIF_CASE(EXIFSensitivityType, StandardOutputSensitivityRecommendedExposureIndexAndISOSpeed)};
    return cases;
}
// Each entry stands for a whole Exif flash value, which packs several bit fields: fired in bit 0,
// return light in bits 1 and 2, mode in bits 3 and 4, no flash function in bit 5 and red-eye
// reduction in bit 6. AutoFiredReturnLightDetected is thus 1 + 6 + 24 = 31. Only the listed
// combinations have a name; a value with another mix of bits has no pair here, even if its single
// bits make sense.
template <>
const std::vector<std::pair<EXIFFlashCode, std::string_view>>& ExifEnumCases<EXIFFlashCode>::entries() {
    static const std::vector<std::pair<EXIFFlashCode, std::string_view>> cases{
        QUOR_EXIF_CASE(EXIFFlashCode, NoFlash),
        QUOR_EXIF_CASE(EXIFFlashCode, Fired),
        QUOR_EXIF_CASE(EXIFFlashCode, FiredReturnLightNotDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, FiredReturnLightDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, OnDidNotFire),
        QUOR_EXIF_CASE(EXIFFlashCode, OnFired),
        QUOR_EXIF_CASE(EXIFFlashCode, OnFiredReturnLightNotDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, OnFiredReturnLightDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, OffDidNotFire),
        QUOR_EXIF_CASE(EXIFFlashCode, OffDidNotFireReturnLightNotDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, AutoDidNotFire),
        QUOR_EXIF_CASE(EXIFFlashCode, AutoFired),
        QUOR_EXIF_CASE(EXIFFlashCode, AutoFiredReturnLightNotDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, AutoFiredReturnLightDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, NoFlashFunction),
        QUOR_EXIF_CASE(EXIFFlashCode, OffNoFlashFunction),
        QUOR_EXIF_CASE(EXIFFlashCode, FiredRedEyeReduction),
        QUOR_EXIF_CASE(EXIFFlashCode, FiredRedEyeReductionReturnLightNotDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, FiredRedEyeReductionReturnLightDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, OnFiredRedEyeReduction),
        QUOR_EXIF_CASE(EXIFFlashCode, OnFiredRedEyeReductionReturnLightNotDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, OnFiredRedEyeReductionReturnLightDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, OffRedEyeReduction),
        QUOR_EXIF_CASE(EXIFFlashCode, AutoDidNotFireRedEyeReduction),
        QUOR_EXIF_CASE(EXIFFlashCode, AutoFiredRedEyeReduction),
        QUOR_EXIF_CASE(EXIFFlashCode, AutoFiredRedEyeReductionReductionReturnLightNotDetected),
        QUOR_EXIF_CASE(EXIFFlashCode, AutoFiredRedEyeReductionReductionReturnLightDetected)};
    return cases;
}
// Not a coded EXIF value but the result of cameraMake(), which works it out from free text. The
// order here has no bearing on the order in which that function tests the makers.
template <>
const std::vector<std::pair<CameraMake, std::string_view>>& ExifEnumCases<CameraMake>::entries() {
    static const std::vector<std::pair<CameraMake, std::string_view>> cases{
        QUOR_EXIF_CASE(CameraMake, Unknown),   QUOR_EXIF_CASE(CameraMake, Other),
        QUOR_EXIF_CASE(CameraMake, Sony),      QUOR_EXIF_CASE(CameraMake, Canon),
        QUOR_EXIF_CASE(CameraMake, Nikon),     QUOR_EXIF_CASE(CameraMake, Leica),
        QUOR_EXIF_CASE(CameraMake, Panasonic), QUOR_EXIF_CASE(CameraMake, Olympus),
        QUOR_EXIF_CASE(CameraMake, Pentax),    QUOR_EXIF_CASE(CameraMake, Sigma),
        QUOR_EXIF_CASE(CameraMake, DJI),       QUOR_EXIF_CASE(CameraMake, Fuji),
        QUOR_EXIF_CASE(CameraMake, Ricoh)};
    return cases;
}
// Exif stores this reference as a letter, and the enumerator is that letter, so the table's text
// is "N" or "S"; displayText() gives the word for people.
template <>
const std::vector<std::pair<ExifLatitudeRef, std::string_view>>& ExifEnumCases<ExifLatitudeRef>::entries() {
    static const std::vector<std::pair<ExifLatitudeRef, std::string_view>> cases{
        QUOR_EXIF_CASE(ExifLatitudeRef, N), QUOR_EXIF_CASE(ExifLatitudeRef, S)};
    return cases;
}
// As for the latitude, the text is the stored letter and not the display word.
template <>
const std::vector<std::pair<ExifLongitudeRef, std::string_view>>& ExifEnumCases<ExifLongitudeRef>::entries() {
    static const std::vector<std::pair<ExifLongitudeRef, std::string_view>> cases{
        QUOR_EXIF_CASE(ExifLongitudeRef, E), QUOR_EXIF_CASE(ExifLongitudeRef, W)};
    return cases;
}
// The letters again; displayText() turns them into "True" and "Magnetic".
template <>
const std::vector<std::pair<ExifImgDirectionRef, std::string_view>>&
ExifEnumCases<ExifImgDirectionRef>::entries() {
    static const std::vector<std::pair<ExifImgDirectionRef, std::string_view>> cases{
        QUOR_EXIF_CASE(ExifImgDirectionRef, T), QUOR_EXIF_CASE(ExifImgDirectionRef, M)};
    return cases;
}
#undef QUOR_EXIF_CASE

// Gives a typical temperature in kelvin for a light source that is known only by its code. Each
// input gets a number, so a caller cannot tell from the result that the source was unknown:
// Unknown and OtherLightSource both give 5800.
std::int64_t colorTemperature(EXIFLightSource value) {
    switch (value) {
    case EXIFLightSource::Daylight:
        return 5200;
    case EXIFLightSource::Fluorescent:
        return 3714;
    case EXIFLightSource::Tungsten:
        return 3200;
    case EXIFLightSource::Flash:
        return 6333;
    // The same figure as Daylight, so the mapping cannot be turned round to find the light source
    // from a temperature.
    case EXIFLightSource::FineWeather:
        return 5200;
    case EXIFLightSource::CloudyWeather:
        return 6000;
    case EXIFLightSource::Shade:
        return 7000;
    case EXIFLightSource::DaylightFluorescent:
        return 7100;
    case EXIFLightSource::DayWhiteFluorescent:
        return 5400;
    case EXIFLightSource::CoolWhiteFluorescent:
        return 4500;
    case EXIFLightSource::WhiteFluorescent:
        return 3700;
    case EXIFLightSource::StandardLightA:
    case EXIFLightSource::StandardLightB:
    case EXIFLightSource::StandardLightC:
    case EXIFLightSource::D55:
    case EXIFLightSource::D65:
    case EXIFLightSource::D75:
    case EXIFLightSource::D50:
    case EXIFLightSource::ISOStudioTungsten:
        return 3200;
    case EXIFLightSource::Unknown:
    case EXIFLightSource::OtherLightSource:
        return 5800;
    }
    // Repeats the figure for an unknown source, so a value cast from outside the enum is treated
    // like Unknown.
    return 5800;
}

// The three overloads are chosen by the enum type, and each tests one enumerator only: a value
// other than N reads "South", even one that is not an enumerator.
std::string_view displayText(ExifLatitudeRef value) {
    return value == ExifLatitudeRef::N ? "North" : "South";
}
std::string_view displayText(ExifLongitudeRef value) {
    return value == ExifLongitudeRef::E ? "East" : "West";
}
std::string_view displayText(ExifImgDirectionRef value) {
    return value == ExifImgDirectionRef::T ? "True" : "Magnetic";
}

// Looks for known words anywhere in the maker text, ignoring ASCII case; the first test that
// matches decides. An absent text gives Unknown, while a present one that matches nothing, the
// empty text included, gives Other.
CameraMake cameraMake(const std::optional<std::string_view>& makerText) {
    if (!makerText)
        return CameraMake::Unknown;
    // A copy, because a string_view cannot be changed in place.
    std::string lower(*makerText);
    // Lowered by hand instead of with tolower, so the C locale has no say and negative char
    // values, such as UTF-8 bytes, do no harm; bytes outside A to Z stay as they are. "CANON Inc."
    // becomes "canon inc.", which the "canon" test finds.
    for (auto& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    // The order of the tests matters when a text holds words of two makers: "leica" together with
    // "lumix" gives Panasonic, and "pentax" together with "ricoh" gives Pentax, because those are
    // tested first. The second word in a test is another name counted to the same make, as
    // "minolta" is to Sony.
    if (has("sony") || has("minolta"))
        return CameraMake::Sony;
    if (has("canon"))
        return CameraMake::Canon;
    if (has("panasonic") || has("lumix"))
        return CameraMake::Panasonic;
    if (has("nikon") || has("nikkor"))
        return CameraMake::Nikon;
    if (has("leica"))
        return CameraMake::Leica;
    if (has("olympus"))
        return CameraMake::Olympus;
    if (has("pentax"))
        return CameraMake::Pentax;
    if (has("sigma"))
        return CameraMake::Sigma;
    if (has("dji") || has("mavic"))
        return CameraMake::DJI;
    if (has("fuji"))
        return CameraMake::Fuji;
    if (has("ricoh"))
        return CameraMake::Ricoh;
    // A maker was named but is not among those tested, which callers can tell apart from Unknown,
    // where no text was given.
    return CameraMake::Other;
}

} // namespace quor
