/*
 * Checks how stacks of adjustments are graded for an export to folders (exact, approximate or with
 * losses) and what that grade leads to. A table of stacks goes straight to folderExportQuality,
 * and a second test asks through a creator's conversionQuality under different source kinds. The
 * fixture then builds a fake catalog on disk, runs an export through a coordinator by draining a
 * hand-driven executor, and reads back which preview files were written. Its versions are shared
 * with its reader, so a stack put on a version is the one the export meets.
 */
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/FoldersAdjustmentQuality.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Model/Adjustments/EmptyImageAdjustmentStack.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <functional>

namespace quor {
namespace {

using Q = AdjustmentConversionQuality;
using Stack = testing::StoredAdjustmentStack;
using Develop = PhotoDevelopmentAdjustment;

// A stack with develop settings changed by `change`; the develop settings start fresh (light and
// colour on, nothing set).
Stack withDevelop(const std::function<void(Develop&)>& change) {
    Stack stack;
    stack._developAdjustment = Develop(CatalogType::Lightroom);
    // The settings have to be assigned before this line, since `change` gets a reference into the
    // stack and edits them in place.
    change(*stack._developAdjustment);
    return stack;
}

// Fields other than these two keep their defaults, so the rows using it differ by the switch and
// the amount alone: on with -20 is approximate, while on with 0 or off with -20 is exact.
CreativeVignetting vignette(bool enabled, double amount) {
    CreativeVignetting v;
    v.isEnabled = enabled;
    v.amount = amount;
    return v;
}

// Each row pairs a stack with the grade it must get, and most rows have a near twin that differs
// in one switch or value, so a failure points to the condition that broke. Brightness 30 stays
// exact while exposure 0.3 is approximate, which shows that settings of the same group are told
// apart.
TEST(FoldersAdjustmentQuality, gradesLocalWorkLostAndGlobalSettingsApproximate) {
    struct Case {
        const char* name;
        Stack stack;
        Q expected;
    };
    Stack unsupported;
    unsupported._hasNonSupportedAdjustments = true;
    Stack locallyApplied;
    locallyApplied._hasStandardAdjustmentsAppliedLocally = true;
    Stack local;
    local._localAdjustment = LocalDevelopmentAdjustment(CatalogType::Lightroom);
    local._localAdjustment->isEnabled = true;
    local._localAdjustment->_hasActiveAdjustments = true;
    // Copied while the adjustment is still on, so the two stacks differ only in isEnabled and the
    // switch alone must turn the loss into exact.
    Stack localDisabled = local;
    localDisabled._localAdjustment->isEnabled = false;
    Stack redEyeNone;
    redEyeNone._redEyeAdjustment = RedEyeDevelopmentAdjustment(CatalogType::Lightroom);
    redEyeNone._redEyeAdjustment->isEnabled = true;
    // The same enabled correction with one spot. Being switched on is not enough for a loss; there
    // has to be a spot to lose.
    Stack redEyeOne = redEyeNone;
    redEyeOne._redEyeAdjustment->spotCount = 1;
    Stack circles;
    circles._circularGradientBasedCorrections = CircularGradientBasedCorrections(CatalogType::Lightroom);
    circles._circularGradientBasedCorrections->isEnabled = true;
    circles._circularGradientBasedCorrections->gradientCount = 2;
    // The switch is left at its default here, unlike for the circles above, and the exact grade
    // expected below depends on that: two areas count for nothing while the correction is off.
    Stack paintDisabled;
    paintDisabled._paintBasedCorrections = PaintBasedCorrections(CatalogType::Lightroom);
    paintDisabled._paintBasedCorrections->areaCount = 2;
    // Rotation, crop and straightening are put in one stack, so a grade other than exact for any
    // of them would fail the row.
    Stack geometry;
    geometry._combinedRotation = 90;
    geometry._cropAdjustment =
        CropAdjustment(CatalogType::Lightroom, true, false, {4000, 3000}, {2000, 1000}, {0, 0}, 0);
    geometry._straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 3);
    Stack rawDecode;
    rawDecode._rawDecodeAdjustment = RawDecodeAdjustment{20, 30};

