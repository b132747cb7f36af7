#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarConversionQuality.h"

#include "catalog-library/Catalogs/Conversion/Export/AdjustmentQualityChecks.h"

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

namespace quor {
namespace {

using Q = AdjustmentConversionQuality;

using adjustment_quality::activeVignette;
using adjustment_quality::isSetAndNonZero;

// A Luminar state with masks or more than one layer has no single-state form.
bool layered(const LuminarImageAdjustmentStack& stack) {
    return stack.hasMasks || stack.layerCount > 1;
}

Q neutralQuality(const ImageAdjustmentStack& stack) {
    if (adjustment_quality::hasUncarriedCorrections(stack))
        return Q::withLosses;

    const auto develop = stack.developAdjustment();
    if (!develop)
        return Q::exact;
    if (activeVignette(develop->vignetting) || activeVignette(develop->devignetting))
        return Q::withLosses;
    const auto& mixer = develop->bwChannelMixer;
    if (mixer.isEnabled && (mixer.bwColorMix || mixer.applePhotoColorMix))
        return Q::withLosses;
    const auto& details = develop->details;
    if (details.isEnabled && !details.isDefaultSharpeningForApp &&
        (isSetAndNonZero(details.sharpening) || isSetAndNonZero(details.sharpeningRadius) ||
         isSetAndNonZero(details.sharpeningDetail)))
        return Q::withLosses;
    const auto& curves = develop->curves;
    if (curves.isEnabled) {
        if (curves.hasActiveAdjustments())
            return Q::approximate;
        if (curves.lumaCurve)
            return Q::withLosses; // a neutral luma curve that is present still cannot be carried
    }
    const auto& color = develop->color;
    if (color.isEnabled && (color.wb.hasActiveAdjustments() || isSetAndNonZero(color.saturation) ||
                            isSetAndNonZero(color.vibrance)))
        return Q::approximate;
    if (develop->light.isEnabled && develop->light.hasActiveAdjustments())
        return Q::approximate;
    const auto& effects = develop->effects;
    if (effects.isEnabled && (isSetAndNonZero(effects.clarity) || isSetAndNonZero(effects.dehaze) ||
                              isSetAndNonZero(effects.texture)))
        return Q::approximate;
    return Q::exact;
}

} // namespace

AdjustmentConversionQuality luminarConversionQuality(CatalogType source, const ImageAdjustmentStack& stack) {
    const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack);
    switch (source) {
    case CatalogType::Luminar4:
        return luminar && layered(*luminar) ? Q::withLosses : Q::original;
    case CatalogType::LuminarAI:
        if (!luminar)
            return Q::approximate;
        if (layered(*luminar) || (luminar->nativeAdjustments && !luminar->nativeAdjustments->empty()))
            return Q::withLosses;
        return Q::approximate;
    case CatalogType::NewApplePhotos:
        if (stack.hasAnyAdjustment() || stack.hasNonSupportedAdjustments())
            return Q::withLosses;
        break;
    case CatalogType::CaptureOne:
    case CatalogType::Aperture:
    case CatalogType::Lightroom:
        break;
    default:
        return Q::unknown;
    }
    return neutralQuality(stack);
}

} // namespace quor
