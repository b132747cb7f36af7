/*
 * Builds the EXIF and IPTC values of a legacy Photos entry from its decoded media properties.
 * Absent properties give an empty result, and most fields are copied across as they are. The
 * helpers at the top handle the values that need work: the aperture, the ISO rating and the date
 * created. The functions share no state, so they can be called in any order.
 */
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMetadataValues.h"

#include "catalog-library/Catalogs/Model/CaptureDates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace quor {

namespace {

// An empty text is not a number here, so callers need no separate check for it. The cast matters
// because std::isdigit is undefined for a negative char, which any non-ASCII byte may be.
bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The wall clock of an EXIF text, read in UTC as every capture date is (Model/CaptureDates.h).
std::optional<Date> wallClockDate(const std::string& text) {
    return capture_dates::exifWallClock(text);
}

// A zero, negative or non-finite f-number counts as absent and falls through to the APEX value.
std::optional<double> apertureOf(const ApplePhotosMediaProperties::ApplePhotosEXIF& exif) {
    if (exif.fNumber && std::isfinite(*exif.fNumber) && *exif.fNumber > 0)
        return exif.fNumber;
    // Rounded to one decimal: an APEX value of 3 gives 2^1.5 = 2.828, times ten is 28.28, rounded
    // to 28, so f/2.8.
    if (exif.apertureValue && std::isfinite(*exif.apertureValue))
        return std::round(std::pow(2.0, *exif.apertureValue / 2.0) * 10.0) / 10.0;
    return std::nullopt;
}

// Only the first rating is used, its fraction dropped: {125.9, 200} gives 125. The range is tested
// before the cast because converting a double that does not fit an int64 is undefined behaviour.
std::optional<std::int64_t> isoOf(const std::optional<std::vector<double>>& ratings) {
    if (!ratings || ratings->empty())
        return std::nullopt;
    const double first = std::trunc(ratings->front());
    // 2^63 is the first double above the int64 range.
    if (!std::isfinite(first) || first < -9223372036854775808.0 || first >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(first);
}

} // namespace

std::optional<Date> applePhotosIPTCDate(std::string_view dateCreated,
                                        const std::optional<std::string>& timeCreated) {
    // With "20190704" and "183005+0900" the text read at the end is "2019:07:04 18:30:05".
    const std::string date(dateCreated);
    // A date already in the EXIF form carries its own time, so timeCreated is not looked at.
    if (auto exifForm = wallClockDate(date))
        return exifForm;
    // Exactly eight digits, which keeps the substr calls below within the text.
    if (date.size() != 8 || !allDigits(date))
        return std::nullopt;
    const std::string day = date.substr(0, 4) + ":" + date.substr(4, 2) + ":" + date.substr(6, 2);
    // Midnight also stands in for a time that is too short or not numeric: "1830" has only four
    // digits and is dropped whole.
    std::string time = "00:00:00";
    // A zone after the time ("+0900") says where the wall clock was read; the date is the wall clock.
    if (timeCreated && timeCreated->size() >= 6 && allDigits(std::string_view(*timeCreated).substr(0, 6)))
        time = timeCreated->substr(0, 2) + ":" + timeCreated->substr(2, 2) + ":" + timeCreated->substr(4, 2);
    return wallClockDate(day + " " + time);
}

EXIF applePhotosEXIF(const std::optional<ApplePhotosMediaProperties>& mediaProperties,
                     std::optional<double> latitude, std::optional<double> longitude) {
    EXIF exif;
    if (!mediaProperties)
        return exif;
    const auto& media = *mediaProperties;
    // The pixel size, colour model and TIFF values are copied only when there is an EXIF section
    // too; the auxiliary lens name and the position below do not depend on it.
    if (media.exif) {
        const auto& source = *media.exif;
        exif.image.pixelWidth = media.pixelWidth;
        exif.image.pixelHeight = media.pixelHeight;
        exif.photo.colorSpace = source.colorSpace;
        if (media.tiff) {
            exif.photo.model = media.tiff->model;
            exif.photo.make = media.tiff->make;
            exif.photo.serialNumber = media.tiff->serialNumber;
            exif.photo.software = media.tiff->software;
        }
        exif.photo.lens = source.lensModel;
        exif.photo.focalLength = source.focalLength;
        exif.photo.focalLengthIn35mmFilm = source.focalLenIn35mmFilm;
        // The four numbers are taken by position, such as {24, 70, 2.8, 4}; a list of any other
        // length is ignored whole.
        if (source.lensSpecification && source.lensSpecification->size() == 4) {
            const auto& lens = *source.lensSpecification;
            exif.photo.minFocalLength = lens[0];
            exif.photo.maxFocalLength = lens[1];
            exif.photo.minFocalAperture = lens[2];
            exif.photo.maxFocalAperture = lens[3];
        }
        exif.exposure.aperture = apertureOf(source);
        exif.exposure.exposureTime = source.exposureTime;
        exif.exposure.brightness = source.brightnessValue;
        exif.exposure.contrast = source.contrast;
        exif.exposure.saturation = source.saturation;
        exif.exposure.sharpness = source.sharpness;
        exif.exposure.meteringMode = source.meteringMode;
        exif.exposure.exposureProgram = source.exposureProgram;
        exif.exposure.exposureMode = source.exposureMode;
        exif.exposure.exposureBiasValue = source.exposureBiasValue;
        exif.exposure.maxApertureValue = source.maxApertureValue;
        exif.exposure.whiteBalance = source.whiteBalance;
        exif.exposure.lightSource = source.lightSource;
        exif.exposure.colorModel = media.colorModel;
        exif.exposure.ISO = isoOf(source.ISOSpeedRatings);
        if (source.flash)
            exif.flash = EXIF::ExifFlash::fromExifValue(static_cast<std::int64_t>(*source.flash));
    }
    // Comes after the EXIF block because the auxiliary lens name replaces the one set there.
    if (media.exifAux && media.exifAux->lensModel)
        exif.photo.lens = media.exifAux->lensModel;
    // Tests presence, not value, so a coordinate of 0 counts. With only one of the two given, the
    // dictionary's position is used instead. Altitude and direction come from the dictionary in
    // either case.
    if (latitude && longitude) {
        exif.gps = EXIF::ExifGPS::make(latitude, longitude, media.gps ? media.gps->altitude : std::nullopt,
                                       media.gps ? media.gps->imgDirection : std::nullopt);
    } else if (media.gps && media.gps->latitude && media.gps->longitude) {
        const auto& gps = *media.gps;
        exif.gps.setLatitude(gps.latitude, gps.latitudeRef ? std::optional<std::string_view>(*gps.latitudeRef)
                                                           : std::nullopt);
        exif.gps.setLongitude(gps.longitude, gps.longitudeRef
                                                 ? std::optional<std::string_view>(*gps.longitudeRef)
                                                 : std::nullopt);
        exif.gps.altitude = gps.altitude;
        exif.gps.setImgDirection(gps.imgDirection);
    }
    return exif;
}

IPTC applePhotosIPTC(const std::optional<ApplePhotosMediaProperties>& mediaProperties,
                     const std::optional<Keywords>& keywords, const std::optional<FaceNames>& faces) {
    IPTC iptc;
    if (!mediaProperties || !mediaProperties->iptc)
        return iptc;
    const auto& source = *mediaProperties->iptc;
    iptc.copyright.copyright = source.copyrightNotice;
    iptc.copyright.usageTerms = source.usageTerms;
    // A time without a date gives no date created.
    if (source.dateCreated)
        iptc.image.dateCreated = applePhotosIPTCDate(*source.dateCreated, source.timeCreated);
    iptc.image.location = source.primaryLocation;
    // Keywords without a name are dropped and duplicates stay. The order is by bytes, so "Zoo"
    // comes before "apple".
    if (keywords) {
        std::vector<std::string> names;
        for (const auto& keyword : *keywords) {
            if (keyword.name() && !keyword.name()->empty())
                names.push_back(*keyword.name());
        }
        std::stable_sort(names.begin(), names.end());
        iptc.content.keywords = std::move(names);
    }
    if (faces) {
        // Sorts a copy, since the caller's list is const. Unlike keywords, empty names are not
        // filtered out.
        auto names = *faces;
        std::stable_sort(names.begin(), names.end());
        iptc.content.faces = std::move(names);
    }
    return iptc;
}

} // namespace quor