    // Both variants carry a vignetting that is approximate by itself. With sharpening that is not
    // the app's default the stack must drop to withLosses, so the worse grade wins; with default
    // sharpening only the vignetting is left to count. The flag is captured by value because the
    // returned function outlives the parameter.
    const auto sharpening = [](bool defaultForApp) {
        return [defaultForApp](Develop& d) {
            d.vignetting = vignette(true, -20);
            d.details.isEnabled = true;
            d.details.sharpening = 40;
            d.details.isDefaultSharpeningForApp = defaultForApp;
        };
    };
    const std::vector<Case> cases = {
        {"nothing", Stack{}, Q::exact},
        {"unsupported", unsupported, Q::withLosses},
        {"locally applied", locallyApplied, Q::withLosses},
        {"local", local, Q::withLosses},
        {"local disabled", localDisabled, Q::exact},
        {"red eye without spots", redEyeNone, Q::exact},
        {"red eye", redEyeOne, Q::withLosses},
        {"circular gradients", circles, Q::withLosses},
        {"disabled paint", paintDisabled, Q::exact},
        {"geometry only", geometry, Q::exact},
        {"raw decoding only", rawDecode, Q::exact},
        {"fresh develop settings", withDevelop([](Develop&) {}), Q::exact},
        {"vignetting", withDevelop([](Develop& d) { d.vignetting = vignette(true, -20); }), Q::approximate},
        {"vignetting 0", withDevelop([](Develop& d) { d.vignetting = vignette(true, 0); }), Q::exact},
        {"disabled vignetting", withDevelop([](Develop& d) { d.vignetting = vignette(false, -20); }),
         Q::exact},
        {"devignetting", withDevelop([](Develop& d) {
             d.devignetting = Devignetting{true, 5.0, std::nullopt};
         }),
         Q::approximate},
        {"vignetting and sharpening", withDevelop(sharpening(false)), Q::withLosses},
        {"vignetting and default sharpening", withDevelop(sharpening(true)), Q::approximate},
        {"disabled sharpening", withDevelop([](Develop& d) {
             // The details group is not switched on here, as it is in the sharpening helper, so
             // the amount of 40 must not count.
             d.details.sharpening = 40;
             d.details.sharpeningRadius = 1;
         }),
         Q::exact},
        {"identity luma curve", withDevelop([](Develop& d) {
             // These points map 0 to 0 and 1 to 1, which leaves the tones as they are, and the
             // expected grade is withLosses. The next row moves the first point to 0.1 and expects
             // approximate, so the two kinds of curve must stay distinct cases.
             d.curves.isEnabled = true;
             d.curves.lumaCurve = CurvePoints{{0, 0}, {1, 1}};
         }),
         Q::withLosses},
        {"active luma curve", withDevelop([](Develop& d) {
             d.curves.isEnabled = true;
             d.curves.lumaCurve = CurvePoints{{0, 0.1}, {1, 1}};
         }),
         Q::approximate},
        {"disabled curves", withDevelop([](Develop& d) {
             // The same points as in the identity row, without switching the curves on: the switch
             // is what brings the loss in.
             d.curves.lumaCurve = CurvePoints{{0, 0}, {1, 1}};
         }),
         Q::exact},
        {"brightness only", withDevelop([](Develop& d) { d.light.brightness = 30; }), Q::exact},
        {"exposure", withDevelop([](Develop& d) { d.light.exposure = 0.3; }), Q::approximate},
        {"saturation", withDevelop([](Develop& d) { d.color.saturation = 10; }), Q::approximate},
        {"white balance", withDevelop([](Develop& d) {
             d.color.wb.whiteBalance = WhiteBalance::custom;
             d.color.wb.setTemperature(4800);
             d.color.wb.setTint(3);
         }),
         Q::approximate},
        {"disabled colour", withDevelop([](Develop& d) {
             // Colour starts switched on, so it has to be turned off explicitly. The same
             // saturation of 10 is approximate in the row above.
             d.color.isEnabled = false;
             d.color.saturation = 10;
         }),
         Q::exact},
        {"clarity", withDevelop([](Develop& d) {
             d.effects.isEnabled = true;
             d.effects.clarity = 12;
         }),
         Q::approximate},
        {"structure", withDevelop([](Develop& d) {
             // Switched on and set to the same 12 as clarity, yet exact: structure does not enter
             // the grade.
             d.structure.isEnabled = true;
             d.structure.definition = 12;
         }),
         Q::exact},
        {"bw mix", withDevelop([](Develop& d) {
             d.bwChannelMixer.isEnabled = true;
             d.bwChannelMixer.bwColorMix = ColorMix{CatalogType::Lightroom, ColorMixType::FullColorMix};
         }),
         Q::withLosses},
        {"alt colour mix only", withDevelop([](Develop& d) {
             // The mixer is on as in the row before, but without a bwColorMix. The loss comes from
             // that mix and not from the mixer's switch.
             d.bwChannelMixer.isEnabled = true;
             d.bwChannelMixer.altColorMix = ColorMix{};
         }),
         Q::exact},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name tells
    // which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(folderExportQuality(c.stack), c.expected) << c.name;
}

TEST(FoldersAdjustmentQuality, theSourceKindNeverChangesTheAnswer) {
    auto creator =
        FoldersCatalogCreator::make(FoldersCatalogCreatorOptions::make("E", "/tmp", FolderLayoutType::Flat));
    // Exposure gives the middle grade, so an answer that slipped either way for one source kind
    // would show.
    const Stack stack = withDevelop([](Develop& d) { d.light.exposure = 1; });
    for (CatalogType type : {CatalogType::Lightroom, CatalogType::Aperture, CatalogType::Unknown})
        EXPECT_EQ(creator->conversionQuality(type, stack), Q::approximate);
    // A stack that answers only "it has an adjustment" carries nothing that loses or approximates.
    testing::FakeAdjustmentStack plain;
    plain.any = true;
    EXPECT_EQ(creator->conversionQuality(CatalogType::Lightroom, plain), Q::exact);
}

// The export of a fake catalog: a cropped version, a black-and-white version and an untouched one
// graded by their real stacks. Only the black-and-white one loses, so only its preview is exported.
class GradedFolderExport : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        // Kept in the fixture as well as installed as the main executor, because exportedPreviews
        // has to drain it by hand.
        executor = std::make_shared<ManualExecutor>();
        setMainExecutor(executor);
        setMetaContainerFactory(std::make_shared<testing::FakeMetaContainerFactory>());
        out = folder.makeDirectory("out");

