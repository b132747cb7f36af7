/*
 * Fills the starting state of a version's stack from its record and joins its text from three
 * shared formatters in a fixed order. Crop, straighten, flip and the corrections are still empty
 * after construction.
 */
#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosImageAdjustmentStack.h"

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMasterDefinition.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosVersionDefinition.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredStackDescription.h"

namespace quor {

NewApplePhotosImageAdjustmentStack::NewApplePhotosImageAdjustmentStack(
    const NewApplePhotosVersionDefinition& version) {
    _originalImageSize = Size{version._masterFileWidth.value_or(0), version._masterFileHeight.value_or(0)};
    _originalImageIsRaw = version._hasRawMaster;
    _originalImageRotation = newApplePhotosRotation(version.masterOrientation).value_or(0);
    // The rotation from the adjustments is tested for presence, not for value: a stored 0 wins
    // over an orientation that maps to 90.
    _combinedRotation = version.rotationFromAdjustment
                            ? *version.rotationFromAdjustment
                            : newApplePhotosRotation(version.orientation).value_or(0);
    _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::NewApplePhotos);
    // The optional needs a value before the amounts can be written through it.
    _rawDecodeAdjustment = RawDecodeAdjustment{};
    _rawDecodeAdjustment->contrastAmount = 0;
    _rawDecodeAdjustment->boostAmount = 0;
}

std::string NewApplePhotosImageAdjustmentStack::description() const {
    return stored_stack_description::originalSize(*this) + stored_stack_description::adjustments(*this) +
           stored_stack_description::localCorrections(*this);
}

} // namespace quor
