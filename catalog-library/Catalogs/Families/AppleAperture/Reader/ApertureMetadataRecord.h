#pragma once

// The metadata of an Aperture image or video as the library stores it (four property maps keyed by
// the library's property keys, two dates, a rating), and how its maps become the neutral EXIF and
// IPTC values. The builders are free functions beside the record so that they can be checked on maps
// alone; the record answers the metadata container through them.

#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// The property keys the library's tables use (the propertyKey column of RKIptcProperty,
// RKExifStringProperty, RKExifNumberProperty and RKOtherProperty). Most are the texts of the image
// properties of a file; Aperture spells a few its own way ("Byline", "ShutterSpeed",
// "ISOSpeedRating") and adds its own ("LensMinMM", "CaptureYear", "pictureTimeZoneName").
namespace aperture_keys {
// IPTC texts
inline constexpr std::string_view objectName = "ObjectName";
inline constexpr std::string_view captionAbstract = "Caption/Abstract";
inline constexpr std::string_view copyrightNotice = "CopyrightNotice";
inline constexpr std::string_view rightsUsageTerms = "RightsUsageTerms";
inline constexpr std::string_view byline = "Byline";
inline constexpr std::string_view bylineTitle = "BylineTitle";
inline constexpr std::string_view writerEditor = "Writer/Editor";
inline constexpr std::string_view headline = "Headline";
inline constexpr std::string_view category = "Category";
inline constexpr std::string_view supplementalCategory = "SupplementalCategory";
inline constexpr std::string_view subjectReference = "SubjectReference";
inline constexpr std::string_view keywords = "Keywords";
inline constexpr std::string_view dateCreated = "DateCreated";
inline constexpr std::string_view timeCreated = "TimeCreated";
inline constexpr std::string_view objectAttributeReference = "ObjectAttributeReference";
inline constexpr std::string_view scene = "Scene";
inline constexpr std::string_view subLocation = "SubLocation";
inline constexpr std::string_view city = "City";
inline constexpr std::string_view provinceState = "Province/State";
inline constexpr std::string_view countryName = "Country/PrimaryLocationName";
inline constexpr std::string_view countryCode = "Country/PrimaryLocationCode";
inline constexpr std::string_view contactAddress = "CiAdrExtadr";
inline constexpr std::string_view contactCity = "CiAdrCity";
inline constexpr std::string_view contactStateProvince = "CiAdrRegion";
inline constexpr std::string_view contactPostalCode = "CiAdrPcode";
inline constexpr std::string_view contactCountry = "CiAdrCtry";
inline constexpr std::string_view contactPhones = "CiTelWork";
inline constexpr std::string_view contactEmails = "CiEmailWork";
inline constexpr std::string_view contactWebURLs = "CiUrlWork";
inline constexpr std::string_view originalTransmissionReference = "OriginalTransmissionReference";
inline constexpr std::string_view specialInstructions = "SpecialInstructions";
inline constexpr std::string_view credit = "Credit";
inline constexpr std::string_view source = "Source";
// EXIF texts
inline constexpr std::string_view userComment = "UserComment";
inline constexpr std::string_view model = "Model";
inline constexpr std::string_view make = "Make";
inline constexpr std::string_view software = "Software";
inline constexpr std::string_view lensModel = "LensModel";
inline constexpr std::string_view cameraSerialNumber = "CameraSerialNumber";
inline constexpr std::string_view colorModel = "ColorModel";
// EXIF numbers
inline constexpr std::string_view pixelWidth = "PixelWidth";
inline constexpr std::string_view pixelHeight = "PixelHeight";
inline constexpr std::string_view focalLength = "FocalLength";
inline constexpr std::string_view focalLenIn35mmFilm = "FocalLenIn35mmFilm";
inline constexpr std::string_view lensMaxMM = "LensMaxMM";
inline constexpr std::string_view lensMinMM = "LensMinMM";
inline constexpr std::string_view shutterSpeed = "ShutterSpeed";
// An f-number (11, 4, 2.2), not the APEX value the name suggests.
inline constexpr std::string_view apertureValue = "ApertureValue";
inline constexpr std::string_view maxApertureValue = "MaxApertureValue";
inline constexpr std::string_view isoSpeedRating = "ISOSpeedRating";
inline constexpr std::string_view brightnessValue = "BrightnessValue";
inline constexpr std::string_view contrast = "Contrast";
inline constexpr std::string_view saturation = "Saturation";
inline constexpr std::string_view sharpness = "Sharpness";
inline constexpr std::string_view exposureBiasValue = "ExposureBiasValue";
inline constexpr std::string_view lightSource = "LightSource";
inline constexpr std::string_view whiteBalance = "WhiteBalance";
inline constexpr std::string_view exposureMode = "ExposureMode";
inline constexpr std::string_view meteringMode = "MeteringMode";
inline constexpr std::string_view exposureProgram = "ExposureProgram";
inline constexpr std::string_view colorSpace = "ColorSpace";
inline constexpr std::string_view latitude = "Latitude";
inline constexpr std::string_view longitude = "Longitude";
inline constexpr std::string_view altitude = "Altitude";
inline constexpr std::string_view imgDirection = "ImgDirection";
inline constexpr std::string_view flash = "Flash";
inline constexpr std::string_view fps = "FPS";
inline constexpr std::string_view dataRate = "DataRate";
inline constexpr std::string_view captureYear = "CaptureYear";
inline constexpr std::string_view captureMonthOfYear = "CaptureMonthOfYear";
inline constexpr std::string_view captureDayOfMonth = "CaptureDayOfMonth";
inline constexpr std::string_view captureHourOfDay = "CaptureHourOfDay";
inline constexpr std::string_view captureMinuteOfHour = "CaptureMinuteOfHour";
inline constexpr std::string_view captureSecondOfMinute = "CaptureSecondOfMinute";
// Other texts
inline constexpr std::string_view pictureTimeZoneName = "pictureTimeZoneName";
} // namespace aperture_keys

