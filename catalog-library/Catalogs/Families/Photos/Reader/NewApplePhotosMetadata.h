#pragma once

// A current Photos asset's record as the metadata container reads it.

#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

// A current Photos record: the record alone, whatever the entity. The asset's own title and caption
// win over the ones edited as IPTC; the reader's record (NewApplePhotosAssetMetadata) builds the IPTC
// and EXIF values.
class NewApplePhotosMetadata : public NeutralValuesMetadataRecord {
public:
    struct EditedIPTCAttributes {
        std::optional<std::string> ZOBJECTNAME;
        std::optional<std::string> ZCAPTION;
    };
    std::optional<std::string> _title;
    std::optional<std::string> _caption;
    std::optional<EditedIPTCAttributes> _editedIPTCAttributes;
    std::optional<bool> favorite;

    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    void loadInto(MetaContainer& container) const override;
};

} // namespace quor