        reader = std::make_shared<testing::FolderReader>();
        for (const char* name : {"cropped", "mono", "untouched"}) {
            auto master = std::make_shared<testing::FolderMaster>(
                name, folder.makeFile(std::string("src/") + name + ".jpg", name));
            reader->_masters.push_back(master);
            auto version = std::make_shared<testing::FakeVersion>(std::string("v-") + name, name);
            reader->_versions.push_back(version);
            reader->previewFiles[version->uuid()] =
                folder.makeFile(std::string("previews/") + name + "-preview.jpg", "p");
            // The map and the reader hold the same object, so the stacks assigned below also reach
            // the reader.
            versions[name] = version;
        }
        auto cropped = std::make_shared<Stack>();
        cropped->_originalImageSize = {4000, 3000};
        cropped->_cropAdjustment = CropAdjustment(CatalogType::Lightroom);
        cropped->_cropAdjustment->applyEdges(std::nullopt, false, true, true, {4000, 3000}, {0, 0}, 0.1, 0.1,
                                             0.9, 0.9);
        // Fresh develop settings grade exact, so the crop is what this version puts to the test.
        cropped->_developAdjustment = Develop(CatalogType::Lightroom);
        versions["cropped"]->_adjustments = cropped;

        auto mono = std::make_shared<Stack>();
        mono->_developAdjustment = Develop(CatalogType::Lightroom);
        mono->_developAdjustment->bwChannelMixer.isEnabled = true;
        mono->_developAdjustment->bwChannelMixer.bwColorMix =
            ColorMix{CatalogType::Lightroom, ColorMixType::FullColorMix, -10, 0, 5, 20, 0, 0, 0, 0};
        versions["mono"]->_adjustments = mono;

