/*
 * Grades adjustments by ordered rules in which the first match returns, so the order of the checks
 * is part of the result. The overload for a stack collects its facts, merges in the stack's own
 * flags and passes them to the overload for facts. A stack that offers no facts gets a coarser
 * grade from its general answers.
 */
#include "catalog-library/Catalogs/Folders/FoldersAdjustmentQuality.h"

#include "catalog-library/Catalogs/Adjustments/EmptyImageAdjustmentStack.h"

namespace quor {

namespace {

// A missing value and 0.0 both mean no change, while a negative amount such as -5.0 counts as set.
bool isSetAndNonZero(const std::optional<double>& value) { return value && *value != 0.0; }

// An enabled correction with a count of 0 leaves the grade alone, as does a disabled one with a
// count of 3.
bool counts(const std::optional<AdjustmentGradingFacts::Counted>& correction) {
    return correction && correction->isEnabled && correction->count >= 1;
}

bool activeVignette(const std::optional<AdjustmentGradingFacts::Vignette>& vignette) {
    return vignette && vignette->isEnabled && isSetAndNonZero(vignette->amount);
}

} // namespace

AdjustmentConversionQuality folderExportQuality(const AdjustmentGradingFacts& facts) {
    using Q = AdjustmentConversionQuality;
    if (facts.hasNonSupportedAdjustments || facts.hasStandardAdjustmentsAppliedLocally)
        return Q::withLosses;
    if (facts.localAdjustment && facts.localAdjustment->isEnabled && facts.localAdjustment->hasActiveAdjustments)
        return Q::withLosses;
    if (counts(facts.redEyeAdjustment) || counts(facts.gradientBasedCorrections) ||
        counts(facts.circularGradientBasedCorrections) || counts(facts.paintBasedCorrections))
        return Q::withLosses;

    // Holds the grade instead of returning it, because a rule further down may still lower it: an
    // active vignette alone ends as approximate, but together with custom sharpening it must end
    // as withLosses.
    Q running = Q::exact;
    if (!facts.developAdjustment)
        return running;
    const auto& develop = *facts.developAdjustment;
    if (activeVignette(develop.vignetting) || activeVignette(develop.devignetting))
        running = Q::approximate;

    if (develop.bwChannelMixer.isEnabled && (develop.bwChannelMixer.hasBwColorMix || develop.bwChannelMixer.hasApplePhotoColorMix))
        return Q::withLosses;
    // Sharpening marked as the application's default is ignored whatever its values are; otherwise
    // one non-zero value of the three is enough for withLosses.
    const auto& details = develop.details;
    if (details.isEnabled && !details.isDefaultSharpeningForApp &&
        (isSetAndNonZero(details.sharpening) || isSetAndNonZero(details.sharpeningRadius) ||
         isSetAndNonZero(details.sharpeningDetail)))
        return Q::withLosses;
    if (develop.curves.isEnabled) {
        // Active curves answer first, so the luma check below is reached only when no curve is
        // active.
        if (develop.curves.hasActiveAdjustments)
            return Q::approximate;
        if (develop.curves.hasLumaCurve)
            return Q::withLosses; // a neutral luma curve that is present still cannot be carried
    }
    const auto& color = develop.color;
    if (color.isEnabled &&
        (color.wbHasActiveAdjustments || isSetAndNonZero(color.saturation) || isSetAndNonZero(color.vibrance)))
        return Q::approximate;
    if (develop.light.isEnabled && develop.light.hasActiveAdjustments)
        return Q::approximate;
    const auto& effects = develop.effects;
    if (effects.isEnabled &&
        (isSetAndNonZero(effects.clarity) || isSetAndNonZero(effects.dehaze) || isSetAndNonZero(effects.texture)))
        return Q::approximate;
    return running;
}

AdjustmentConversionQuality folderExportQuality(const ImageAdjustmentStack& stack) {
    if (const auto* graded = dynamic_cast<const HasAdjustmentGradingFacts*>(&stack)) {
        AdjustmentGradingFacts facts = graded->adjustmentGradingFacts();
        // Each flag is set when either the facts or the stack report it, so a stack that leaves a
        // flag out of its facts is still graded by it.
        facts.hasNonSupportedAdjustments = facts.hasNonSupportedAdjustments || stack.hasNonSupportedAdjustments();
        facts.hasStandardAdjustmentsAppliedLocally =
            facts.hasStandardAdjustmentsAppliedLocally || stack.hasStandardAdjustmentsAppliedLocally();
        return folderExportQuality(facts);
    }
    // Asked before the stack's type, so even an EmptyImageAdjustmentStack that reports one of
    // these flags is withLosses.
    if (stack.hasNonSupportedAdjustments() || stack.hasStandardAdjustmentsAppliedLocally())
        return AdjustmentConversionQuality::withLosses;
    // Crop, straighten, flip and rotation never change the grade.
    if (dynamic_cast<const EmptyImageAdjustmentStack*>(&stack))
        return AdjustmentConversionQuality::exact;
    return stack.hasAnyAdjustment() ? AdjustmentConversionQuality::approximate : AdjustmentConversionQuality::exact;
}

} // namespace quor