class ApertureMetadataRecord;

namespace aperture_metadata {

// The EXIF value of the record's maps and dates. Numbers that are not finite or leave the 64-bit range
// where an integer is wanted leave their field as it starts (a capture-date number then composes no
// date).
EXIF makeEXIF(const ApertureMetadataRecord& record);
// The IPTC value of the record's IPTC texts, the version's keywords and the names of its faces.
IPTC makeIPTC(const ApertureMetadataRecord& record, const std::optional<Keywords>& keywords,
              const std::optional<FaceNames>& faces);
// The instant of an IPTC date-created text: the compact form "yyyyMMddTHHmmss±hhmm", or eight digits
// with the time-created text ("153549+0000", "153549"; without a zone UTC), the day alone at 00:00
// UTC when the time is missing or unreadable; nothing for any other text.
std::optional<Date> iptcDateCreated(std::string_view date, const std::optional<std::string_view>& time);

} // namespace aperture_metadata

// The record the reader hands out: the four property maps keyed by the library's property keys, the
// two dates and the rating. The maps and dates are fixed once made; only the rating may change.
class ApertureMetadataRecord final : public AperturePhotoMetadata {
public:
    using StringData = std::map<std::string, std::string, std::less<>>;
    using NumberData = std::map<std::string, double, std::less<>>;

    ApertureMetadataRecord(std::optional<StringData> exifStringData, std::optional<NumberData> exifNumberData,
                           std::optional<IPTCStringData> iptcStringData,
                           std::optional<StringData> otherStringData, std::optional<Date> captureDate,
                           std::optional<Date> originalDate, std::optional<std::int64_t> starRating);

    std::optional<StringData> exifStringData;
    std::optional<NumberData> exifNumberData;
    std::optional<StringData> otherStringData;
    std::optional<Date> _captureDate;
    std::optional<Date> _originalDate;

    // The neutral texts, each under the library's own key (the creator under "Byline").
    std::optional<std::string> title() const { return iptcText(aperture_keys::objectName); }
    std::optional<std::string> caption() const { return iptcText(aperture_keys::captionAbstract); }
    std::optional<std::string> rights() const { return iptcText(aperture_keys::copyrightNotice); }
    std::optional<std::string> creator() const { return iptcText(aperture_keys::byline); }
    std::optional<std::string> usageTerms() const { return iptcText(aperture_keys::rightsUsageTerms); }
    // Aperture keeps no favourite mark.
    std::optional<bool> favorite() const { return std::nullopt; }
    std::optional<std::int64_t> rating() const { return starRating; }
    // "📸 Aperture Metadata -> Title: …, Caption: …, …, OtherString: <count>".
    std::string description() const;

    IPTC iptc(const std::optional<Keywords>& keywords, const std::optional<FaceNames>& faces) const override {
        return aperture_metadata::makeIPTC(*this, keywords, faces);
    }
    EXIF exif() const override { return aperture_metadata::makeEXIF(*this); }

private:
    std::optional<std::string> iptcText(std::string_view key) const;
};

} // namespace quor
