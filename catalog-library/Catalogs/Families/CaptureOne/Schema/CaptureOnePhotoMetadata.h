#pragma once

// The metadata record of one Capture One master (photo or video) or version: the camera, exposure and
// IPTC values the reader takes from the catalog, as dictionaries keyed by image-property key texts,
// with the capture date and the star rating. The metadata container turns it into neutral IPTC and
// EXIF values (iptc, exif) and takes title, caption, rights, creator, usage terms and rating from
// it directly.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneMetadataRecord.h"
#include "core/Base/Date.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// The key texts this record uses beyond the shared image-property keys (and the IPTC contact keys of
// ImagePropertiesMetadata.h): the platform keys that the shared table has no use for elsewhere, and
// the record's own literal keys.
namespace capture_one_metadata_keys {
inline constexpr std::string_view kCGImagePropertyCIFFLensModel = "CIFFLensModel";
inline constexpr std::string_view kCGImagePropertyExifAuxSerialNumber = "AuxSerialNumber";
inline constexpr std::string_view kCGImagePropertyExifAuxFlashCompensation = "AuxFlashCompensation";
inline constexpr std::string_view kCGImagePropertyExifISOSpeed = "ISOSpeed";

inline constexpr std::string_view CameraDisplayName = "CameraDisplayName";
inline constexpr std::string_view cameraFirmWare = "cameraFirmWare";
inline constexpr std::string_view contactCreatorsTitle = "contactCreatorsTitle";
inline constexpr std::string_view statusProvider = "statusProvider";
inline constexpr std::string_view CameraSerialNumber = "CameraSerialNumber";
inline constexpr std::string_view LensMaxMM = "LensMaxMM";
inline constexpr std::string_view LensMinMM = "LensMinMM";
} // namespace capture_one_metadata_keys

// A master's record holds its own EXIF dictionaries. A version's record shares its master's (kept
// alive by it, and never changed once read) and holds only its own orientation, which takes the
// master's place: a version's record then costs no copy of its master's dictionaries.
class CaptureOnePhotoMetadata : public CaptureOneMetadataRecord {
public:
    using StringData = std::map<std::string, std::string, std::less<>>;
    using NumberData = std::map<std::string, double, std::less<>>;

    // iptcStringData and starRating are the base's.
    std::optional<StringData> otherStringData;
    std::optional<Date> captureDate;

    // A record with dictionaries of its own.
    CaptureOnePhotoMetadata(std::optional<StringData> exifStringData,
                            std::optional<NumberData> exifNumberData,
                            std::optional<IPTCStringData> iptcStringData,
                            std::optional<StringData> otherStringData, std::optional<Date> captureDate,
                            std::optional<std::int64_t> starRating);
    // A record over `exifSource`'s dictionaries: its texts (an empty dictionary without any), its
    // numbers with "Orientation" set to `orientation` or removed without one (an empty dictionary
    // when the source has no numbers). Without a source, a record with empty dictionaries.
    static std::shared_ptr<CaptureOnePhotoMetadata>
    sharing(std::shared_ptr<const CaptureOnePhotoMetadata> exifSource, std::optional<double> orientation,
            std::optional<IPTCStringData> iptcStringData, std::optional<StringData> otherStringData,
            std::optional<Date> captureDate, std::optional<std::int64_t> starRating);

    // The EXIF dictionaries as the record answers them (made from the source's for a shared one).
    std::optional<StringData> exifStringData() const;
    std::optional<NumberData> exifNumberData() const;
    // One value of them; nothing without the dictionary or the key.
    std::optional<std::string> exifText(std::string_view key) const;
    std::optional<double> exifNumber(std::string_view key) const;
    bool hasExifStringData() const;
    bool hasExifNumberData() const;

    // The answers the catalog model reads: the IPTC object name, caption, copyright notice, by-line
    // and usage terms, and the star rating. There is no favourite mark.
    std::optional<std::string> title() const;
    std::optional<std::string> caption() const;
    std::optional<std::string> rights() const;
    std::optional<std::string> creator() const;
    std::optional<std::string> usageTerms() const;
    std::optional<std::int64_t> rating() const { return starRating; }
    std::optional<bool> favorite() const { return std::nullopt; }

    // "📸 CaptureOne Metadata (Caption: …), Date: …, Creator: …, Copyright: …, Terms: …, Rating:
    // n".
    std::string description() const;
    // The description, then the four dictionaries ("-" for an absent one).
    std::string debugDescription() const;

    IPTC iptc(const std::optional<Keywords>& keywords, const std::optional<FaceNames>& faces) const override;
    EXIF exif() const override;

protected:
    struct SharedDictionaries {
        std::shared_ptr<const CaptureOnePhotoMetadata> source;
        std::optional<double> orientation;
    };
    // What a sharing record shares; nothing for a record with dictionaries of its own. Asked through
    // the record's class, so that a master's record is no larger for what only versions hold.
    virtual const SharedDictionaries* sharedDictionaries() const { return nullptr; }

private:
    std::optional<StringData> _exifStringData;
    std::optional<NumberData> _exifNumberData;
};

} // namespace quor
