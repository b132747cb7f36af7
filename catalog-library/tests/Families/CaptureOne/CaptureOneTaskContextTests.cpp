/*
 * Checks two decisions that depend on the kind of source catalog: which machine learning models a
 * task context hands out, and how faithfully a photo's adjustments are rated to convert. The
 * context tests build a fresh context per source and compare the exact types of its four models.
 * The rating tests build adjustment stacks in memory, most of them through one helper that changes
 * a default develop adjustment, and run them through a table of source, stack and expected rating.
 * No catalog is written; the output path serves only as text in the context's description.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneConversionQuality.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/CaptureOneMLModels.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace quor;
using quor::testing::StoredAdjustmentStack;

namespace {

// The defaults are the option switched on and version v21, so a test names only what it varies.
// Each call makes its own entity generator, so contexts share no identities.
CaptureOneTaskContext makeContext(CatalogType source, bool mlOption = true,
                                  CaptureOneLibraryVersion version = CaptureOneLibraryVersion::v21) {
    return CaptureOneTaskContext(source, version, std::make_shared<GenericEntityGenerator>(),
                                 "/out/Trip.cocatalog", mlOption);
}

template <class Expected, class Model>
bool is(const std::shared_ptr<const Model>& model) {
    // typeid on the dereferenced pointer compares the dynamic type exactly, so a class derived
    // from Expected does not pass, as it would with dynamic_cast. The null test has to come first:
    // typeid of a dereferenced null pointer throws std::bad_typeid.
    return model && typeid(*model) == typeid(Expected);
}

} // namespace

// Each family predicate asks for all four models, so a context that mixes wrappers of two families
// fails. On failure the message names the source but not which of the four was wrong.
TEST(CaptureOneTaskContext, eachSourceGetsItsFamilyOfWrappersOrTheIdentityModels) {
    struct Case {
        CatalogType source;
        std::function<bool(const CaptureOneTaskContext&)> family;
    };
    const auto aperture = [](const CaptureOneTaskContext& c) {
        return is<AA_CO_WhiteBalanceMLModel>(c.whiteBalanceMLModel()) &&
               is<AA_CO_ExposureMLModel>(c.exposureMLModel()) &&
               is<AA_CO_DynamicRangeMLModel>(c.dynamicRangeMLModel()) &&
               is<AA_CO_GreyMixMLModel>(c.grayMixMLModel());
    };
    const auto lightroom = [](const CaptureOneTaskContext& c) {
        return is<LR_CO_WhiteBalanceMLModel>(c.whiteBalanceMLModel()) &&
               is<LR_CO_ExposureMLModel>(c.exposureMLModel()) &&
               is<LR_CO_DynamicRangeMLModel>(c.dynamicRangeMLModel()) &&
               is<LR_CO_GreyMixMLModel>(c.grayMixMLModel());
    };
    const auto luminar = [](const CaptureOneTaskContext& c) {
        return is<LU_CO_WhiteBalanceMLModel>(c.whiteBalanceMLModel()) &&
               is<LU_CO_ExposureMLModel>(c.exposureMLModel()) &&
               is<LU_CO_DynamicRangeMLModel>(c.dynamicRangeMLModel()) &&
               is<LU_CO_GreyMixMLModel>(c.grayMixMLModel());
    };
    const auto identity = [](const CaptureOneTaskContext& c) {
        return is<EyeWhiteBalanceMLModel>(c.whiteBalanceMLModel()) &&
               is<EyeExposureMLModel>(c.exposureMLModel()) &&
               is<EyeDynamicRangeMLModel>(c.dynamicRangeMLModel()) &&
               is<EyeGreyMixMLModel>(c.grayMixMLModel());
    };
    // Neighbouring generations can differ: Luminar4 and LuminarAI get the Luminar wrappers, while
    // Luminar3 and LuminarNeo get the identity models. MigratedAperture likewise does not follow
    // Aperture. A new source kind needs its own line here.
    const std::vector<Case> cases{
        {CatalogType::Aperture, aperture},         {CatalogType::Lightroom, lightroom},
        {CatalogType::Luminar4, luminar},          {CatalogType::LuminarAI, luminar},
        {CatalogType::MigratedAperture, identity}, {CatalogType::Luminar3, identity},
        {CatalogType::LuminarNeo, identity},       {CatalogType::ApplePhotos, identity},
        {CatalogType::NewApplePhotos, identity},   {CatalogType::CaptureOne, identity},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.family(makeContext(c.source))) << catalog_type::description(c.source);

    // The identity grey mix names the source it stands in for.
    const auto photos = makeContext(CatalogType::ApplePhotos);
    // The raw pointer remains usable after this statement because the context keeps the model it
    // made, which the next test checks; photos must therefore stay in scope while eye is used.
    const auto* eye = dynamic_cast<const EyeGreyMixMLModel*>(photos.grayMixMLModel().get());
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->source, CatalogType::ApplePhotos);
}

TEST(CaptureOneTaskContext, aModelIsMadeOnceAndTheSettingsFollowTheSourceAndTheOption) {
    const auto context = makeContext(CatalogType::Aperture);
    // Comparing addresses shows that the second call returns the first call's object. Both results
    // live until the comparison ends, so two separate models could not happen to share one
    // address.
    EXPECT_EQ(context.whiteBalanceMLModel().get(), context.whiteBalanceMLModel().get());
    EXPECT_EQ(context.grayMixMLModel().get(), context.grayMixMLModel().get());

    EXPECT_TRUE(makeContext(CatalogType::Aperture, true).adjustDevelopSettingsUsingML);
    EXPECT_FALSE(makeContext(CatalogType::Aperture, false).adjustDevelopSettingsUsingML);
    // The option alone is not enough: with a Capture One source the setting stays false although
    // true was passed.
    EXPECT_FALSE(makeContext(CatalogType::CaptureOne, true).adjustDevelopSettingsUsingML);

    // The version appears in the text by its name, v20, so this also covers the version argument
    // reaching the context.
    EXPECT_EQ(makeContext(CatalogType::Aperture, true, CaptureOneLibraryVersion::v20).description(),
              "CaptureOneTaskContext with catalogRootPath /out/Trip.cocatalog for version v20");
    EXPECT_EQ(context.nextIndexOfUserCollection, 0);
}

// Expects a test environment without the model files. The third call repeats the first after the
// other model was asked for, so an absent answer must stay absent and not turn into a later
// success or an exception.
TEST(CaptureOneModelFinder, withoutModelFilesBothModelsStayAbsentForTheProcess) {
    EXPECT_EQ(CaptureOneModelFinder::xFromTempAndTintModel(), nullptr);
    EXPECT_EQ(CaptureOneModelFinder::zFromTempAndTintModel(), nullptr);
    EXPECT_EQ(CaptureOneModelFinder::xFromTempAndTintModel(), nullptr);
}

namespace {

// The source given here is Aperture for every stack, also for those rated as Photos or Luminar.
// The source a case is rated under is the one in its table row.
PhotoDevelopmentAdjustment develop() {
    return PhotoDevelopmentAdjustment(CatalogType::Aperture);
}

// The change runs on a local adjustment that is stored afterwards, so the lambda may set fields
// freely and the returned stack holds the finished state.
StoredAdjustmentStack withDevelop(const std::function<void(PhotoDevelopmentAdjustment&)>& change) {
    StoredAdjustmentStack stack;
    auto d = develop();
    change(d);
    stack._developAdjustment = d;
    return stack;
}

} // namespace

// Rules are tried in order and several stacks satisfy more than one, so a case can fix precedence
// as well as a rating. The source is settled before the contents count: redEyes is withLosses for
// Aperture but original for Capture One.
TEST(CaptureOneConversionQuality, theRulesInTheirOrder) {
    using Q = AdjustmentConversionQuality;
    struct Case {
        const char* name;
        CatalogType source;
        StoredAdjustmentStack stack;
        Q expected;
    };
    StoredAdjustmentStack cropOnly;
    cropOnly._cropAdjustment = CropAdjustment();
    StoredAdjustmentStack redEyes;
    redEyes._redEyeAdjustment = RedEyeDevelopmentAdjustment();
    redEyes._redEyeAdjustment->isEnabled = true;
    redEyes._redEyeAdjustment->spotCount = 2;
    // A copy of redEyes with the group still enabled, so only the spot count differs: 2 spots give
    // withLosses, 0 give exact.
    StoredAdjustmentStack noSpots = redEyes;
    noSpots._redEyeAdjustment->spotCount = 0;
    // The light group keeps its default switch here. Compare disabledLight below, which turns it
    // off, holds the larger exposure 2 and is still rated exact.
    const auto exposure = withDevelop([](auto& d) { d.light.exposure = 1; });
    // Holds both an enabled gradient and a daylight white balance preset. The expected withLosses
    // is the gradient's rating, which shows that it is decided before the preset is looked at.
    auto gradientAndPreset = withDevelop([](auto& d) {
        d.color.wb.isEnabled = true;
        d.color.wb.whiteBalance = WhiteBalance::daylight;
    });
    gradientAndPreset._gradientBasedCorrections = GradientBasedCorrections();
    gradientAndPreset._gradientBasedCorrections->isEnabled = true;
    gradientAndPreset._gradientBasedCorrections->gradientCount = 1;
    const auto identityLuma = withDevelop([](auto& d) {
        d.curves.isEnabled = true;
        d.curves.lumaCurve = CurvePoints{{0, 0, false}, {1, 1, false}};
    });
    // Differs from identityLuma only by the middle point, which lifts an input of 0.5 to 0.6. That
    // one point moves the expected rating from withLosses to approximate.
    const auto bentLuma = withDevelop([](auto& d) {
        d.curves.isEnabled = true;
        d.curves.lumaCurve = CurvePoints{{0, 0, false}, {0.5, 0.6, false}, {1, 1, false}};
    });
    // The group is enabled in all three uses, so the amount alone decides: 20 loses something,
    // while 0 and a missing amount both count as no vignette.
    const auto vignette = [](std::optional<double> amount) {
        return withDevelop([amount](auto& d) {
            d.vignetting = CreativeVignetting();
            d.vignetting->isEnabled = true;
            d.vignetting->amount = amount;
        });
    };
    // White balance is enabled but its kind is left at the default, which the cases call as shot.
    // Alone that is exact; adding a saturation of 10 makes it approximate.
    const auto asShotWithSaturation = [](std::optional<double> saturation) {
        return withDevelop([saturation](auto& d) {
            d.color.wb.isEnabled = true;
            d.color.saturation = saturation;
        });
    };
    const auto sharpening = withDevelop([](auto& d) {
        d.details.isEnabled = true;
        d.details.sharpening = 30;
    });
    const auto disabledLight = withDevelop([](auto& d) {
        d.light.isEnabled = false;
        d.light.exposure = 2;
    });
    // The same stack appears under several sources on purpose: exposure is unknown for Lightroom,
    // approximate for Aperture and withLosses for NewApplePhotos. The crop is exact for two
    // sources but unknown for LuminarNeo, so an unassessed source is not rescued by harmless
    // contents.
    const std::vector<Case> cases{
        {"Capture One whatever it holds", CatalogType::CaptureOne, redEyes, Q::original},
        {"Lightroom Classic whatever it holds", CatalogType::Lightroom, exposure, Q::unknown},
        {"an unassessed kind", CatalogType::LuminarNeo, cropOnly, Q::unknown},
        {"Aperture crop only", CatalogType::Aperture, cropOnly, Q::exact},
        {"Aperture exposure", CatalogType::Aperture, exposure, Q::approximate},
        {"Photos exposure", CatalogType::NewApplePhotos, exposure, Q::withLosses},
        {"Photos crop only", CatalogType::NewApplePhotos, cropOnly, Q::exact},
        {"two red-eye spots", CatalogType::Aperture, redEyes, Q::withLosses},
        {"a red-eye group without spots", CatalogType::Aperture, noSpots, Q::exact},
        {"a gradient before a preset", CatalogType::Luminar4, gradientAndPreset, Q::withLosses},
        {"a vignette", CatalogType::Aperture, vignette(20), Q::withLosses},
        {"a vignette of 0", CatalogType::Aperture, vignette(0), Q::exact},
        {"a vignette without amount", CatalogType::Aperture, vignette(std::nullopt), Q::exact},
        {"an identity luma curve", CatalogType::Aperture, identityLuma, Q::withLosses},
        {"a bent luma curve", CatalogType::Aperture, bentLuma, Q::approximate},
        {"as shot, nothing else", CatalogType::Aperture, asShotWithSaturation(std::nullopt), Q::exact},
        {"as shot with saturation", CatalogType::Aperture, asShotWithSaturation(10), Q::approximate},
        {"custom sharpening", CatalogType::LuminarAI, sharpening, Q::withLosses},
        {"a light group switched off", CatalogType::Aperture, disabledLight, Q::exact},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the printed
    // name tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(captureOneConversionQuality(c.source, c.stack), c.expected) << c.name;
}
