#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosImageAdjustmentStack.h"

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMasterDefinition.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosVersionDefinition.h"
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"

#include <fmt/format.h>

namespace quor {

NewApplePhotosImageAdjustmentStack::NewApplePhotosImageAdjustmentStack(
    const NewApplePhotosVersionDefinition& version) {
    _originalImageSize = Size{version._masterFileWidth.value_or(0), version._masterFileHeight.value_or(0)};
    _originalImageIsRaw = version._hasRawMaster;
    _originalImageRotation = newApplePhotosRotation(version.masterOrientation).value_or(0);
    _combinedRotation = version.rotationFromAdjustment
                            ? *version.rotationFromAdjustment
                            : newApplePhotosRotation(version.orientation).value_or(0);
    _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::NewApplePhotos);
    _rawDecodeAdjustment = RawDecodeAdjustment{};
    _rawDecodeAdjustment->contrastAmount = 0;
    _rawDecodeAdjustment->boostAmount = 0;
}

std::string NewApplePhotosImageAdjustmentStack::description() const {
    std::string text = "Original Size : [\u2194\uFE0E:" + adjustment_text::number(_originalImageSize.width) +
                       " \u2195\uFE0E:" + adjustment_text::number(_originalImageSize.height);
    if (_originalImageRotation != 0)
        text += fmt::format(" rot90:{}", _originalImageRotation);
    text += "]";
    text += std::string("\nOriginal File is RAW : ") + (_originalImageIsRaw ? "Yes" : "No");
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
    text += "\nGradient Adj: " +
            (_gradientBasedCorrections ? _gradientBasedCorrections->description() : std::string("none"));
    text += "\nCircular Gradient Adj: " + (_circularGradientBasedCorrections
                                               ? _circularGradientBasedCorrections->description()
                                               : std::string("none"));
    text += "\nPaint Adj: " +
            (_paintBasedCorrections ? _paintBasedCorrections->description() : std::string("none"));
    return text;
}

} // namespace quor
