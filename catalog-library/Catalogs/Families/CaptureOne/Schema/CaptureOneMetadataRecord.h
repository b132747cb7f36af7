#pragma once

// A Capture One master's or version's record as the metadata container reads it: IPTC texts in a
// dictionary, a rating, and the IPTC and EXIF values the reader's record builds
// (CaptureOnePhotoMetadata).

#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <memory>

namespace quor {

// A master's container gets the file (when handed over), the properties the reader read and the
// keywords and faces; a version's the record alone; any other entity none.
class CaptureOneMetadataRecord : public DictionaryMetadataRecord {
public:
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    void loadInto(MetaContainer& container) const override;
};

} // namespace quor
