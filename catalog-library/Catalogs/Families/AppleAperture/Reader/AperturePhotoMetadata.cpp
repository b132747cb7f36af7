/*
 * Builds and fills the metadata container of an Aperture record, deciding by entity kind whether a
 * file takes part.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePhotoMetadata.h"

#include "catalog-library/Metadata/MetaContainer.h"

namespace quor {

std::shared_ptr<MetaContainer>
AperturePhotoMetadata::makeContainer(const MetaContainerRequest& request) const {
    // shared_from_this() needs the record to be owned by a shared_ptr already.
    if (request.entityKind != MetadataEntityKind::master && request.entityKind != MetadataEntityKind::version)
        return std::make_shared<MetaContainer>(
            shared_from_this(), MetaContainer::RecordParts{.source = MetaContainerSource::Aperture});
    return containerWithFile(request, MetaContainerSource::Aperture);
}

void AperturePhotoMetadata::loadInto(MetaContainer& container) const {
    // The dictionary load comes first, so "Byline" fills only a creator it left unset.
    loadDictionaryInto(container, MetaContainerSource::Aperture);
    // Aperture's property tables spell the creator's key "Byline".
    if (!container.creator)
        container.creator = iptcStringValue("Byline");
}

} // namespace quor
