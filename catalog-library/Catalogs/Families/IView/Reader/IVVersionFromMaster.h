#pragma once

// What the one version of an iView master, an image's or a video's, takes from it: the catalog keeps
// no version of its own, so everything but the capture date is the master's as it stands.

#include "catalog-library/Catalogs/Families/IView/Reader/IVFields.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadataBuilder.h"

#include <optional>

namespace quor {

// The master's signature, last edit, dimensions, rotation and metadata, `captureDate`, and the colour
// of the item's label.
template <class Version, class Master>
void takeFromIVMaster(Version& version, const Master& master, std::optional<Date> captureDate) {
    version._signature = master._signature;
    version._captureDate = captureDate;
    version._lastEditedDate = master._lastEditedDate;
    version._masterFileWidth = master._fileWidth;
    version._masterFileHeight = master._fileHeight;
    version._masterRotation = master._rotation;
    version._fsMetadata = master._fsMetadata;
    if (const IVPhotoMetadata* record = ivPhotoMetadataOf(version._fsMetadata))
        version._colorTag = ivLabelColorTag(record->colorTag);
}

} // namespace quor
