/*
 * Builds the starting stack of a version from its geometry, hands out shared unedited stacks, and
 * renders a stack as text. The constructor only fills in geometry and fresh develop and raw
 * decoding groups; adjustment records add the rest later.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"

#include "catalog-library/Catalogs/Model/Adjustments/StoredStackDescription.h"

namespace quor {

ApertureImageAdjustmentStack::ApertureImageAdjustmentStack(bool hasRawMaster, std::int64_t masterRotation,
                                                           std::int64_t combinedRotation, double masterWidth,
                                                           double masterHeight) {
    _originalImageSize = Size{masterWidth, masterHeight};
    _originalImageIsRaw = hasRawMaster;
    _originalImageRotation = masterRotation;
    _combinedRotation = combinedRotation;
    _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Aperture);
    _rawDecodeAdjustment = RawDecodeAdjustment{};
}

std::shared_ptr<const ApertureImageAdjustmentStack>
ApertureUneditedStacks::stack(bool hasRawMaster, std::int64_t masterRotation, std::int64_t combinedRotation,
                              double masterWidth, double masterHeight) {
    const Geometry geometry{hasRawMaster, masterRotation, combinedRotation, masterWidth, masterHeight};
    // Held until the stack is built, so threads asking for the same geometry at once get the same
    // object.
    std::lock_guard lock(_mutex);
    // A geometry not seen before inserts a null pointer here, which the next test recognises and
    // replaces.
    auto& stack = _stacks[geometry];
    if (!stack)
        stack = std::make_shared<const ApertureImageAdjustmentStack>(
            hasRawMaster, masterRotation, combinedRotation, masterWidth, masterHeight);
    return stack;
}

std::string ApertureImageAdjustmentStack::description() const {
    // Used for the two flags appended after the shared size and adjustment text.
    const auto yesNo = [](bool flag) { return std::string(flag ? "Yes" : "No"); };
    return stored_stack_description::originalSize(*this) + stored_stack_description::adjustments(*this) +
           "\nLocally Applied Adj:" + yesNo(_hasStandardAdjustmentsAppliedLocally) +
           "\nNS Adj:" + yesNo(_hasNonSupportedAdjustments);
}

} // namespace quor
