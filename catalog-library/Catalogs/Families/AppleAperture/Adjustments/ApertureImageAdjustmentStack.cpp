#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"

#include <fmt/format.h>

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
    std::lock_guard lock(_mutex);
    auto& stack = _stacks[geometry];
    if (!stack)
        stack = std::make_shared<const ApertureImageAdjustmentStack>(
            hasRawMaster, masterRotation, combinedRotation, masterWidth, masterHeight);
    return stack;
}

std::string ApertureImageAdjustmentStack::description() const {
    const auto yesNo = [](bool flag) { return std::string(flag ? "Yes" : "No"); };
    std::string text = "Original Size : [\u2194\uFE0E:" + adjustment_text::number(_originalImageSize.width) +
                       " \u2195\uFE0E:" + adjustment_text::number(_originalImageSize.height);
    if (_originalImageRotation != 0)
        text += fmt::format(" rot90:{}", _originalImageRotation);
    text += "]";
    text += "\nOriginal File is RAW : " + yesNo(_originalImageIsRaw);
    text += "\nCrop : " + (_cropAdjustment ? _cropAdjustment->description() : std::string("none"));
    text += "\nStraighten : " +
            (_straightenAdjustment
                 ? "Straighten [\u2221:" + adjustment_text::number(_straightenAdjustment->rotation) + "]"
                 : std::string("none"));
    text += "\nFlip : " +
            (_flipAdjustment ? std::string(flip_type::text(_flipAdjustment->type)) : std::string("none"));
    text +=
        "\nDevelop Adj: " + (_developAdjustment ? _developAdjustment->description() : std::string(" none"));
    text += "\nLocal Adj: " + (_localAdjustment ? _localAdjustment->description() : std::string("none"));
    text += "\nRedEye Adj: " + (_redEyeAdjustment ? _redEyeAdjustment->description() : std::string("none"));
    text += "\nLocally Applied Adj:" + yesNo(_hasStandardAdjustmentsAppliedLocally);
    text += "\nNS Adj:" + yesNo(_hasNonSupportedAdjustments);
    return text;
}

} // namespace quor
