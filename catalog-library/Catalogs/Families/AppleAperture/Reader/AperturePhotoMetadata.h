#pragma once

// An Aperture image's or video's record as the metadata container reads it: IPTC texts in a dictionary
// (the creator also under Aperture's own key "Byline"), a rating, and the IPTC and EXIF values the
// reader's record builds (ApertureMetadataRecord).

#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <memory>

namespace quor {

// A master's or version's container gets the file (when handed over), the properties the reader read
// and the keywords and faces; any other entity's the record alone.
class AperturePhotoMetadata : public DictionaryMetadataRecord {
public:
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    void loadInto(MetaContainer& container) const override;
};

} // namespace quor
