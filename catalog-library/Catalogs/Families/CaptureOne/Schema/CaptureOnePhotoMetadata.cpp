// The Capture One metadata record: its answers to the catalog model, its descriptions and the IPTC
// and EXIF values the metadata container takes from it.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOnePhotoMetadata.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Metadata/DictionaryValues.h"
#include "catalog-library/Metadata/ImagePropertiesMetadata.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Imaging/ImagePropertyKeys.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quor {

namespace {

namespace keys = capture_one_metadata_keys;

using metadata_dictionaries::valueAt;

// Split at "," with empty pieces dropped and blanks trimmed; `cutAtBars` then keeps of each piece
// what comes before its first "||" (Capture One appends a code's label that way: "ABC||economy").
std::optional<std::vector<std::string>> listOf(const std::optional<std::string>& text,
                                               bool cutAtBars = true) {
    // No text gives no list at all, which iptc() relies on when it tests whether other categories
    // are present.
    if (!text)
        return std::nullopt;
    auto pieces = meta_utilities::stringArray(std::optional<std::string_view>(*text), ',', true);
    // The split at "," comes first and the cut is made in each piece, so "ABC||economy,DEF||sport"
    // becomes "ABC" and "DEF". A piece that starts with "||" becomes an empty text but keeps its
    // place in the list.
    if (pieces && cutAtBars)
        for (auto& piece : *pieces)
            if (const auto bars = piece.find("||"); bars != std::string::npos)
                piece.erase(bars);
    return pieces;
}

// Truncated toward zero; a value that is not finite or does not fit 64 bits has no integer.
std::optional<std::int64_t> integerOf(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Truncation comes before the range test, so the test sees the very value that is cast: 199.9
    // becomes 199 and -0.5 becomes 0.
    const double truncated = std::trunc(*value);
    // The bounds differ on purpose. The lower one is the smallest 64-bit integer and is allowed;
    // the upper one is one past the largest, which a double cannot hold exactly, so it is refused
    // with >=. Casting a double outside this range is undefined behaviour.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

// "yyyyMMdd": exactly eight digits of a valid Gregorian date, as that day's wall clock at midnight (a
// capture date read in UTC, Model/CaptureDates.h, whatever this machine's zone).
std::optional<Date> dateFromEightDigits(std::string_view text) {
    // The digit check has to come first, because number() below subtracts '0' from each character
    // without looking at it.
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Reads `count` digits from position `from`: in "20240315" number(0, 4) is 2024, number(4, 2)
    // is 3 and number(6, 2) is 15.
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4);
    if (year < 1)
        return std::nullopt;
    // Month and day are passed on unchecked, so refusing a text such as "20241399" depends on
    // dateOfWallClock.
    return capture_dates::dateOfWallClock(year, number(4, 2), number(6, 2));
}

// Keeps a missing dictionary ("-") apart from an empty one ("[:]") in the dump. Keys are quoted
// here while valueText decides how a value looks, so a number entry reads ["a": 1.0] and a text
// entry ["a": "b"].
template <class Map, class Value>
std::string dictionaryText(const std::optional<Map>& map, Value&& valueText) {
    if (!map)
        return "-";
    if (map->empty())
        return "[:]";
    std::string text = "[";
    bool first = true;
    for (const auto& [key, value] : *map) {
        text += fmt::format("{}\"{}\": {}", first ? "" : ", ", key, valueText(value));
        first = false;
    }
    return text + "]";
}

} // namespace

CaptureOnePhotoMetadata::CaptureOnePhotoMetadata(std::optional<StringData> exifStringData,
                                                 std::optional<NumberData> exifNumberData,
                                                 std::optional<IPTCStringData> iptcStringData,
                                                 std::optional<StringData> otherStringData,
                                                 std::optional<Date> captureDate,
                                                 std::optional<std::int64_t> starRating)
    : otherStringData(std::move(otherStringData)), captureDate(captureDate),
      _exifStringData(std::move(exifStringData)), _exifNumberData(std::move(exifNumberData)) {
    // The parameters hide the members of the same name, so this-> is needed here; without it the
    // line would assign the parameter to itself and leave the member unset.
    this->iptcStringData = std::move(iptcStringData);
    this->starRating = starRating;
}

