/*
 * Builds the metadata container that fits the kind of entity asked for and fills a container from
 * the record's dictionary, marking the values as coming from Capture One.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneMetadataRecord.h"

#include "catalog-library/Metadata/MetaContainer.h"

namespace quor {

std::shared_ptr<MetaContainer>
CaptureOneMetadataRecord::makeContainer(const MetaContainerRequest& request) const {
    if (request.entityKind == MetadataEntityKind::master)
        return containerWithFile(request, MetaContainerSource::CaptureOne);
    // The container gets shared ownership of this record, so the record must already be held by a
    // shared_ptr; otherwise shared_from_this() throws.
    if (request.entityKind == MetadataEntityKind::version)
        return std::make_shared<MetaContainer>(
            shared_from_this(), MetaContainer::RecordParts{.source = MetaContainerSource::CaptureOne});
    return nullptr;
}

void CaptureOneMetadataRecord::loadInto(MetaContainer& container) const {
    loadDictionaryInto(container, MetaContainerSource::CaptureOne);
}

} // namespace quor
