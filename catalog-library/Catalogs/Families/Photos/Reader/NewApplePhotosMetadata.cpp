/*
 * Copies one record's title, caption, favorite, IPTC and EXIF values into a metadata container,
 * overwriting what the container held in those fields.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMetadata.h"

#include "catalog-library/Metadata/MetaContainer.h"

namespace quor {

std::shared_ptr<MetaContainer> NewApplePhotosMetadata::makeContainer(const MetaContainerRequest&) const {
    // shared_from_this needs the record to be owned by a shared_ptr already; otherwise it throws
    // std::bad_weak_ptr.
    return std::make_shared<MetaContainer>(
        shared_from_this(), MetaContainer::RecordParts{.source = MetaContainerSource::ApplePhotosNew});
}

void NewApplePhotosMetadata::loadInto(MetaContainer& container) const {
    container.source = MetaContainerSource::ApplePhotosNew;
    container.title = _title;
    // Only an absent title falls back: an empty stored one counts as present and hides
    // ZOBJECTNAME.
    if (!container.title && _editedIPTCAttributes)
        container.title = _editedIPTCAttributes->ZOBJECTNAME;
    container.description = _caption;
    if (!container.description && _editedIPTCAttributes)
        container.description = _editedIPTCAttributes->ZCAPTION;
    container.rights = std::nullopt;
    container.usageTerms = std::nullopt;
    container.creator = std::nullopt;
    container.rating = std::nullopt;
    container.favorite = favorite;
    container.iptc = iptc(container._keywords, container._faces);
    container.exif = exif();
}

} // namespace quor
