/*
 * Checks how a folder export grades an image's adjustments as exact, approximate or withLosses.
 * The grade is reached by two routes: from a facts struct filled in by hand, and from an
 * adjustment stack passed either to the grading function or to the creator. The first test pins
 * the grade of single facts and of a few combinations. The later ones wrap facts in stacks, or use
 * stacks without them, and check that the source kind, the stack's own flags and geometry count as
 * expected.
 */
#include "catalog-library/Catalogs/Adjustments/EmptyImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Folders/FoldersAdjustmentQuality.h"
#include "catalog-library/Catalogs/Folders/FoldersCatalogCreator.h"
#include "catalog-library/tests/FoldersFakes.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using Q = AdjustmentConversionQuality;
using F = AdjustmentGradingFacts;

F withDevelop(const std::function<void(F::Develop&)>& change) {
    F facts;
    // The develop facts must hold a value before the callback gets a reference to them. The
    // callback edits them in place, so whatever it leaves unset keeps its default, and a callback
    // that does nothing is expected to grade as exact.
    facts.developAdjustment = F::Develop{};
    change(*facts.developAdjustment);
    return facts;
}

TEST(FoldersAdjustmentQuality, gradesLocalWorkLostAndGlobalSettingsApproximate) {
    struct Case {
        const char* name;
        F facts;
        Q expected;
    };
    F nonSupported;
    nonSupported.hasNonSupportedAdjustments = true;
    F localMasks;
    localMasks.hasStandardAdjustmentsAppliedLocally = true;
    F local;
    local.localAdjustment = F::Activity{true, true};
    F localDisabled;
    // Differs from the case above only in the first flag, and that alone moves the expected grade
    // from withLosses to exact.
    localDisabled.localAdjustment = F::Activity{false, true};
    F redEyeNone;
    // Being switched on is not enough for a counted correction: with a count of 0 the grade stays
    // exact, with 1 it becomes withLosses.
    redEyeNone.redEyeAdjustment = F::Counted{true, 0};
    F redEyeOne;
    redEyeOne.redEyeAdjustment = F::Counted{true, 1};
    F paint;
    paint.paintBasedCorrections = F::Counted{true, 2};

    // An enabled setting at its neutral value counts as no change: vignetting at -20.0 is
    // approximate, at 0.0 exact. The curve rows differ only in their middle flag, and there the
    // active curve gets the milder grade: approximate, against withLosses for the identity one.
    const std::vector<Case> cases = {
        {"nothing", F{}, Q::exact},
        {"unsupported", nonSupported, Q::withLosses},
        {"locally applied", localMasks, Q::withLosses},
        {"local", local, Q::withLosses},
        {"local disabled", localDisabled, Q::exact},
        {"red eye without spots", redEyeNone, Q::exact},
        {"red eye", redEyeOne, Q::withLosses},
        {"paint", paint, Q::withLosses},
        {"empty develop", withDevelop([](F::Develop&) {}), Q::exact},
        {"vignetting", withDevelop([](F::Develop& d) { d.vignetting = F::Vignette{true, -20.0}; }), Q::approximate},
        {"vignetting 0", withDevelop([](F::Develop& d) { d.vignetting = F::Vignette{true, 0.0}; }), Q::exact},
        {"devignetting", withDevelop([](F::Develop& d) { d.devignetting = F::Vignette{true, 5.0}; }), Q::approximate},
        {"vignetting and sharpening",
         withDevelop([](F::Develop& d) {
             // Vignetting alone is approximate, so this row shows that the worse grade wins when
             // two settings disagree.
             d.vignetting = F::Vignette{true, -20.0};
             d.details = F::Details{true, false, 40.0, std::nullopt, std::nullopt};
         }),
         Q::withLosses},
        {"vignetting and default sharpening",
         withDevelop([](F::Develop& d) {
             d.vignetting = F::Vignette{true, -20.0};
             // The same amount of 40.0 as in the row above, but with the second flag set the
             // sharpening no longer counts and only the vignetting decides.
             d.details = F::Details{true, true, 40.0, std::nullopt, std::nullopt};
         }),
         Q::approximate},
        {"disabled sharpening", withDevelop([](F::Develop& d) { d.details = F::Details{false, false, 40.0, 1.0, 2.0}; }), Q::exact},
        {"identity luma curve", withDevelop([](F::Develop& d) { d.curves = F::Curves{true, false, true}; }), Q::withLosses},
        {"active luma curve", withDevelop([](F::Develop& d) { d.curves = F::Curves{true, true, true}; }), Q::approximate},
        {"brightness only", withDevelop([](F::Develop& d) { d.light = F::Activity{true, false}; }), Q::exact},
        {"exposure", withDevelop([](F::Develop& d) { d.light = F::Activity{true, true}; }), Q::approximate},
        {"saturation", withDevelop([](F::Develop& d) { d.color = F::Color{true, false, 10.0, std::nullopt}; }), Q::approximate},
        {"white balance", withDevelop([](F::Develop& d) { d.color = F::Color{true, true, std::nullopt, std::nullopt}; }), Q::approximate},
        {"disabled colour", withDevelop([](F::Develop& d) { d.color = F::Color{false, true, 10.0, 10.0}; }), Q::exact},
        {"clarity", withDevelop([](F::Develop& d) { d.effects = F::Effects{true, 12.0, std::nullopt, std::nullopt}; }), Q::approximate},
        {"bw mix", withDevelop([](F::Develop& d) { d.bwChannelMixer = F::BlackAndWhite{true, true, false}; }), Q::withLosses},
        {"alt colour mix only", withDevelop([](F::Develop& d) { d.bwChannelMixer = F::BlackAndWhite{true, false, false}; }), Q::exact},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderExportQuality(c.facts), c.expected) << c.name;
}

