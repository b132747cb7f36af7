#pragma once

// The way most catalog entities carry their photo-metadata record: a shared record of the reader's
// own type in `metadata`, answered as the entity's record, the entity a master or a version.

#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <memory>

namespace quor {

template <class Record, MetadataEntityKind kind>
class EntityWithPhotoMetadata : public PhotoMetadataEntity {
public:
    std::shared_ptr<const Record> metadata;

    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return kind; }
};

} // namespace quor
