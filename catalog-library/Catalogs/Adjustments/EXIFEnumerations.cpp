/*
 * Converts EXIF white-balance and light-source numbers to enum cases, and cases to text. In both
 * namespaces the lookup by number scans the list from allCases(), while the text comes from a
 * separate switch, so a new case has to be added to the enum, the list and the switch.
 */
#include "catalog-library/Catalogs/Adjustments/EXIFEnumerations.h"

namespace quor {

namespace exif_white_balance {

const std::vector<EXIFWhiteBalance>& allCases()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<EXIFWhiteBalance> cases{EXIFWhiteBalance::Auto, EXIFWhiteBalance::Manual};
    return cases;
}

std::optional<EXIFWhiteBalance> fromRawValue(std::int64_t rawValue)
{
    for (const auto value : allCases()) {
        // The qualified name is needed because the parameter rawValue hides the function of that
        // name.
        if (exif_white_balance::rawValue(value) == rawValue)
            return value;
    }
    return std::nullopt;
}

std::string_view description(EXIFWhiteBalance value)
{
    switch (value) {
    case EXIFWhiteBalance::Auto: return "Auto";
    case EXIFWhiteBalance::Manual: return "Manual";
    }
    // Reached only by a value cast from a number outside the enum, such as 2.
    return "";
}

} // namespace exif_white_balance

namespace exif_light_source {

const std::vector<EXIFLightSource>& allCases()
{
    using L = EXIFLightSource;
    // A case left out here would be rejected by fromRawValue even though the enum declares it.
    static const std::vector<EXIFLightSource> cases{
        L::Unknown,           L::Daylight,         L::Fluorescent,         L::Tungsten,
        L::Flash,             L::FineWeather,      L::CloudyWeather,       L::Shade,
        L::DaylightFluorescent, L::DayWhiteFluorescent, L::CoolWhiteFluorescent, L::WhiteFluorescent,
        L::StandardLightA,    L::StandardLightB,   L::StandardLightC,      L::D55,
        L::D65,               L::D75,              L::D50,                 L::ISOStudioTungsten,
        L::OtherLightSource};
    return cases;
}

std::optional<EXIFLightSource> fromRawValue(std::int64_t rawValue)
{
    // Comparing with the listed cases, rather than casting, keeps gaps out: 4 gives Flash, but 5
    // matches nothing.
    for (const auto value : allCases()) {
        if (exif_light_source::rawValue(value) == rawValue)
            return value;
    }
    return std::nullopt;
}

std::string_view description(EXIFLightSource value)
{
    switch (value) {
    case EXIFLightSource::Unknown: return "Unknown";
    case EXIFLightSource::Daylight: return "Daylight";
    case EXIFLightSource::Fluorescent: return "Fluorescent";
    case EXIFLightSource::Tungsten: return "Tungsten";
    case EXIFLightSource::Flash: return "Flash";
    case EXIFLightSource::FineWeather: return "FineWeather";
    case EXIFLightSource::CloudyWeather: return "CloudyWeather";
    case EXIFLightSource::Shade: return "Shade";
    case EXIFLightSource::DaylightFluorescent: return "DaylightFluorescent";
    case EXIFLightSource::DayWhiteFluorescent: return "DayWhiteFluorescent";
    case EXIFLightSource::CoolWhiteFluorescent: return "CoolWhiteFluorescent";
    case EXIFLightSource::WhiteFluorescent: return "WhiteFluorescent";
    // These eight share one text, so it cannot be turned back into a case: 21 (D65) and 23 (D50)
    // both read "StandardLight".
    case EXIFLightSource::StandardLightA:
    case EXIFLightSource::StandardLightB:
    case EXIFLightSource::StandardLightC:
    case EXIFLightSource::D55:
    case EXIFLightSource::D65:
    case EXIFLightSource::D75:
    case EXIFLightSource::D50:
    case EXIFLightSource::ISOStudioTungsten: return "StandardLight";
    case EXIFLightSource::OtherLightSource: return "OtherLightSource";
    }
    return "";
}

} // namespace exif_light_source

} // namespace quor
