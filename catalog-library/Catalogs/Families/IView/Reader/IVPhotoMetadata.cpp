/*
 * Links an iView item's record to the metadata container: makeContainer passes on shared ownership
 * of the record, and loadInto copies its values across unless the container already holds XMP
 * data.
 */
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadata.h"

#include "catalog-library/Metadata/MetaContainer.h"

#include <algorithm>

namespace quor {

bool IVPhotoMetadata::hasUserDefinedFields() const {
    return std::any_of(ud.begin(), ud.end(), [](const auto& field) { return field.has_value(); });
}

// shared_from_this needs the record to be owned by a shared_ptr already, as one from
// makeIVPhotoMetadata is.
std::shared_ptr<MetaContainer> IVPhotoMetadata::makeContainer(const MetaContainerRequest& request) const {
    // An iView item's file is always handed over.
    return std::make_shared<MetaContainer>(
        shared_from_this(), MetaContainer::RecordParts{.source = MetaContainerSource::iViewMediaParsedEntity,
                                                       .imagePath = request.entityPath});
}

void IVPhotoMetadata::loadInto(MetaContainer& container) const {
    // A sidecar read into the container wins over the item's values.
    if (container._xmpData) {
        container._loadFromXMP();
        return;
    }
    container.source = MetaContainerSource::iViewMediaParsedEntity;
    container.title = title;
    container.rights = rights;
    container.usageTerms = usageTerms;
    container.creator = creator;
    container.rating = rating;
    // An absent caption arrives as an empty text, while an absent title, creator or rating stays
    // absent.
    container.description = caption ? caption : std::optional<std::string>(std::string());
    container.favorite = std::nullopt;
    container.iptc = iptc;
    container.exif = exif;
    container._loadFromImageFile();
}

} // namespace quor
