/*
 * Renders the two harvested-metadata records as one-line texts for logs. Both methods pass their
 * optional fields through the local `describe` template and hand the required ones straight to
 * fmt.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordEntities.h"

#include <fmt/format.h>

namespace quor {

namespace {

// Absent gives nil, the integer 5 gives 5, and the text abc gives "abc" in quotes, so a stored
// text nil stays distinct from an absent one.
template <class T>
std::string describe(const std::optional<T>& value) {
    if (!value)
        return "nil";
    if constexpr (std::is_same_v<T, std::string>)
        return '"' + *value + '"';
    else
        return fmt::format("{}", *value);
}

} // namespace

// Placeholders are filled by position, so a new field goes at the same place in the text and in
// the arguments. `locationDataOrigination` is a plain string and bypasses `describe`, hence its
// quotes in the format.
std::string AgHarvestedIptcMetadata::debugDescription() const {
    return fmt::format(
        "AgHarvestedIptcMetadata(id_local: {}, image: {}, cityRef: {}, copyrightState: {}, "
        "countryRef: {}, creatorRef: {}, isoCountryCodeRef: {}, jobIdentifierRef: {}, "
        "locationDataOrigination: \"{}\", locationGPSSequence: {}, locationRef: {}, stateRef: {})",
        id_local, image, describe(cityRef), describe(copyrightState), describe(countryRef),
        describe(creatorRef), describe(isoCountryCodeRef), describe(jobIdentifierRef),
        locationDataOrigination, describe(locationGPSSequence), describe(locationRef), describe(stateRef));
}

std::string AgHarvestedExifMetadata::debugDescription() const {
    return fmt::format(
        "AgHarvestedExifMetadata(id_local: {}, image: {}, aperture: {}, cameraModelRef: {}, "
        "cameraSNRef: {}, dateDay: {}, dateMonth: {}, dateYear: {}, flashFired: {}, focalLength: {}, "
        "gpsLatitude: {}, gpsLongitude: {}, gpsSequence: {}, hasGPS: {}, isoSpeedRating: {}, "
        "lensRef: {}, shutterSpeed: {})",
        id_local, image, describe(aperture), describe(cameraModelRef), describe(cameraSNRef),
        describe(dateDay), describe(dateMonth), describe(dateYear), describe(flashFired),
        describe(focalLength), describe(gpsLatitude), describe(gpsLongitude), gpsSequence, describe(hasGPS),
        describe(isoSpeedRating), describe(lensRef), describe(shutterSpeed));
}

} // namespace quor