namespace {

// A version's record: its master's dictionaries, its own orientation.
class SharingPhotoMetadata final : public CaptureOnePhotoMetadata {
public:
    // The base gets no EXIF dictionaries of its own. Its getters ask sharedDictionaries() first
    // and, for this class, never reach their own members, so copies stored there would only cost
    // memory.
    SharingPhotoMetadata(std::shared_ptr<const CaptureOnePhotoMetadata> source,
                         std::optional<double> orientation, std::optional<IPTCStringData> iptcStringData,
                         std::optional<StringData> otherStringData, std::optional<Date> captureDate,
                         std::optional<std::int64_t> starRating)
        : CaptureOnePhotoMetadata(std::nullopt, std::nullopt, std::move(iptcStringData),
                                  std::move(otherStringData), captureDate, starRating),
          _shared{std::move(source), orientation} {}

protected:
    // The answer is never null, and that alone switches the base class getters to the source
    // record. The pointer is valid as long as this record lives.
    const SharedDictionaries* sharedDictionaries() const override { return &_shared; }

private:
    // Holds a share of the source record, so the master's dictionaries stay alive as long as a
    // version refers to them.
    SharedDictionaries _shared;
};

} // namespace

std::shared_ptr<CaptureOnePhotoMetadata> CaptureOnePhotoMetadata::sharing(
    std::shared_ptr<const CaptureOnePhotoMetadata> exifSource, std::optional<double> orientation,
    std::optional<IPTCStringData> iptcStringData, std::optional<StringData> otherStringData,
    std::optional<Date> captureDate, std::optional<std::int64_t> starRating) {
    // With no source the result is a plain record whose EXIF dictionaries are empty but present,
    // so both hasExif methods answer true, as they do for a sharing record. The orientation is not
    // used on this path, just as a source without numbers gives none.
    if (!exifSource)
        return std::make_shared<CaptureOnePhotoMetadata>(StringData{}, NumberData{},
                                                         std::move(iptcStringData),
                                                         std::move(otherStringData), captureDate, starRating);
    return std::make_shared<SharingPhotoMetadata>(std::move(exifSource), orientation,
                                                  std::move(iptcStringData), std::move(otherStringData),
                                                  captureDate, starRating);
}

// A sharing record answers true even when its source has no texts. That agrees with
// exifStringData(), which then gives an empty dictionary and not a missing one.
bool CaptureOnePhotoMetadata::hasExifStringData() const {
    return sharedDictionaries() || _exifStringData.has_value();
}

bool CaptureOnePhotoMetadata::hasExifNumberData() const {
    return sharedDictionaries() || _exifNumberData.has_value();
}

std::optional<CaptureOnePhotoMetadata::StringData> CaptureOnePhotoMetadata::exifStringData() const {
    // The source may itself be a sharing record; the call then goes on down the chain until it
    // reaches a record with its own dictionary.
    if (const auto* over = sharedDictionaries())
        return over->source->exifStringData().value_or(StringData{});
    return _exifStringData;
}

std::optional<CaptureOnePhotoMetadata::NumberData> CaptureOnePhotoMetadata::exifNumberData() const {
    const auto* over = sharedDictionaries();
    if (!over)
        return _exifNumberData;
    // This is a copy of the source's numbers, so changing the orientation below leaves the
    // master's record as it was.
    auto numbers = over->source->exifNumberData();
    if (!numbers)
        return NumberData{};
    const std::string orientation(kCGImagePropertyOrientation);
    // The orientation is the one number a version does not take from its master. If the master has
    // 1 and the version 6, the copy says 6; if the version has none, the entry is removed so that
    // the master's value does not show through.
    if (over->orientation)
        numbers->insert_or_assign(orientation, *over->orientation);
    else
        numbers->erase(orientation);
    return numbers;
}

// Looks up a single text without copying the dictionary. Texts have no value of the version's own,
// so the whole question goes to the source.
std::optional<std::string> CaptureOnePhotoMetadata::exifText(std::string_view key) const {
    if (const auto* over = sharedDictionaries())
        return over->source->exifText(key);
    return valueAt(_exifStringData, key);
}

std::optional<double> CaptureOnePhotoMetadata::exifNumber(std::string_view key) const {
    const auto* over = sharedDictionaries();
    if (!over)
        return valueAt(_exifNumberData, key);
    // Keeps this lookup in step with exifNumberData(), which gives an empty dictionary when the
    // source has no numbers. Without the check the orientation would be answered here but be
    // absent there.
    if (!over->source->hasExifNumberData())
        return std::nullopt;
    return key == kCGImagePropertyOrientation ? over->orientation : over->source->exifNumber(key);
}

