#pragma once

// The metadata of one asset of a current Photos library, carried by every master, video and video
// version the reader delivers: the asset's own title, caption, dates, place, pixel size and favourite
// flag, with its ZEXTENDEDATTRIBUTES row (camera and exposure) and its ZEDITEDIPTCATTRIBUTES row (the
// IPTC values edited in Photos). The metadata container reads it through the record it derives from;
// the EXIF and IPTC values it builds come from the two free functions below, kept beside the reader
// so that the metadata library never depends on this family.
//
// Rows are held by shared pointer: most assets have no edited-IPTC row, and an absent one costs a
// pointer instead of the row's thirty texts.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMetadata.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class NewApplePhotosAssetMetadata final : public NewApplePhotosMetadata {
public:
    using ExtendedAttributes = new_apple_photos::ZEXTENDEDATTRIBUTES;
    using EditedIPTC = new_apple_photos::ZEDITEDIPTCATTRIBUTES;

    // Latitude and longitude are kept only as a pair, both above -180 (a value that does not compare
    // counts as not above): Photos writes -180 for "no place".
    NewApplePhotosAssetMetadata(std::optional<std::string> title, std::optional<std::string> caption,
                                std::optional<Date> captureDate, std::optional<Date> originalDate,
                                std::shared_ptr<const ExtendedAttributes> extendedAttributes,
                                std::shared_ptr<const EditedIPTC> editedIPTCAttributes,
                                std::optional<bool> favorite, std::optional<double> pixelWidth,
                                std::optional<double> pixelHeight, std::optional<double> latitude,
                                std::optional<double> longitude);

    const std::shared_ptr<const ExtendedAttributes>& extendedAttributes() const {
        return _extendedAttributes;
    }
    const std::shared_ptr<const EditedIPTC>& editedIPTCAttributes() const { return _editedIPTCRow; }

    // The asset's own title and caption, else the edited-IPTC row's.
    std::optional<std::string> title() const;
    std::optional<std::string> caption() const;
    std::optional<std::string> rights() const;
    std::optional<std::string> creator() const;
    std::optional<std::string> usageTerms() const;
    // The number of characters of the edited star-rating text.
    std::optional<std::int64_t> rating() const;
    std::optional<bool> isFavorite() const { return favorite; }
    std::optional<Date> captureDate() const { return _captureDate; }
    std::optional<Date> originalDate() const { return _originalDate; }
    std::optional<double> latitude() const { return _latitude; }
    std::optional<double> longitude() const { return _longitude; }
    std::optional<double> pixelWidth() const { return _pixelWidth; }
    std::optional<double> pixelHeight() const { return _pixelHeight; }

    // "📸 New Apple Photos Metadata (Caption: …), Creator: …, Copyright: …, Rights: …, Rating:
    // …".
    std::string description() const;

    IPTC iptc(const std::optional<Keywords>& keywords, const std::optional<FaceNames>& faces) const override;
    EXIF exif() const override;

private:
    std::shared_ptr<const ExtendedAttributes> _extendedAttributes;
    std::shared_ptr<const EditedIPTC> _editedIPTCRow;
    std::optional<Date> _captureDate;
    std::optional<Date> _originalDate;
    std::optional<double> _latitude;
    std::optional<double> _longitude;
    std::optional<double> _pixelWidth;
    std::optional<double> _pixelHeight;
};

// The EXIF value of an asset: the asset's place alone without an extended-attributes row; with one,
// the dates, pixel size, camera, exposure, flash, video and the row's place over the asset's.
EXIF newApplePhotosEXIF(const NewApplePhotosAssetMetadata* metadata);
// The IPTC value of an asset: empty without an edited-IPTC row (the keywords and faces given are
// then not used); else its copyright, usage terms and location with the keyword names and face
// names, each sorted.
IPTC newApplePhotosIPTC(const NewApplePhotosAssetMetadata* metadata, const std::optional<Keywords>& keywords,
                        const std::optional<FaceNames>& faces);

} // namespace quor
