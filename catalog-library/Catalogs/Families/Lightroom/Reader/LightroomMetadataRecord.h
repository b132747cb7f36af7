#pragma once

// A Lightroom Classic image's record as the metadata container reads it.

#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

// The Lightroom Classic record: the catalog's caption, creator, copyright and rating, its stored
// XMP text (already unpacked), and the completion of IPTC and EXIF values from what the catalog
// harvested. The Lightroom reader's record implements it. A master's container is given the file
// (when handed over) and the path of its sidecar beside it; any other entity's, the record alone.
class LightroomMetadataRecord : public PhotoMetadataRecord {
public:
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    void loadInto(MetaContainer& container) const override;
    virtual std::optional<std::string> lightroomCaption() const = 0;
    virtual std::optional<std::string> lightroomCreator() const = 0;
    virtual std::optional<std::string> lightroomCopyright() const = 0;
    virtual std::optional<std::int64_t> lightroomRating() const = 0;
    virtual std::optional<Bytes> lightroomXMP() const = 0;
    // Fill only absent fields.
    virtual void completeIPTC(IPTC& iptc, const std::optional<Keywords>& keywords,
                              const std::optional<FaceNames>& faces) const = 0;
    virtual void completeEXIF(EXIF& exif) const = 0;
};

} // namespace quor
