/*
 * Joins an asset's own values with two optional rows held by shared pointer, one of camera data
 * and one of edited IPTC values, and turns them into EXIF and IPTC values. The text accessors
 * answer from the asset first where it has a value of its own, then from the edited row, and give
 * nothing when that row is absent. The `exif()` and `iptc()` overrides hand `this` to the free
 * functions at the end, which accept a null pointer and then return a default value. `iptc()`
 * afterwards fills in the title and caption, which the free function does not assign.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosAssetMetadata.h"

#include "core/Utils/Extensions/Graphemes.h"

#include <cmath>
#include <fmt/format.h>

namespace quor {

namespace {

std::optional<double> widened(const std::optional<float>& value) {
    if (!value)
        return std::nullopt;
    return static_cast<double>(*value);
}

// An absent value is read as 0 and so gives Unknown, while a number outside the table, such as 7,
// gives no mode at all.
std::optional<EXIFMeteringMode> meteringMode(std::optional<std::int64_t> value) {
    switch (value.value_or(0)) {
    case 0:
        return EXIFMeteringMode::Unknown;
    case 1:
        return EXIFMeteringMode::Average;
    case 2:
        return EXIFMeteringMode::CenterWeightedAverage;
    case 3:
        return EXIFMeteringMode::Spot;
    case 4:
        return EXIFMeteringMode::MultiSpot;
    case 5:
        return EXIFMeteringMode::MultiSegment;
    case 6:
        return EXIFMeteringMode::Partial;
    case 255:
        return EXIFMeteringMode::Other;
    default:
        return std::nullopt;
    }
}

// Comparing an empty optional with a number is false, so an absent value ends at the last return
// and gives no white balance.
std::optional<EXIFWhiteBalance> whiteBalance(std::optional<std::int64_t> value) {
    if (value == 0)
        return EXIFWhiteBalance::Auto;
    if (value == 1)
        return EXIFWhiteBalance::Manual;
    return std::nullopt;
}

// The sign moves into the reference and the number is kept as a magnitude: -33.9 becomes 33.9 with
// S. Zero counts as north.
void setLatitude(EXIF::ExifGPS& gps, double value) {
    gps._latitude = std::fabs(value);
    gps._latitudeRef = value < 0 ? ExifLatitudeRef::S : ExifLatitudeRef::N;
}

// Works as for the latitude: -70.6 becomes 70.6 with W, and zero counts as east.
void setLongitude(EXIF::ExifGPS& gps, double value) {
    gps._longitude = std::fabs(value);
    gps._longitudeRef = value < 0 ? ExifLongitudeRef::W : ExifLongitudeRef::E;
}

// Truncated toward zero; a size that is no finite number in range counts as none.
std::int64_t wholePixels(std::optional<double> value) {
    // The range is tested before the cast because converting a double that does not fit 64 bits is
    // undefined in C++. The bound lies a little under the largest value, about 9.22e18. A width of
    // 4031.9 gives 4031.
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.0e18)
        return 0;
    return static_cast<std::int64_t>(std::trunc(*value));
}

} // namespace

NewApplePhotosAssetMetadata::NewApplePhotosAssetMetadata(
    std::optional<std::string> title, std::optional<std::string> caption, std::optional<Date> captureDate,
    std::optional<Date> originalDate, std::shared_ptr<const ExtendedAttributes> extendedAttributes,
    std::shared_ptr<const EditedIPTC> editedIPTCAttributes, std::optional<bool> favoriteFlag,
    std::optional<double> pixelWidth, std::optional<double> pixelHeight, std::optional<double> latitude,
    std::optional<double> longitude)
    : _extendedAttributes(std::move(extendedAttributes)), _editedIPTCRow(std::move(editedIPTCAttributes)),
      _captureDate(captureDate), _originalDate(originalDate), _pixelWidth(pixelWidth),
      _pixelHeight(pixelHeight) {
    // These three members are inherited, so they are assigned in the body: an initializer list can
    // name only the class's own members.
    _title = std::move(title);
    _caption = std::move(caption);
    favorite = favoriteFlag;
    // The container reads the edited title and caption through the record it knows.
    if (_editedIPTCRow)
        _editedIPTCAttributes = EditedIPTCAttributes{_editedIPTCRow->ZOBJECTNAME, _editedIPTCRow->ZCAPTION};
    if (latitude && longitude && *latitude > -180.0 && *longitude > -180.0) {
        _latitude = latitude;
        _longitude = longitude;
    }
}

// Only an absent title falls back to the row. One that is present but empty is returned as it is.
std::optional<std::string> NewApplePhotosAssetMetadata::title() const {
    if (_title)
        return _title;
    return _editedIPTCRow ? _editedIPTCRow->ZOBJECTNAME : std::nullopt;
}

std::optional<std::string> NewApplePhotosAssetMetadata::caption() const {
    if (_caption)
        return _caption;
    return _editedIPTCRow ? _editedIPTCRow->ZCAPTION : std::nullopt;
}

std::optional<std::string> NewApplePhotosAssetMetadata::rights() const {
    return _editedIPTCRow ? _editedIPTCRow->ZCOPYRIGHTNOTICE : std::nullopt;
}

std::optional<std::string> NewApplePhotosAssetMetadata::creator() const {
    return _editedIPTCRow ? _editedIPTCRow->ZCREATORCONTACTINFO : std::nullopt;
}

std::optional<std::string> NewApplePhotosAssetMetadata::usageTerms() const {
    return _editedIPTCRow ? _editedIPTCRow->ZUSAGETERMS : std::nullopt;
}

// Characters are counted, not bytes: three stars give 3 although each takes three bytes in UTF-8.
// A text that is present but empty gives 0, which differs from no rating.
std::optional<std::int64_t> NewApplePhotosAssetMetadata::rating() const {
    if (!_editedIPTCRow || !_editedIPTCRow->ZSTARRATING)
        return std::nullopt;
    // Photos writes the rating as that many star characters.
    return static_cast<std::int64_t>(characterCount(*_editedIPTCRow->ZSTARRATING));
}

std::string NewApplePhotosAssetMetadata::description() const {
    return fmt::format(
        "📸 New Apple Photos Metadata (Caption: {}), Creator: {}, Copyright: {}, Rights: {}, "
        "Rating: {}",
        caption().value_or("Untitled"), creator().value_or("Unspecified"), rights().value_or("Unspecified"),
        usageTerms().value_or("Unspecified"), rating().value_or(0));
}

IPTC NewApplePhotosAssetMetadata::iptc(const std::optional<Keywords>& keywords,
                                       const std::optional<FaceNames>& faces) const {
    auto iptc = newApplePhotosIPTC(this, keywords, faces);
    // The writers take the title and the caption from the IPTC value (a sidecar, a catalog's title):
    // the asset's own, which most assets have without an edited-IPTC row, would otherwise be lost.
    if (!iptc.status.title)
        if (auto name = title(); name && !name->empty())
            iptc.status.title = std::move(name);
    if (!iptc.content.description)
        if (auto text = caption(); text && !text->empty())
            iptc.content.description = std::move(text);
    return iptc;
}

EXIF NewApplePhotosAssetMetadata::exif() const {
    return newApplePhotosEXIF(this);
}

// The value is built in layers, first the asset's place and then the row, so the row's place has
// to be written last to win.
EXIF newApplePhotosEXIF(const NewApplePhotosAssetMetadata* metadata) {
    EXIF exif;
    if (metadata == nullptr)
        return exif;
    if (const auto latitude = metadata->latitude())
        setLatitude(exif.gps, *latitude);
    if (const auto longitude = metadata->longitude())
        setLongitude(exif.gps, *longitude);
    // Returning here also leaves out the dates and pixel sizes, although they belong to the asset
    // and not to the row.
    const auto& row = metadata->extendedAttributes();
    if (!row)
        return exif;

    exif._captureDate = metadata->captureDate();
    exif._originalDate = metadata->originalDate();
    exif.image.orientation.reset();
    exif.image.pixelWidth = wholePixels(metadata->pixelWidth());
    exif.image.pixelHeight = wholePixels(metadata->pixelHeight());
    // The colour space here and the exposure program below are fixed values, not read from the
    // row.
    exif.photo.colorSpace = EXIFColorSpace::Unknown;
    exif.photo.make = row->ZCAMERAMAKE;
    exif.photo.model = row->ZCAMERAMODEL;
    exif.photo.lens = row->ZLENSMODEL;
    exif.photo.focalLength = widened(row->ZFOCALLENGTH);
    exif.exposure.aperture = widened(row->ZAPERTURE);
    exif.exposure.exposureTime = widened(row->ZSHUTTERSPEED);
    exif.exposure.exposureBiasValue = widened(row->ZEXPOSUREBIAS);
    exif.exposure.ISO = row->ZISO;
    exif.exposure.exposureProgram = EXIFExposureProgram::NotDefined;
    exif.exposure.meteringMode = meteringMode(row->ZMETERINGMODE);
    exif.exposure.whiteBalance = whiteBalance(row->ZWHITEBALANCE);
    // An absent flag and any number other than 1 both count as not fired.
    exif.flash.exifFired = row->ZFLASHFIRED == 1;
    exif.video.duration = widened(row->ZDURATION);
    exif.video.fps = widened(row->ZFPS);
    // The row's place is the camera's: it wins over the asset's own.
    if (row->ZLATITUDE)
        setLatitude(exif.gps, *row->ZLATITUDE);
    if (row->ZLONGITUDE)
        setLongitude(exif.gps, *row->ZLONGITUDE);
    return exif;
}

IPTC newApplePhotosIPTC(const NewApplePhotosAssetMetadata* metadata, const std::optional<Keywords>& keywords,
                        const std::optional<FaceNames>& faces) {
    IPTC iptc;
    if (metadata == nullptr || !metadata->editedIPTCAttributes())
        return iptc;
    // The reference stays valid because `metadata` shares ownership of the row for as long as it
    // lives.
    const auto& row = *metadata->editedIPTCAttributes();
    iptc.copyright.copyright = row.ZCOPYRIGHTNOTICE;
    iptc.copyright.usageTerms = row.ZUSAGETERMS;
    iptc.image.location = row.ZCONTENTLOCATIONNAME;
    putSortedKeywordsAndFaces(iptc, keywords, faces);
    return iptc;
}

} // namespace quor