TEST(FoldersAdjustmentQuality, theSourceKindNeverChangesTheAnswer) {
    auto creator = FoldersCatalogCreator::make(FoldersCatalogCreatorOptions("E", "/tmp", FolderLayoutType::Flat));
    testing::GradedStack stack(withDevelop([](F::Develop& d) { d.light = F::Activity{true, true}; }));
    for (CatalogType type : {CatalogType::Lightroom, CatalogType::Aperture, CatalogType::Unknown})
        EXPECT_EQ(creator->conversionQuality(type, stack), Q::approximate);
    // A stack that cannot tell its details is graded by whether it has any adjustment.
    testing::FakeAdjustmentStack plain;
    EXPECT_EQ(creator->conversionQuality(CatalogType::Lightroom, plain), Q::exact);
    // The same object is graded again after the change, so an answer remembered per stack would
    // fail here.
    plain.any = true;
    EXPECT_EQ(creator->conversionQuality(CatalogType::Lightroom, plain), Q::approximate);
}

// A graded stack whose own flag says it carries adjustments the system does not convert.
struct UnsupportedGradedStack : testing::GradedStack {
    using GradedStack::GradedStack;
    // The wrapped facts don't carry this flag, so a withLosses grade can only come from this
    // override.
    bool hasNonSupportedAdjustments() const override { return true; }
};

TEST(FoldersAdjustmentQuality, readsTheStacksOwnFlagsAndIgnoresGeometry) {
    EmptyImageAdjustmentStack rotated;
    rotated._combinedRotation = 90; // differs from the original's orientation: an adjustment, but geometry
    rotated._cropAdjustment = CropAdjustment{};
    EmptyImageAdjustmentStack unsupported;
    unsupported._hasNonSupportedAdjustments = true;
    EmptyImageAdjustmentStack local;
    local._hasStandardAdjustmentsAppliedLocally = true;
    // These facts alone grade as approximate, so the row below proves that the stack's flag
    // outranks them.
    const UnsupportedGradedStack flaggedLight(withDevelop([](F::Develop& d) { d.light = F::Activity{true, true}; }));
    testing::FakeAdjustmentStack unknownWithGeometry;
    unknownWithGeometry.any = true;
    unknownWithGeometry.geometry = true;

    struct Case {
        const char* name;
        // Not owned: the stacks are locals declared above the table and outlive it.
        const ImageAdjustmentStack* stack;
        Q expected;
    };
    const Case cases[] = {
        {"geometry only", &rotated, Q::exact},
        {"unsupported flag", &unsupported, Q::withLosses},
        {"locally applied flag", &local, Q::withLosses},
        {"flag beside graded settings", &flaggedLight, Q::withLosses},
        {"adjustments that cannot be told apart from geometry", &unknownWithGeometry, Q::approximate},
    };
    // Without this check the geometry row could pass merely because the stack held no adjustment
    // at all.
    ASSERT_TRUE(rotated.hasAnyAdjustment());
    for (const auto& c : cases)
        EXPECT_EQ(folderExportQuality(*c.stack), c.expected) << c.name;
}

} // namespace
} // namespace quor
