/*
 * Grades a version by a ladder of checks in which the first match decides, so their order is part
 * of the result. The source's kind is settled first, then findings on the whole stack, then the
 * groups of the develop adjustment one by one. Nothing is stored or changed, and a stack that no
 * check catches is exact.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneConversionQuality.h"

#include "catalog-library/Catalogs/Conversion/Export/AdjustmentQualityChecks.h"

namespace quor {
namespace {

using adjustment_quality::activeVignette;
using adjustment_quality::isSetAndNonZero;

// A catalog type not named here falls to the default and is graded unknown.
bool isAssessed(CatalogType source) {
    switch (source) {
    case CatalogType::CaptureOne:
    case CatalogType::Aperture:
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
    case CatalogType::NewApplePhotos:
        return true;
    default:
        return false;
    }
}

} // namespace

AdjustmentConversionQuality captureOneConversionQuality(CatalogType source,
                                                        const ImageAdjustmentStack& stack) {
    using Q = AdjustmentConversionQuality;
    if (source == CatalogType::CaptureOne)
        return Q::original;
    if (!isAssessed(source))
        return Q::unknown;
    if (source == CatalogType::NewApplePhotos && stack.hasActiveDevelopAdjustments())
        return Q::withLosses;
    if (adjustment_quality::hasUncarriedCorrections(stack))
        return Q::withLosses;

    const auto develop = stack.developAdjustment();
    if (develop && (activeVignette(develop->vignetting) || activeVignette(develop->devignetting)))
        return Q::withLosses;
    // Every check below reads through `develop`, so this return must stay ahead of them.
    if (!develop)
        return Q::exact;

    const auto& mixer = develop->bwChannelMixer;
    if (mixer.isEnabled && (mixer.bwColorMix || mixer.applePhotoColorMix))
        return Q::approximate;
    const auto& color = develop->color;
    if (color.wb.isEnabled && color.wb.whiteBalance != WhiteBalance::asShot)
        return Q::approximate;
    const auto& details = develop->details;
    // Placed before curves, colour and light: custom sharpening with raised saturation gives
    // withLosses, while a white-balance preset, checked earlier, gives approximate whatever the
    // sharpening.
    if (details.isEnabled && !details.isDefaultSharpeningForApp &&
        (isSetAndNonZero(details.sharpening) || isSetAndNonZero(details.sharpeningRadius) ||
         isSetAndNonZero(details.sharpeningDetail)))
        return Q::withLosses;
    const auto& curves = develop->curves;
    if (curves.isEnabled) {
        // Must precede the luma test, or an active luma curve would count as a loss.
        if (curves.hasActiveAdjustments())
            return Q::approximate;
        if (curves.lumaCurve)
            return Q::withLosses; // a neutral luma curve that is present still cannot be carried
    }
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

} // namespace quor