// This getter and the four below read the same keys as iptc(), so a change of key has to be made
// in both places.
std::optional<std::string> CaptureOnePhotoMetadata::title() const {
    return valueAt(iptcStringData, kCGImagePropertyIPTCObjectName);
}
std::optional<std::string> CaptureOnePhotoMetadata::caption() const {
    return valueAt(iptcStringData, kCGImagePropertyIPTCCaptionAbstract);
}
std::optional<std::string> CaptureOnePhotoMetadata::rights() const {
    return valueAt(iptcStringData, kCGImagePropertyIPTCCopyrightNotice);
}
// Gives the stored text whole, whereas iptc() splits the same entry at "," into a list of creators
// and cuts each at "||".
std::optional<std::string> CaptureOnePhotoMetadata::creator() const {
    return valueAt(iptcStringData, kCGImagePropertyIPTCByline);
}
std::optional<std::string> CaptureOnePhotoMetadata::usageTerms() const {
    return valueAt(iptcStringData, kCGImagePropertyIPTCRightsUsageTerms);
}

// Missing values are replaced by words, except for the rating: a record without one prints 0, the
// same as a rating of 0.
std::string CaptureOnePhotoMetadata::description() const {
    return fmt::format(
        "📸 CaptureOne Metadata (Caption: {}), Date: {}, Creator: {}, Copyright: {}, Terms: {}, "
        "Rating: {}",
        caption().value_or("Untitled"), captureDate ? captureDate->iso8601() : "No Date",
        creator().value_or("Unspecified"), rights().value_or("Unspecified"),
        usageTerms().value_or("Unspecified"), starRating.value_or(0));
}

std::string CaptureOnePhotoMetadata::debugDescription() const {
    const auto quoted = [](const std::string& value) { return "\"" + value + "\""; };
    const auto number = [](double value) { return capture_one_text::doubleText(value); };
    // The EXIF parts go through the getters and not the members, so the dump of a sharing record
    // shows the master's values with the version's orientation. For such a record both members are
    // empty.
    return fmt::format(
        "{} \n iptcStringData: {} \n exifStringData: {}\n exifNumberData: {}\n otherStringData: {}\n",
        description(), dictionaryText(iptcStringData, quoted), dictionaryText(exifStringData(), quoted),
        dictionaryText(exifNumberData(), number), dictionaryText(otherStringData, quoted));
}

IPTC CaptureOnePhotoMetadata::iptc(const std::optional<Keywords>& keywords,
                                   const std::optional<FaceNames>& faces) const {
    // Every IPTC value below is looked up through this one function; a missing dictionary and a
    // missing key both come back as no value.
    const auto at = [this](std::string_view key) { return valueAt(iptcStringData, key); };
    IPTC iptc;
    auto& content = iptc.content;
    content.headline = at(kCGImagePropertyIPTCHeadline);
    content.description = at(kCGImagePropertyIPTCCaptionAbstract);
    content.subjectCode = listOf(at(kCGImagePropertyIPTCSubjectReference));
    content.descriptionWriter = listOf(at(kCGImagePropertyIPTCWriterEditor));
    content.category = at(kCGImagePropertyIPTCCategory);
    content.otherCategories = listOf(at(kCGImagePropertyIPTCSupplementalCategory));
    // Capture One's keywords field doubles as the category where the catalog gives none.
    if (const auto keywordText = at(kCGImagePropertyIPTCKeywords)) {
        // With the keywords text "sea, sky": no category makes the whole text the category,
        // unsplit; a category without other categories makes the others "sea" and "sky"; when both
        // are present the text is not used. The category must be assigned before this step, as
        // must the other categories, because both are tested here.
        if (!content.category)
            content.category = keywordText;
        else if (!content.otherCategories)
            content.otherCategories = listOf(keywordText);
    }
    // The keywords and faces passed on are the caller's arguments; the keywords text read above
    // goes into the categories only.
    putSortedKeywordsAndFaces(iptc, keywords, faces);

    auto& contact = iptc.contact;
    contact.creator = listOf(at(kCGImagePropertyIPTCByline));
    contact.jobTitle = at(keys::contactCreatorsTitle);
    fillContactInfo(contact, at);

    auto& image = iptc.image;
    // The capture date stands in only when the creation date is absent. A date text that is
    // present but not eight digits, such as "2024-03-15", leaves dateCreated empty and does not
    // fall back to the capture date.
    if (iptcStringData && !iptcStringData->empty() && at(kCGImagePropertyIPTCDateCreated))
        image.dateCreated = dateFromEightDigits(*at(kCGImagePropertyIPTCDateCreated));
    else
        image.dateCreated = captureDate;
    image.intellectualGenre = listOf(at(kCGImagePropertyIPTCObjectAttributeReference));
    image.iptcScene = listOf(at(kCGImagePropertyIPTCScene));
    image.location = at(kCGImagePropertyIPTCSubLocation);
    image.city = at(kCGImagePropertyIPTCCity);
    image.stateProvince = at(kCGImagePropertyIPTCProvinceState);
    image.country = at(kCGImagePropertyIPTCCountryPrimaryLocationName);
    image.countryIsoCode = at(kCGImagePropertyIPTCCountryPrimaryLocationCode);

    auto& status = iptc.status;
    status.title = at(kCGImagePropertyIPTCObjectName);
    status.jobIdentifier = at(kCGImagePropertyIPTCOriginalTransmissionReference);
    status.instructions = at(kCGImagePropertyIPTCSpecialInstructions);
    // The only list here that keeps its bars: a credit of "A||B" stays one whole entry, while the
    // other lists would cut it to "A".
    status.creditLine = listOf(at(kCGImagePropertyIPTCCredit), false);
    status.source = at(kCGImagePropertyIPTCSource);

    iptc.copyright.copyright = at(kCGImagePropertyIPTCCopyrightNotice);
    iptc.copyright.usageTerms = at(kCGImagePropertyIPTCRightsUsageTerms);
    return iptc;
}

