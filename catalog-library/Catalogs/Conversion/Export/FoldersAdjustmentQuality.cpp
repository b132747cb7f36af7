#include "catalog-library/Catalogs/Conversion/Export/FoldersAdjustmentQuality.h"

#include "catalog-library/Catalogs/Conversion/Export/AdjustmentQualityChecks.h"

namespace quor {

namespace {

using adjustment_quality::activeVignette;
using adjustment_quality::isSetAndNonZero;

} // namespace

AdjustmentConversionQuality folderExportQuality(const ImageAdjustmentStack& stack) {
    using Q = AdjustmentConversionQuality;
    if (adjustment_quality::hasUncarriedCorrections(stack))
        return Q::withLosses;

    const auto develop = stack.developAdjustment();
    if (!develop)
        return Q::exact;
    const Q running = activeVignette(develop->vignetting) || activeVignette(develop->devignetting)
                          ? Q::approximate
                          : Q::exact;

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
    return running;
}

} // namespace quor