        auto untouched = std::make_shared<EmptyImageAdjustmentStack>();
        untouched->_originalImageSize = {4000, 3000};
        versions["untouched"]->_adjustments = untouched;
    }
    // Takes back the factory and executor installed in SetUp, so that a later test does not run
    // with this one's.
    void TearDown() override {
        setMetaContainerFactory(nullptr);
        setMainExecutor(nullptr);
    }

    // Runs a whole export with the given preview setting and returns the names of the files under
    // its previews folder. The setting's number is part of the catalog name, so several calls in
    // one test write to separate folders and do not count each other's files.
    std::set<std::string> exportedPreviews(PreviewImportType type) {
        auto options = FoldersCatalogCreatorOptions::make("Export-" + std::to_string(static_cast<int>(type)),
                                                          out.string(), FolderLayoutType::Flat);
        options.previewImportType = type;
        auto creator = FoldersCatalogCreator::make(options);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                         [] {});
        // Errors are swallowed by the empty handler, so a failed export shows up as this flag
        // staying false. The handler holds a reference to it, which is why the executor is drained
        // before the function returns.
        bool completed = false;
        coordinator->exportCatalog([](const CatalogCreatorResult&) {})
            .subscribe([](const CatalogCreationState&) {}, [](std::exception_ptr) {},
                       [&] { completed = true; });
        executor->drain();
        EXPECT_TRUE(completed);
        std::set<std::string> files;
        const auto previews =
            out / ("Export-" + std::to_string(static_cast<int>(type))) / foldersPreviewsFolderName();
        // With no preview exported the folder may be absent, and iterating over a missing
        // directory would throw; the result is then an empty set.
        if (std::filesystem::exists(previews))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(previews))
                if (!entry.is_directory())
                    files.insert(entry.path().filename().string());
        return files;
    }

    // Declared first and so destroyed last, after the reader and the versions set up with files
    // inside it.
    testing::TestFolder folder;
    std::filesystem::path out;
    std::shared_ptr<ManualExecutor> executor;
    std::shared_ptr<testing::FolderReader> reader;
    std::map<std::string, std::shared_ptr<testing::FakeVersion>> versions;
};

TEST_F(GradedFolderExport, gradesCroppedBlackAndWhiteAndUntouchedVersions) {
    auto creator = FoldersCatalogCreator::make(
        FoldersCatalogCreatorOptions::make("E", out.string(), FolderLayoutType::Flat));
    EXPECT_EQ(creator->conversionQuality(CatalogType::Lightroom, *versions["cropped"]->adjustments()),
              Q::exact);
    EXPECT_EQ(creator->conversionQuality(CatalogType::Lightroom, *versions["mono"]->adjustments()),
              Q::withLosses);
    EXPECT_EQ(creator->conversionQuality(CatalogType::Lightroom, *versions["untouched"]->adjustments()),
              Q::exact);
    // The crop is an adjustment of the version all the same.
    EXPECT_TRUE(versions["cropped"]->adjustments()->hasAnyAdjustment());
    EXPECT_FALSE(versions["untouched"]->adjustments()->hasAnyAdjustment());

    // Of the three versions only the black-and-white one has losses. The wider setting on the next
    // line adds nothing, because the other two are exact and none is approximate.
    EXPECT_EQ(exportedPreviews(PreviewImportType::WhenLossy), std::set<std::string>{"mono-preview.jpg"});
    EXPECT_EQ(exportedPreviews(PreviewImportType::WhenApproximateOrLossy),
              std::set<std::string>{"mono-preview.jpg"});
    // Here the grade plays no part: all three versions get their preview, the untouched one
    // included.
    EXPECT_EQ(exportedPreviews(PreviewImportType::Always).size(), 3u);
}

} // namespace
} // namespace quor
