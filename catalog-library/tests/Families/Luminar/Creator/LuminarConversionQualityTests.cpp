// How the Luminar writer grades a version's edits for each source kind.

#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarConversionQuality.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <gtest/gtest.h>

#include <functional>

namespace quor {
namespace {

using Q = AdjustmentConversionQuality;
using testing::StoredAdjustmentStack;

// The develop adjustment is edited first and assigned to the stack afterwards, so a change has to
// go through the callback. Its own type stays CatalogType::Lightroom whatever source a case names;
// what varies between the cases is the source passed to luminarConversionQuality.
StoredAdjustmentStack withDevelop(const std::function<void(PhotoDevelopmentAdjustment&)>& change) {
    StoredAdjustmentStack stack;
    PhotoDevelopmentAdjustment develop(CatalogType::Lightroom);
    change(develop);
    stack._developAdjustment = develop;
    return stack;
}

// Without a tool, nativeAdjustments is left as the constructor made it. With one, emplace()
// creates the map and a single entry is added under a default key with a null value, so the cases
// using it rest on the entry being there and not on what a tool holds.
LuminarImageAdjustmentStack luminarStack(std::int64_t layers, bool masks, bool withTool) {
    LuminarImageAdjustmentStack stack(false, 0, 0, Size{4000, 3000});
    stack.layerCount = layers;
    stack.hasMasks = masks;
    if (withTool)
        stack.nativeAdjustments.emplace()[LayerStateIdentifier{}] = nullptr;
    return stack;
}

TEST(LuminarConversionQuality, luminarSourcesKeepTheirStateUnlessLayered) {
    // Neutral here means a stack that is not a LuminarImageAdjustmentStack. It does carry an
    // exposure of 1, so its grades below are not those of an empty edit.
    const StoredAdjustmentStack neutral = withDevelop([](auto& d) { d.light.exposure = 1; });
    struct Case {
        const char* name;
        CatalogType source;
        // A reference lets one table hold both stack types without slicing them to their base. The
        // stacks must therefore be named locals that outlive the vector.
        const ImageAdjustmentStack& stack;
        Q expected;
    };
    const auto one = luminarStack(1, false, true);
    const auto bare = luminarStack(1, false, false);
    const auto twoLayers = luminarStack(2, false, false);
    const auto masked = luminarStack(1, true, false);
    // An engaged but empty map differs from the one in bare, where no map was put in. Luminar AI
    // is expected to grade both as approximate, so code that tests just for the presence of the
    // map fails here.
    LuminarImageAdjustmentStack emptyTools = luminarStack(1, false, false);
    emptyTools.nativeAdjustments.emplace();
    // The same stack can grade differently by source: one is original for Luminar 4, which keeps
    // its tool, but withLosses for Luminar AI.
    const std::vector<Case> cases{
        {"Luminar 4, one layer with a tool", CatalogType::Luminar4, one, Q::original},
        {"Luminar 4, two layers", CatalogType::Luminar4, twoLayers, Q::withLosses},
        {"Luminar 4, masks", CatalogType::Luminar4, masked, Q::withLosses},
        {"Luminar 4, a neutral stack", CatalogType::Luminar4, neutral, Q::original},
        {"Luminar AI, one layer without tools", CatalogType::LuminarAI, bare, Q::approximate},
        {"Luminar AI, an empty tool list", CatalogType::LuminarAI, emptyTools, Q::approximate},
        {"Luminar AI, a tool", CatalogType::LuminarAI, one, Q::withLosses},
        {"Luminar AI, two layers", CatalogType::LuminarAI, twoLayers, Q::withLosses},
        {"Luminar AI, masks", CatalogType::LuminarAI, masked, Q::withLosses},
        {"Luminar AI, a neutral stack", CatalogType::LuminarAI, neutral, Q::approximate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(luminarConversionQuality(c.source, c.stack), c.expected) << c.name;
}

TEST(LuminarConversionQuality, neutralStacksByTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        CatalogType source;
        // Held by value, unlike in the test above: vignette(25) and sharpening(false) return
        // temporaries that a reference in the vector would outlive.
        StoredAdjustmentStack stack;
        Q expected;
    };
    StoredAdjustmentStack nothing;
    StoredAdjustmentStack cropOnly;
    cropOnly._cropAdjustment = CropAdjustment();
    StoredAdjustmentStack paint;
    paint._paintBasedCorrections = PaintBasedCorrections();
    paint._paintBasedCorrections->isEnabled = true;
    paint._paintBasedCorrections->areaCount = 1;
    // Copied from paint with its areaCount of 1, so the switch is the one difference between
    // withLosses and exact.
    StoredAdjustmentStack paintOff = paint;
    paintOff._paintBasedCorrections->isEnabled = false;
    StoredAdjustmentStack unsupported;
    unsupported._hasNonSupportedAdjustments = true;
    const auto exposure = withDevelop([](auto& d) {
        d.light.isEnabled = true;
        d.light.exposure = 1;
    });
    const auto exposureOff = withDevelop([](auto& d) {
        d.light.isEnabled = false;
        d.light.exposure = 1;
    });
    const auto identityLuma = withDevelop([](auto& d) {
        d.curves.isEnabled = true;
        d.curves.lumaCurve = CurvePoints{{0, 0, false}, {1, 1, false}};
    });
    // The middle point, 0.5 raised to 0.6, is all that sets this apart from identityLuma. The two
    // get different grades, so the points count and not just the enabled group.
    const auto bentLuma = withDevelop([](auto& d) {
        d.curves.isEnabled = true;
        d.curves.lumaCurve = CurvePoints{{0, 0, false}, {0.5, 0.6, false}, {1, 1, false}};
    });
    // The group is enabled for whatever amount is given. An amount of 25 is graded withLosses and
    // 0 exact, so an enabled group without effect must not count as an edit.
    const auto vignette = [](std::optional<double> amount) {
        return withDevelop([amount](auto& d) {
            d.devignetting = Devignetting();
            d.devignetting->isEnabled = true;
            d.devignetting->amount = amount;
        });
    };
    // An exposure is set beside the mix. The expected grade is withLosses and not the approximate
    // of an active exposure, so the mix has to decide.
    const auto mix = withDevelop([](auto& d) {
        d.bwChannelMixer.isEnabled = true;
        d.bwChannelMixer.bwColorMix = ColorMix();
        d.light.exposure = 1;
    });
    // Both variants carry the radius 1.2; the application default flag alone moves the grade from
    // withLosses to exact.
    const auto sharpening = [](bool appDefault) {
        return withDevelop([appDefault](auto& d) {
            d.details.isEnabled = true;
            d.details.isDefaultSharpeningForApp = appDefault;
            d.details.sharpeningRadius = 1.2;
        });
    };
    const auto clarity = withDevelop([](auto& d) {
        d.effects.isEnabled = true;
        d.effects.clarity = 10;
    });
    const auto vibrance = withDevelop([](auto& d) {
        d.color.isEnabled = true;
        d.color.vibrance = 5;
    });
    // The exposure stack runs under four sources: approximate for Lightroom, withLosses for
    // Photos, unknown for DXO and Luminar Neo. A change to one source's rules should leave the
    // other rows as they are.
    const std::vector<Case> cases{
        {"Lightroom without develop settings", CatalogType::Lightroom, cropOnly, Q::exact},
        {"Lightroom, an active exposure", CatalogType::Lightroom, exposure, Q::approximate},
        {"Lightroom, exposure in a group switched off", CatalogType::Lightroom, exposureOff, Q::exact},
        {"Lightroom, an identity luma curve", CatalogType::Lightroom, identityLuma, Q::withLosses},
        {"Lightroom, a bent luma curve", CatalogType::Lightroom, bentLuma, Q::approximate},
        {"Capture One, paint", CatalogType::CaptureOne, paint, Q::withLosses},
        {"Capture One, paint switched off", CatalogType::CaptureOne, paintOff, Q::exact},
        {"Aperture, something unsupported", CatalogType::Aperture, unsupported, Q::withLosses},
        {"Aperture, a devignette", CatalogType::Aperture, vignette(25), Q::withLosses},
        {"Aperture, a devignette of 0", CatalogType::Aperture, vignette(0), Q::exact},
        {"Lightroom, a black-and-white mix before the exposure", CatalogType::Lightroom, mix, Q::withLosses},
        {"Lightroom, custom sharpening", CatalogType::Lightroom, sharpening(false), Q::withLosses},
        {"Lightroom, the application's sharpening", CatalogType::Lightroom, sharpening(true), Q::exact},
        {"Lightroom, clarity", CatalogType::Lightroom, clarity, Q::approximate},
        {"Lightroom, vibrance", CatalogType::Lightroom, vibrance, Q::approximate},
        {"Photos, an exposure", CatalogType::NewApplePhotos, exposure, Q::withLosses},
        {"Photos, nothing", CatalogType::NewApplePhotos, nothing, Q::exact},
        {"an unassessed kind", CatalogType::DXO, exposure, Q::unknown},
        {"Luminar Neo", CatalogType::LuminarNeo, exposure, Q::unknown},
    };
    // EXPECT lets the loop go on after a failure, and the name tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(luminarConversionQuality(c.source, c.stack), c.expected) << c.name;
}

} // namespace
} // namespace quor
