#pragma once

// The record the metadata container reads for a Luminar image (LuminarPhotoMetadata: how its container
// is built and filled), and the reader's record of it (LuminarCatalogPhotoMetadata).
//
// The photo metadata of one Luminar image: the EXIF values of its image_exiv_attributes row (or, when
// Luminar has not filled that row, of the image file itself) in two dictionaries keyed by the image
// property key texts, the IPTC that an earlier migration stored as JSON, the star rating, the
// favourite flag, the capture date and the orientation. The metadata container turns it into the
// neutral EXIF and IPTC values (exif(), iptc()).
//
// The dictionaries and the migrated IPTC are immutable once built and held by shared pointers: a
// copy of the metadata shares them, so a master's version, which differs from it only in its
// rating, favourite flag and migrated IPTC, costs a few pointers rather than a second set of maps.
// Dictionaries that come from the catalog's row are filed on first use (any thread, once) from the
// row's values packed into one buffer: only the texts present and the numbers other than zero, about
// a hundred bytes for a typical image where the row itself takes five hundred, and the maps filed
// from it a few kilobytes that most runs never ask for.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

using LuminarExifStringData = std::map<std::string, std::string, std::less<>>;
using LuminarExifNumberData = std::map<std::string, double, std::less<>>;

// The keys of the dictionaries that are not in the shared image property key table: six texts of our
// own, and five platform key texts only this metadata uses.
namespace luminar_metadata_keys {
inline constexpr std::string_view lensModel = "ExifPhotoLensModel";
inline constexpr std::string_view focalLengthMax = "kCGImagePropertyExifFocalLenMax";
inline constexpr std::string_view focalLengthMin = "kCGImagePropertyExifFocalLenMin";
inline constexpr std::string_view toneContrast = "kCGImagePropertyExifToneContrast";
inline constexpr std::string_view shutterMax = "kCGImagePropertyExifShutterShutterMax";
inline constexpr std::string_view shutterMin = "kCGImagePropertyExifShutterShutterMin";
inline constexpr std::string_view kCGImagePropertyDNGAnalogBalance = "AnalogBalance";
inline constexpr std::string_view kCGImagePropertyMakerNikonFocusDistance = "FocusDistance";
inline constexpr std::string_view kCGImagePropertyCIFFWhiteBalanceIndex = "WhiteBalanceIndex";
inline constexpr std::string_view kCGImagePropertyCIFFMeasuredEV = "MeasuredEV";
inline constexpr std::string_view kCGImagePropertyExifISOSpeed = "ISOSpeed";
} // namespace luminar_metadata_keys

// A Luminar master's record: with the file (when handed over) and the properties the reader read; a
// version's: with the file and its own orientation as the only property; any other entity's: none.
// Keywords and faces are not kept.
class LuminarPhotoMetadata : public PhotoMetadataRecord {
public:
    std::optional<std::int64_t> starRating;
    std::optional<bool> favorite;

    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    void loadInto(MetaContainer& container) const override;
    virtual IPTC iptc(const std::optional<Keywords>& /*keywords*/,
                      const std::optional<FaceNames>& /*faces*/) const {
        return IPTC{};
    }
    virtual EXIF exif() const { return EXIF{}; }
};

class LuminarCatalogPhotoMetadata final : public LuminarPhotoMetadata {
public:
    LuminarCatalogPhotoMetadata(std::optional<LuminarExifStringData> exifStringData,
                                std::optional<LuminarExifNumberData> exifNumberData,
                                std::optional<IPTCStringData> iptcStringData,
                                const std::optional<std::string>& migratedJSON,
                                std::optional<Date> captureDate, std::optional<std::int64_t> starRating,
                                std::optional<bool> favorite, std::optional<EXIFOrientation> orientation);
    // The metadata of a row Luminar filled (is_full_filled_bool): its dictionaries are the row's
    // values, filed on first use; the capture date is the row's date.
    LuminarCatalogPhotoMetadata(LuminarExifMetadata filledRow, std::int64_t starRating,
                                std::optional<bool> favorite, const std::optional<std::string>& migratedJSON);

    // Null for an absent dictionary.
    const std::shared_ptr<const LuminarExifStringData>& exifStringData() const;
    const std::shared_ptr<const LuminarExifNumberData>& exifNumberData() const;
    // Null for an absent dictionary or IPTC.
    std::shared_ptr<const IPTCStringData> iptcStringData;
    std::shared_ptr<const IPTC> migratedIPTC;
    std::optional<EXIFOrientation> orientation;
    std::optional<Date> captureDate;
    // The dictionaries come from the catalog's own EXIF row (is_full_filled_bool), not from the image
    // file: a version may then share its master's.
    bool filledByCatalog = false;

    // The IPTC value the JSON text encodes, replacing the one held; nothing for an absent text or one
    // that does not decode (the decoding error is dropped).
    void decodeMigratedIPTC(const std::optional<std::string>& json);

    // The migrated IPTC's field when there is a migrated IPTC (absent there: absent); otherwise the
    // dictionaries' value.
    std::optional<std::string> title() const;
    std::optional<std::string> caption() const;
    std::optional<std::string> rights() const;
    // The migrated creators joined by ", ", else the camera maker (or the camera name that replaced it).
    std::optional<std::string> creator() const;
    std::optional<std::string> usageTerms() const;
    std::optional<std::int64_t> rating() const { return starRating; }

    // "📸 Luminar Metadata (Caption: …), Creator: …, Copyright: …, Rights: …, Rating: …,
    // Favorite: …"
    std::string description() const;

    // --- LuminarPhotoMetadata
    IPTC iptc(const std::optional<Keywords>& keywords, const std::optional<FaceNames>& faces) const override;
    EXIF exif() const override;

private:
    // Shared by the copies of this metadata.
    struct Dictionaries;
    std::shared_ptr<Dictionaries> _dictionaries;
    const Dictionaries& filed() const;
};

namespace luminar_metadata {

// Stores a value under the key: a text as text, a number as a double; nothing for an absent value.
// Answers whether it stored.
bool setExifValue(const std::optional<std::string>& value, std::string_view key, LuminarExifStringData& into);
bool setExifValue(const std::optional<double>& value, std::string_view key, LuminarExifNumberData& into);
bool setExifValue(const std::optional<std::int64_t>& value, std::string_view key,
                  LuminarExifNumberData& into);

// A number that must become an integer, rounded half away from zero; nothing when it is no finite
// number or lies outside the 64-bit range.
std::optional<std::int64_t> roundedInteger(double value);
// The exposure time of an APEX shutter speed value Tv: 2^-Tv, rounded to whole seconds from 1 s on,
// else to a whole fraction 1/n; nothing when that is no finite, positive time.
std::optional<double> exposureTimeOfShutterSpeed(double tv);

// The metadata of an image from its EXIF row: from the row when Luminar filled it
// (is_full_filled_bool), else from the image file at `masterPath` when one is given (opened only
// when it is a regular file). Never absent.
std::shared_ptr<LuminarCatalogPhotoMetadata>
buildPhotoMetadata(LuminarExifMetadata exif, const std::optional<std::string>& masterPath,
                   std::int64_t starRating, std::optional<bool> favorite,
                   const std::optional<std::string>& migratedJSON);

} // namespace luminar_metadata

} // namespace quor
