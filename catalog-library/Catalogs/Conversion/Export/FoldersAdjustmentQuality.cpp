/*
 * Rates a stack step by step, the gravest finding first: uncarried corrections answer at once, a
 * stack without develop settings is exact, and developQuality decides the rest.
 */
#include "catalog-library/Catalogs/Conversion/Export/FoldersAdjustmentQuality.h"

#include "catalog-library/Catalogs/Conversion/Export/AdjustmentQualityChecks.h"

namespace quor {

namespace {

using adjustment_quality::activeVignette;

} // namespace

AdjustmentConversionQuality folderExportQuality(const ImageAdjustmentStack& stack) {
    using Q = AdjustmentConversionQuality;
    if (adjustment_quality::hasUncarriedCorrections(stack))
        return Q::withLosses;

    const auto develop = stack.developAdjustment();
    if (!develop)
        return Q::exact;
    // A starting value, not yet the answer: developQuality takes it along and can still return
    // something else.
    const Q running = activeVignette(develop->vignetting) || activeVignette(develop->devignetting)
                          ? Q::approximate
                          : Q::exact;
    return adjustment_quality::developQuality(*develop, running);
}

} // namespace quor
