#pragma once

// An iView MediaPro item's record as the metadata container reads it: the item's plain values, the
// EXIF and IPTC values the family builds from its fields (makeIVPhotoMetadata).

#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Date.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

// The metadata of one item (image or video) of an iView MediaPro or Phase One MediaPro catalog,
// built by the iView family from the item's parsed fields (makeIVPhotoMetadata) and shared by its
// master and version. Its container always gets the entity's file, whatever the entity.
class IVPhotoMetadata : public PhotoMetadataRecord {
public:
    std::optional<std::string> title;
    std::optional<std::string> caption;
    std::optional<std::string> rights;
    std::optional<std::string> creator;
    std::optional<std::string> usageTerms;
    std::optional<std::int64_t> rating;
    // The catalog's label number 1 to 8, not yet a colour (the versions turn it into one).
    std::optional<std::int32_t> colorTag;
    // The catalog has no favourite mark: always absent.
    std::optional<bool> favorite;
    // When the catalog says the file was made and last changed.
    std::optional<Date> creationDate;
    std::optional<Date> modificationDate;
    std::optional<EXIF> exif;
    std::optional<IPTC> iptc;
    // The sixteen user fields: ud[0] is the first ("UF_01"), whatever its name.
    std::array<std::optional<std::string>, 16> ud;

    // The caption, or the empty text.
    std::string description() const { return caption.value_or(std::string()); }
    // At least one user field holds a value.
    bool hasUserDefinedFields() const;

    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    void loadInto(MetaContainer& container) const override;
};

} // namespace quor
