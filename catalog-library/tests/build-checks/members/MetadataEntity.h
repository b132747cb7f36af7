// expect: refused PlantedMaster::metadataFilePath hides PhotoMetadataEntity::metadataFilePath\(\)
// The metadata entity interface is one of the interfaces too: a hidden file path loses the sidecar.
#pragma once

#include "catalog-library/Metadata/PhotoMetadataRecords.h"

namespace quor {

class PlantedMaster : public PhotoMetadataEntity {
public:
    std::optional<std::string> metadataFilePath;

    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return nullptr; }
};

} // namespace quor
