/*
 * Grades how much of a version's edits Luminar can keep, by the source kind first and the
 * adjustments second. The Luminar kinds are answered in the switch, as is an edited Photos
 * version; the others that are known go on to neutralQuality(), which looks for losses first and
 * leaves the finer grading to developQuality().
 */
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarConversionQuality.h"

#include "catalog-library/Catalogs/Conversion/Export/AdjustmentQualityChecks.h"

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

namespace quor {
namespace {

using Q = AdjustmentConversionQuality;

using adjustment_quality::activeVignette;

// A Luminar state with masks or more than one layer has no single-state form.
bool layered(const LuminarImageAdjustmentStack& stack) {
    return stack.hasMasks || stack.layerCount > 1;
}

Q neutralQuality(const ImageAdjustmentStack& stack) {
    if (adjustment_quality::hasUncarriedCorrections(stack))
        return Q::withLosses;

    const auto develop = stack.developAdjustment();
    // Uncarried corrections were ruled out above, so without develop settings nothing is left to
    // lose.
    if (!develop)
        return Q::exact;
    if (activeVignette(develop->vignetting) || activeVignette(develop->devignetting))
        return Q::withLosses;
    return adjustment_quality::developQuality(*develop, Q::exact);
}

} // namespace

AdjustmentConversionQuality luminarConversionQuality(CatalogType source, const ImageAdjustmentStack& stack) {
    const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack);
    switch (source) {
    case CatalogType::Luminar4:
        // A stack of another type fails the cast, has no layers to test and stays original.
        return luminar && layered(*luminar) ? Q::withLosses : Q::original;
    case CatalogType::LuminarAI:
        if (!luminar)
            return Q::approximate;
        // An absent list of native adjustments counts like an empty one.
        if (layered(*luminar) || (luminar->nativeAdjustments && !luminar->nativeAdjustments->empty()))
            return Q::withLosses;
        return Q::approximate;
    case CatalogType::NewApplePhotos:
        if (stack.hasAnyAdjustment() || stack.hasNonSupportedAdjustments())
            return Q::withLosses;
        // An unedited Photos version is graded by its neutral form.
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