EXIF CaptureOnePhotoMetadata::exif() const {
    // The dump holds personal contact data: it goes to the debug log only, never to standard output.
    QUOR_CATALOG_LOG(LogLevel::debug, "makeEXIF()", "----- BEGIN EXIF -------\n{}\n----- END EXIF -------",
                     debugDescription());
    // These lookups go through exifText and exifNumber so that a version's record reads its
    // master's values. Reading the members directly would find nothing there.
    const auto text = [this](std::string_view key) { return exifText(key); };
    const auto number = [this](std::string_view key) { return exifNumber(key); };
    // Numbers are stored as doubles, so integer fields are truncated toward zero; one that is
    // missing, not finite or too large for 64 bits stays empty.
    const auto integer = [&](std::string_view key) { return integerOf(number(key)); };

    EXIF exif;
    exif._captureDate = captureDate;
    exif.image.pixelHeight = integer(kCGImagePropertyPixelHeight);
    exif.image.pixelWidth = integer(kCGImagePropertyPixelWidth);

    auto& photo = exif.photo;
    photo.userComment = text(kCGImagePropertyExifUserComment);
    photo.model = text(kCGImagePropertyTIFFModel);
    photo.make = text(kCGImagePropertyTIFFMake);
    photo.serialNumber = text(keys::kCGImagePropertyExifAuxSerialNumber);
    photo.software = text(kCGImagePropertyTIFFSoftware);
    photo.lens = text(keys::kCGImagePropertyCIFFLensModel);
    // CameraSerialNumber takes precedence, so this must come after the first assignment. The
    // serial number set above remains only when this key is missing.
    if (const auto serial = text(keys::CameraSerialNumber))
        photo.serialNumber = serial;

    auto& exposure = exif.exposure;
    // The lens and exposure numbers are taken as the record holds them, without conversion. Only
    // the 35 mm focal length and the ISO pass through integer(), so 49.7 would become 49.
    photo.focalLength = number(kCGImagePropertyExifFocalLength);
    photo.focalLengthIn35mmFilm = integer(kCGImagePropertyExifFocalLenIn35mmFilm);
    photo.maxFocalLength = number(keys::LensMaxMM);
    photo.minFocalLength = number(keys::LensMinMM);
    exposure.exposureTime = number(kCGImagePropertyExifShutterSpeedValue);
    exposure.aperture = number(kCGImagePropertyExifApertureValue);
    exposure.maxApertureValue = number(kCGImagePropertyExifMaxApertureValue);
    exposure.ISO = integer(keys::kCGImagePropertyExifISOSpeed);
    exposure.brightness = number(kCGImagePropertyExifBrightnessValue);
    exposure.contrast = number(kCGImagePropertyExifContrast);
    exposure.saturation = number(kCGImagePropertyExifSaturation);
    exposure.sharpness = number(kCGImagePropertyExifSharpness);
    exposure.exposureBiasValue = number(kCGImagePropertyExifExposureBiasValue);

    // Coded values: a number without a case leaves the default.
    if (const auto n = integer(kCGImagePropertyExifLightSource))
        if (const auto source = exif_light_source::fromRawValue(*n))
            exposure.lightSource = source;
    // The range test here and in the three cases below comes before the cast, since static_cast
    // would accept any number and could produce an enum value that has no name.
    if (const auto n = integer(kCGImagePropertyExifWhiteBalance); n && *n >= 0 && *n <= 1)
        exposure.whiteBalance = static_cast<EXIFWhiteBalance>(*n);
    if (const auto n = integer(kCGImagePropertyExifExposureMode); n && *n >= 0 && *n <= 2)
        exposure.exposureMode = static_cast<EXIFExposureMode>(*n);
    // The accepted values have a gap: 0 to 6 and 255 are taken, while 7 to 254 leave the default.
    if (const auto n = integer(kCGImagePropertyExifMeteringMode); n && ((*n >= 0 && *n <= 6) || *n == 255))
        exposure.meteringMode = static_cast<EXIFMeteringMode>(*n);
    if (const auto n = integer(kCGImagePropertyExifExposureProgram); n && *n >= 0 && *n <= 8)
        exposure.exposureProgram = static_cast<EXIFExposureProgram>(*n);

    // The name is searched for as a case-sensitive part of the text, so "sRGB IEC61966-2.1" counts
    // as sRGB. A text with neither name sets Unknown, whereas a missing text leaves the field
    // untouched.
    if (const auto space = text(kCGImagePropertyExifColorSpace)) {
        if (space->find("sRGB") != std::string::npos)
            photo.colorSpace = EXIFColorSpace::sRGB;
        else if (space->find("AdobeRGB") != std::string::npos)
            photo.colorSpace = EXIFColorSpace::AdobeRGB;
        else
            photo.colorSpace = EXIFColorSpace::Unknown;
    }
    exposure.colorModel = text(kCGImagePropertyColorModel);

    // The position: "48,51.5N" texts first, then signed numbers.
    const auto latitudeText =
        hasExifStringData() ? EXIF::gpsCoordinate(text(kCGImagePropertyGPSLatitude)) : std::nullopt;
    const auto longitudeText =
        hasExifStringData() ? EXIF::gpsCoordinate(text(kCGImagePropertyGPSLongitude)) : std::nullopt;
    // Both halves must be readable as text, or neither is used. The numbers are then tried under
    // the same rule, so a position never mixes a latitude from one form with a longitude from the
    // other.
    if (latitudeText && longitudeText) {
        exif.gps.setLatitude(latitudeText->first, std::optional<std::string_view>(latitudeText->second));
        exif.gps.setLongitude(longitudeText->first, std::optional<std::string_view>(longitudeText->second));
    } else if (const auto latitude = number(kCGImagePropertyGPSLatitude),
               longitude = number(kCGImagePropertyGPSLongitude);
               latitude && longitude) {
        // The sign moves into the reference and the stored value is never negative: -33.9 becomes
        // 33.9 with S. Zero counts as N and E.
        exif.gps._latitude = std::fabs(*latitude);
        exif.gps._longitude = std::fabs(*longitude);
        exif.gps._latitudeRef = *latitude < 0 ? ExifLatitudeRef::S : ExifLatitudeRef::N;
        exif.gps._longitudeRef = *longitude < 0 ? ExifLongitudeRef::W : ExifLongitudeRef::E;
    }
    exif.gps.altitude = number(kCGImagePropertyGPSAltitude);
    if (const auto direction = number(kCGImagePropertyGPSImgDirection)) {
        exif.gps._imgDirection = normalizedDegrees(*direction);
        // T is true north in EXIF. It is set for every direction found; no reference is read from
        // the record.
        exif.gps._imgDirectionRef = ExifImgDirectionRef::T;
    }

    // One number packs the whole flash state in bits. For 93 (binary 1011101) bit 0 says fired,
    // bits 1 and 2 give return 2, bits 3 and 4 give mode 3, bit 5 is clear and bit 6 sets red-eye
    // mode.
    if (const auto flash = integer(kCGImagePropertyExifFlash)) {
        const std::int64_t n = *flash;
        exif.flash.exifFired = (n & 1) != 0;
        exif.flash.exifReturn = (n >> 1) & 3;
        exif.flash.exifMode = (n >> 3) & 3;
        // This bit is inverted: EXIF sets it when the camera has no flash function, so a clear bit
        // gives true.
        exif.flash.exifFunction = (n & 0x20) == 0;
        exif.flash.exifRedEyeMode = (n & 0x40) != 0;
    }
    return exif;
}

} // namespace quor
