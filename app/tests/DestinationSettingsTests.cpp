// The destination side of the conversion screen without widgets: what a pop-up item stands for,
// which folder layouts a source offers, the preview naming example, the tab spacing, the settled
// destination, the Lightroom option set's writer options, and the destination folder choice with its
// export folder.

#include "app/src/UI/Conversion/ConversionConstants.h"
#include "app/src/UI/Conversion/ConversionOptions.h"
#include "app/src/UI/Conversion/DestinationFolder.h"
#include "app/src/UI/Conversion/PaneTransitionPlan.h"
#include "app/src/UI/Conversion/SettingsChoices.h"
#include "app/tests/support/AppTestSupport.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quor;
namespace fs = std::filesystem;
namespace choices = quor::settings_choices;

// Positions come from a pop-up and may be missing or outside its items. Each mapping has a fixed
// answer for that, and the answers are not uniform, so a new item or a reordered menu has to be
// checked against the fallback as well.
TEST(SettingsChoicesTests, PopUpItemsFallBackOnFixedValues) {
    // No selection and a bad position differ here: nothing selected gives Flat, while 7 and -1
    // give YearMonth.
    EXPECT_EQ(choices::folderLayout(std::nullopt), FolderLayoutType::Flat);
    EXPECT_EQ(choices::folderLayout(5), FolderLayoutType::Project);
    EXPECT_EQ(choices::folderLayout(7), FolderLayoutType::YearMonth);
    EXPECT_EQ(choices::folderLayout(-1), FolderLayoutType::YearMonth);
    EXPECT_EQ(choices::previewImportType(3), PreviewImportType::Always);
    // Position 3 is the last one with a meaning of its own; 4 already falls back to Never, just as
    // no selection does.
    EXPECT_EQ(choices::previewImportType(4), PreviewImportType::Never);
    EXPECT_EQ(choices::previewImportType(std::nullopt), PreviewImportType::Never);
    EXPECT_EQ(choices::previewImportQuality(2), PreviewImportQuality::AnySize);
    EXPECT_EQ(choices::previewImportQuality(9), PreviewImportQuality::FullSizeOnly);
    EXPECT_EQ(choices::exifBurnOption(3), ExifBurnOption::InCopiedMastersAndPreviews);
    EXPECT_EQ(choices::exifBurnOption(-2), ExifBurnOption::Never);
    EXPECT_EQ(choices::libraryStructure(1), LibraryStructureExportType::SeparateAlbumsAndProjects);
    EXPECT_EQ(choices::libraryStructure(2), LibraryStructureExportType::SameAsOriginal);
    EXPECT_EQ(choices::libraryStructure(std::nullopt), LibraryStructureExportType::SameAsOriginal);

    // Positions 0 to 2 run from v10 down to v8. Position 3 lies past the end and gives the same
    // version as position 0, as does no selection.
    const std::pair<std::optional<int>, std::string> lightroom[] = {
        {0, "v10"}, {1, "v9"}, {2, "v8"}, {3, "v10"}, {std::nullopt, "v10"}};
    // The failure text prints -1 for a missing position, since an empty optional has no number to
    // show.
    for (const auto& [position, version] : lightroom)
        EXPECT_EQ(choices::lightroomLibraryVersion(position), version) << position.value_or(-1);
    // The order is not a descending one: v16 comes first and is also the fallback, followed by v21
    // and v20.
    const std::pair<std::optional<int>, std::string> captureOne[] = {
        {0, "v16"}, {1, "v21"}, {2, "v20"}, {3, "v16"}, {std::nullopt, "v16"}};
    for (const auto& [position, version] : captureOne)
        EXPECT_EQ(choices::captureOneLibraryVersion(position), version) << position.value_or(-1);
    // Only two labels exist, and the fallbacks split: no selection goes with position 0 to v9, but
    // an out-of-range 7 goes with position 1 to v10.
    EXPECT_EQ(choices::photosLibraryVersionLabel(0), "v9");
    EXPECT_EQ(choices::photosLibraryVersionLabel(std::nullopt), "v9");
    EXPECT_EQ(choices::photosLibraryVersionLabel(1), "v10");
    EXPECT_EQ(choices::photosLibraryVersionLabel(7), "v10");
}

// Layouts built on projects are offered only for some kinds of source. The test runs the full
// table of menus, sources and tags, so that one menu cannot drift from the others.
TEST(SettingsChoicesTests, ProjectLayoutsFollowTheSourceKind) {
    struct Case {
        std::optional<CatalogType> source;
        bool projectLayouts;
    };
    // The first four kinds refuse the project layouts and the other five take them. iViewMedia and
    // MediaPro fall on different sides, as do Aperture and NewApplePhotos.
    const Case cases[] = {
        {CatalogType::Lightroom, false}, {CatalogType::CaptureOne, false},
        {CatalogType::MediaPro, false},  {CatalogType::NewApplePhotos, false},
        {CatalogType::Aperture, true},   {CatalogType::FileSystem, true},
        {CatalogType::iViewMedia, true}, {CatalogType::GooglePhotos, true},
        {CatalogType::DXO, true},
    };
    // The same menu is passed twice because the first argument is the item's own menu and the
    // second the layout menu being judged; the rules on tags apply only when they match.
    for (std::string_view menu : {choices::lightroomFolderMenu, choices::captureOneFolderMenu,
                                  choices::luminarFolderMenu, choices::fileSystemFolderMenu})
        for (const auto& [source, projects] : cases) {
            const std::string kind = source ? catalog_type::description(*source) : "none";
            // Tags 3 to 5 depend on the source. Tag 5 is the position that folderLayout turns into
            // Project, so this list and that mapping have to stay in step.
            for (int tag : {3, 4, 5})
                EXPECT_EQ(choices::isMenuItemEnabled(menu, menu, tag, source), projects)
                    << menu << " " << kind;
            // These layouts need no projects and stay enabled for each source in the table.
            for (int tag : {0, 1, 2, 6})
                EXPECT_TRUE(choices::isMenuItemEnabled(menu, menu, tag, source)) << menu << " " << kind;
            // Valid tags run from 0 to 6, and those just outside are disabled even for a source
            // that has projects.
            EXPECT_FALSE(choices::isMenuItemEnabled(menu, menu, 7, source));
            EXPECT_FALSE(choices::isMenuItemEnabled(menu, menu, -1, source));
        }
    // Without a source no layout is offered; items of other menus are always enabled.
    for (int tag = 0; tag < 7; ++tag)
        EXPECT_FALSE(choices::isMenuItemEnabled(choices::lightroomFolderMenu, choices::lightroomFolderMenu,
                                                tag, std::nullopt));
    // Tag 9 with no source would be refused twice over in the layout menu; a different menu skips
    // both checks.
    EXPECT_TRUE(choices::isMenuItemEnabled("other", choices::lightroomFolderMenu, 9, std::nullopt));
    EXPECT_TRUE(choices::isMenuItemEnabled("", choices::lightroomFolderMenu, 4, CatalogType::Lightroom));
}

TEST(SettingsChoicesTests, NamingExampleDropsTrailingBlanksOnly) {
    // The suffix goes between the base name and the extension, not after the whole file name.
    EXPECT_EQ(choices::previewNamingExample("_small"), "e.g. DSC00123.jpg \u27F6 DSC00123_small.jpg");
    // A suffix of blanks alone is trimmed away completely, yet the example form of the text is
    // kept.
    EXPECT_EQ(choices::previewNamingExample("   "), "e.g. DSC00123.jpg \u27F6 DSC00123.jpg");
    // The leading and the inner blank survive and only the last one goes: " a b " becomes " a b".
    EXPECT_EQ(choices::previewNamingExample(" a b "), "e.g. DSC00123.jpg \u27F6 DSC00123 a b.jpg");
    // A placeholder typed by the user stays text.
    EXPECT_EQ(choices::previewNamingExample("%@"), "e.g. DSC00123.jpg \u27F6 DSC00123%@.jpg");
    EXPECT_EQ(choices::previewNamingExample(""), "Filename will be the same as master (with .jpg extension)");
}

// The spacing shrinks as tabs are added or the bar narrows, and it stops at 120 however wide the
// bar is.
TEST(SettingsChoicesTests, TabSpacingStaysBetweenItsBounds) {
    const double button = conversion_constants::destinationTabButtonSize.width;
    // Zero tabs and one tab have no gap between tabs to divide the room by, so they must get a
    // plain answer, here the upper bound.
    EXPECT_EQ(choices::tabSpacing(0, 1200, button), 120);
    EXPECT_EQ(choices::tabSpacing(1, 1200, button), 120);
    EXPECT_EQ(choices::tabSpacing(4, 1200, button), 100);
    // The bar is 300 narrower than on the line before, and the spacing falls from 100 to 25. The
    // next call has room for far more than 120 between its two tabs and is held there.
    EXPECT_EQ(choices::tabSpacing(4, 900, button), 25);
    EXPECT_EQ(choices::tabSpacing(2, 2000, button), 120);
}

// Tabs of their own widths: the bounded spacing where the bar holds it, narrowed to fit, never below
// the least (the labels give way then).
TEST(SettingsChoicesTests, TabSpacingNarrowsBeforeTheTabsDo) {
    struct Case {
        std::size_t tabs;
        double bar, tabsWidth, spacing;
    };
    // Six tabs have five gaps. At 1552, gaps of 63 leave 300 of the bar free (937 + 315 = 1252).
    // At 1300 the spacing is 25, which still fits, as 937 + 125 = 1062. At 976 it no longer does,
    // so the 39 left over are split into 7.8 each. A tabs' width of 956 leaves 20, or 4 each, and
    // 1200 leaves nothing, where 4 remains as the least.
    for (const Case test :
         {Case{1, 976, 150, 120}, Case{2, 1552, 300, 120}, Case{6, 1552, 937, 63}, Case{6, 1300, 937, 25},
          Case{6, 976, 937, 7.8}, Case{6, 976, 956, 4}, Case{6, 976, 1200, 4}}) {
        // 39 / 5 has no exact binary form, so the comparison allows for rounding in the last
        // places.
        EXPECT_DOUBLE_EQ(choices::tabSpacingFor(test.tabs, test.bar, test.tabsWidth), test.spacing)
            << test.tabs << " tabs of " << test.tabsWidth << " in " << test.bar;
    }
}

// Only a kind the source has a tab for is settled on.
TEST(SettingsChoicesTests, ADestinationWithoutATabSettlesOnAnOfferedOne) {
    // The order in these lists matters, because the first entry is the tab taken when neither the
    // published kind nor the rule's kind is offered.
    const std::vector<CatalogType> folderOnly{CatalogType::FileSystem};
    const std::vector<CatalogType> lightroomSource{CatalogType::CaptureOne, CatalogType::FileSystem,
                                                   CatalogType::NewApplePhotos};
    const std::vector<CatalogType> aperture{CatalogType::Lightroom, CatalogType::CaptureOne,
                                            CatalogType::FileSystem};
    // The case points to one of the lists above instead of copying it, so those lists have to
    // outlive the table.
    struct Case {
        CatalogType published;
        CatalogType source;
        const std::vector<CatalogType>* offered;
        CatalogType settled;
    };
    const std::vector<CatalogType> nothing;
    // Three steps are tried in turn: the published kind, the rule's kind, the first tab. Lightroom
    // to Lightroom shows the second winning over the third: FileSystem is settled on although
    // CaptureOne is the first tab. Luminar4 from LuminarAI gets as far as the third and ends on
    // CaptureOne.
    for (const Case test : {
             // A Neo catalog: Lightroom proposed (File > Open) or nothing chosen (a row's Convert).
             Case{CatalogType::Lightroom, CatalogType::LuminarNeo, &folderOnly, CatalogType::FileSystem},
             Case{CatalogType::Unknown, CatalogType::LuminarNeo, &folderOnly, CatalogType::FileSystem},
             // The source's own kind.
             Case{CatalogType::Lightroom, CatalogType::Lightroom, &lightroomSource, CatalogType::FileSystem},
             // An offered kind stays; the rule's kind when it is offered, else the first tab.
             Case{CatalogType::CaptureOne, CatalogType::Aperture, &aperture, CatalogType::CaptureOne},
             Case{CatalogType::LuminarAI, CatalogType::Aperture, &aperture, CatalogType::Lightroom},
             Case{CatalogType::LuminarAI, CatalogType::GooglePhotos, &folderOnly, CatalogType::FileSystem},
             Case{CatalogType::Luminar4, CatalogType::LuminarAI, &lightroomSource, CatalogType::CaptureOne},
             // Nothing offered (no tabs yet): the rule alone.
             Case{CatalogType::Unknown, CatalogType::Aperture, &nothing, CatalogType::Lightroom},
             Case{CatalogType::CaptureOne, CatalogType::Lightroom, &nothing, CatalogType::CaptureOne},
         }) {
        EXPECT_EQ(choices::settledDestination(test.published, test.source, *test.offered), test.settled)
            << catalog_type::untranslatedDescription(test.published) << " for "
            << catalog_type::untranslatedDescription(test.source);
    }
}

// This is the form without a list of tabs, so the rule alone decides. A source is not sent to its
// own kind: Lightroom gets FileSystem, while Aperture gets Lightroom.
TEST(SettingsChoicesTests, AnUnknownDestinationSettlesOnAWritableKind) {
    EXPECT_EQ(choices::settledDestination(CatalogType::Unknown, CatalogType::Lightroom),
              CatalogType::FileSystem);
    EXPECT_EQ(choices::settledDestination(CatalogType::Unknown, CatalogType::Aperture),
              CatalogType::Lightroom);
    // With no source there is no kind to avoid, and the general proposal stands.
    EXPECT_EQ(choices::settledDestination(CatalogType::Unknown, std::nullopt), CatalogType::Lightroom);
    // A destination that is already known is kept; the rule only fills in for an unknown one.
    EXPECT_EQ(choices::settledDestination(CatalogType::CaptureOne, CatalogType::Lightroom),
              CatalogType::CaptureOne);
}

// A plan is plain data: a preparation to apply first, then timed steps in order. That lets
// positions, alphas and durations be checked without a window or a running animation.
TEST(PaneTransitionPlanTests, SlidesAwayFromTheNewPage) {
    namespace transition = pane_transition;
    // Only the order of the two page numbers sets the direction. From 0 to 2 is forward, so the
    // old pane leaves to the left (-300) and the new one enters from the right (300).
    const PaneTransitionPlan forward = transition::plan(PaneTransition::slide, 0, 2);
    // The later checks index into the steps, so a wrong count has to stop the test here.
    ASSERT_EQ(forward.steps.size(), 3u);
    EXPECT_EQ(forward.preparation.oldX, 0);
    // The new pane is made transparent before anything moves, or it would show through while the
    // old one slides out.
    EXPECT_EQ(forward.preparation.newAlpha, 0);
    EXPECT_EQ(forward.steps[0].duration, 0.2);
    EXPECT_EQ(forward.steps[0].oldX, -300);
    EXPECT_EQ(forward.steps[0].oldAlpha, 0);
    EXPECT_FALSE(forward.steps[0].selectsNewPage);
    EXPECT_EQ(forward.steps[1].duration, 0.1);
    // The page changes only after the first step has faded the old pane out completely. The new
    // pane is placed at 300 in this same step, ready for the last one to bring it to 0.
    EXPECT_TRUE(forward.steps[1].selectsNewPage);
    EXPECT_EQ(forward.steps[1].newX, 300);
    EXPECT_EQ(forward.steps[2].duration, 0.3);
    EXPECT_EQ(forward.steps[2].newX, 0);
    EXPECT_EQ(forward.steps[2].newAlpha, 1);

    // Going back mirrors both offsets: the old pane leaves to the right and the new one starts on
    // the left.
    const PaneTransitionPlan back = transition::plan(PaneTransition::slide, 2, 0);
    EXPECT_EQ(back.steps[0].oldX, 300);
    EXPECT_EQ(back.steps[1].newX, -300);

    const PaneTransitionPlan fade = transition::plan(PaneTransition::crossFade, 0, 1);
    // The new pane comes in at its place, wherever a slide left it.
    EXPECT_EQ(fade.preparation.newX, 0);
    ASSERT_EQ(fade.steps.size(), 2u);
    // The two fades follow each other, 0.2 out and then 0.5 in, and the page is selected with the
    // second, once the old pane has gone.
    EXPECT_EQ(fade.steps[0].duration, 0.2);
    EXPECT_EQ(fade.steps[0].oldAlpha, 0);
    EXPECT_EQ(fade.steps[1].duration, 0.5);
    EXPECT_TRUE(fade.steps[1].selectsNewPage);
    EXPECT_EQ(fade.steps[1].newAlpha, 1);

    const PaneTransitionPlan none = transition::plan(PaneTransition::none, 0, 1);
    EXPECT_EQ(none.preparation.newX, 0);
    // Even without an animation one step is needed, because selecting the page is part of a step.
    // Its duration of 0 makes it immediate.
    ASSERT_EQ(none.steps.size(), 1u);
    EXPECT_EQ(none.steps[0].duration, 0);
    EXPECT_EQ(none.steps[0].newAlpha, 1);
    EXPECT_TRUE(none.steps[0].selectsNewPage);

    // The page in view again (its tab clicked once more): the pane stays, in place and opaque.
    for (const PaneTransition kind :
         {PaneTransition::none, PaneTransition::crossFade, PaneTransition::slide}) {
        // Old and new are the same pane here. Preparing it as a slide does, with a new alpha of 0,
        // would blank the page in view, so all three kinds have to give the same resting plan.
        const PaneTransitionPlan same = transition::plan(kind, 3, 3);
        EXPECT_FALSE(same.preparation.newAlpha || same.preparation.oldAlpha || same.preparation.oldX);
        ASSERT_EQ(same.steps.size(), 1u);
        EXPECT_EQ(same.steps[0].duration, 0);
        EXPECT_EQ(same.steps[0].newAlpha, 1);
        // A full alpha and position 0 are still set, which puts the pane right if an earlier
        // transition left it elsewhere.
        EXPECT_EQ(same.steps[0].newX, 0);
        // No old alpha may be given, as it would fade the very pane that is to stay.
        EXPECT_FALSE(same.steps[0].oldAlpha);
    }
}

// Option sets ---------------------------------------------------------------------------------------

TEST(LightroomConversionOptionsTests, TheVersionTextChoosesTheCatalogGeneration) {
    const LightroomConversionOptions fresh(CatalogType::Lightroom);
    EXPECT_EQ(fresh.targetLibraryVersion.value(), "v10");
    // Upper and lower case are alike, so "V9" is v9. A version that is not on offer, such as
    // "v11", and a number without its letter, such as "10", both end on v10.
    const std::pair<std::string, LRLibraryVersion> cases[] = {
        {"V9", LRLibraryVersion::v9},   {"v8", LRLibraryVersion::v8},  {"v10", LRLibraryVersion::v10},
        {"v11", LRLibraryVersion::v10}, {"10", LRLibraryVersion::v10}, {"", LRLibraryVersion::v10},
    };
    for (const auto& [text, version] : cases) {
        // A fresh set for each text keeps one case from resting on the text accepted before it.
        LightroomConversionOptions set(CatalogType::Lightroom);
        set.targetLibraryVersion.accept(text);
        auto options = set.catalogCreatorOptions();
        // These assertions stop the test instead of merely noting a failure, since the lines after
        // them dereference the result.
        ASSERT_TRUE(options) << text;
        ASSERT_TRUE(options->familyOptions<LightroomCatalogCreatorOptions>()) << text;
        EXPECT_EQ(options->familyOptions<LightroomCatalogCreatorOptions>()->_targetLibraryVersion, version)
            << text;
    }
}

// Options are built twice from one set, first with its defaults and then after the relays have
// accepted other values. Options built earlier are not expected to follow later changes.
TEST(LightroomConversionOptionsTests, TheRelaysReachTheWriterOptions) {
    LightroomConversionOptions set(CatalogType::Lightroom);
    // Name and folders are plain fields that are assigned, unlike the choices, which go through
    // accept. They come out as outputName, outputFolderPath and the writer part's _masterFolder.
    set.fileConvertedName = "Holidays";
    set.catalogFolderPath = "/out";
    set.mastersFolderPath = "/out/masters";
    auto defaults = set.catalogCreatorOptions();
    ASSERT_TRUE(defaults);
    // The result has two levels: common options on the object itself and those of one writer
    // family behind familyOptions, which has to be checked before use.
    const auto* part = defaults->familyOptions<LightroomCatalogCreatorOptions>();
    ASSERT_TRUE(part);
    EXPECT_EQ(defaults->catalogType, CatalogType::Lightroom);
    EXPECT_EQ(defaults->outputName, "Holidays");
    EXPECT_EQ(defaults->outputFolderPath, "/out");
    EXPECT_EQ(part->_masterFolder, "/out/masters");
    // Lightroom options carry no UUID, while those for Capture One and Luminar get one.
    EXPECT_FALSE(defaults->outputUUID);
    EXPECT_FALSE(defaults->exportSidecarXMP);
    EXPECT_TRUE(defaults->copyReferencedMasterFiles);
    EXPECT_FALSE(defaults->ignoreVideos);
    EXPECT_TRUE(part->separateImageAndVideoMasterHierarchies);
    EXPECT_EQ(defaults->folderLayout, FolderLayoutType::YearMonth);
    EXPECT_TRUE(defaults->adjustDevelopSettingsUsingML);

    // Sidecars, copying, videos, hierarchies and folder layout are each moved away from the
    // default asserted above, so a choice that failed to reach the options would show.
    set.exportSideCarXMP.accept(ControlState::on);
    // A mixed box is not a set one.
    set.copyReferencedMasterFiles.accept(ControlState::mixed);
    set.ignoreVideos.accept(ControlState::on);
    set.separateImageAndVideoMasterHierarchies.accept(ControlState::off);
    set.targetFolderStructure.accept(FolderLayoutType::Project);
    set.targetLibraryStructure.accept(LibraryStructureExportType::SeparateAlbumsAndProjects);
    set.previewImportType.accept(PreviewImportType::WhenLossy);
    set.previewImportQuality.accept(PreviewImportQuality::LargeSize);
    set.previewFileNameSuffix.accept("_p");
    set.applyPreviewSuffixToVersionName.accept(ControlState::on);
    set.exifGPSBurnOption.accept(ExifBurnOption::OnlyInPreviews);
    // Embedding is switched on although this writer does not take it. Copying is not on either, so
    // the false expected below cannot come from copying having won.
    set.embedMediaInLibrary.accept(ControlState::on);
    auto chosen = set.catalogCreatorOptions();
    ASSERT_TRUE(chosen);
    const auto* chosenPart = chosen->familyOptions<LightroomCatalogCreatorOptions>();
    EXPECT_TRUE(chosen->exportSidecarXMP);
    EXPECT_FALSE(chosen->copyReferencedMasterFiles);
    EXPECT_TRUE(chosen->ignoreVideos);
    EXPECT_FALSE(chosenPart->separateImageAndVideoMasterHierarchies);
    EXPECT_EQ(chosen->folderLayout, FolderLayoutType::Project);
    EXPECT_EQ(chosenPart->libraryStructureExportType, LibraryStructureExportType::SeparateAlbumsAndProjects);
    EXPECT_EQ(chosen->previewImportType, PreviewImportType::WhenLossy);
    EXPECT_EQ(chosen->previewImportQuality, PreviewImportQuality::LargeSize);
    EXPECT_EQ(chosen->previewFileNameSuffix, "_p");
    EXPECT_TRUE(chosen->applyPreviewSuffixToVersionName);
    EXPECT_FALSE(chosen->embedMediaInLibrary());

    // A Lightroom set made for another kind, or for none, yields no options at all, so a writer
    // cannot be handed options of the wrong family.
    for (std::optional<CatalogType> other :
         {std::optional<CatalogType>(CatalogType::FileSystem),
          std::optional<CatalogType>(CatalogType::CaptureOne), std::optional<CatalogType>()})
        EXPECT_FALSE(LightroomConversionOptions(other).catalogCreatorOptions());
}

TEST(CaptureOneConversionOptionsTests, AFreshSetAndTheVersionText) {
    CaptureOneConversionOptions set(CatalogType::CaptureOne);
    EXPECT_EQ(set.targetLibraryVersion.value(), "v16");
    // Switched on before the first options are built, so the missing sidecars below show that the
    // choice is ignored and not merely left at its default.
    set.exportSideCarXMP.accept(ControlState::on);
    auto fresh = set.catalogCreatorOptions();
    ASSERT_TRUE(fresh);
    const auto* part = fresh->familyOptions<CaptureOneCatalogCreatorOptions>();
    ASSERT_TRUE(part);
    EXPECT_EQ(fresh->catalogType, CatalogType::CaptureOne);
    EXPECT_EQ(part->_targetLibraryVersion, CaptureOneLibraryVersion::v16);
    EXPECT_EQ(fresh->folderLayout, FolderLayoutType::YearMonth);
    EXPECT_TRUE(fresh->copyReferencedMasterFiles);
    EXPECT_FALSE(fresh->ignoreVideos);
    EXPECT_EQ(fresh->previewImportType, PreviewImportType::Never);
    EXPECT_EQ(fresh->previewFileNameSuffix, "");
    EXPECT_EQ(part->writeExifGPSInMaster, ExifBurnOption::Never);
    EXPECT_FALSE(part->useIPTCStatusForVersionName);
    // Never sidecars beside a Capture One catalog.
    EXPECT_FALSE(fresh->exportSidecarXMP);
    EXPECT_TRUE(fresh->adjustDevelopSettingsUsingML);
    ASSERT_TRUE(fresh->outputUUID);
    // A UUID written as text has 36 characters: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(fresh->outputUUID->size(), 36u);
    // Each call makes a new UUID. Code that needs one identity for a whole run has to hold on to
    // one options object and not ask the set again.
    EXPECT_NE(set.catalogCreatorOptions()->outputUUID, fresh->outputUUID);

    // The version is searched for inside the text, not compared with all of it: "Capture v20"
    // finds v20. With "v20 v21" the result is v21, so v21 takes precedence over v20. The unknown
    // v19 ends on v16.
    const std::pair<std::string, CaptureOneLibraryVersion> versions[] = {
        {"V20", CaptureOneLibraryVersion::v20},         {"", CaptureOneLibraryVersion::v16},
        {"v19", CaptureOneLibraryVersion::v16},         {"v20 v21", CaptureOneLibraryVersion::v21},
        {"Capture v20", CaptureOneLibraryVersion::v20}, {"v16", CaptureOneLibraryVersion::v16},
        {"v21", CaptureOneLibraryVersion::v21},
    };
    for (const auto& [text, version] : versions) {
        // One set serves all the texts here; each accept replaces the version before it.
        set.targetLibraryVersion.accept(text);
        EXPECT_EQ(set.catalogCreatorOptions()
                      ->familyOptions<CaptureOneCatalogCreatorOptions>()
                      ->_targetLibraryVersion,
                  version)
            << text;
    }
    set.exifGPSBurnOption.accept(ExifBurnOption::InCopiedMastersAndPreviews);
    // A mixed box counts as not set, the same reading as in the Lightroom set.
    set.useIPTCStatusForVersionName.accept(ControlState::mixed);
    set.ignoreVideos.accept(ControlState::on);
    auto chosen = set.catalogCreatorOptions();
    EXPECT_EQ(chosen->familyOptions<CaptureOneCatalogCreatorOptions>()->writeExifGPSInMaster,
              ExifBurnOption::InCopiedMastersAndPreviews);
    EXPECT_FALSE(chosen->familyOptions<CaptureOneCatalogCreatorOptions>()->useIPTCStatusForVersionName);
    EXPECT_TRUE(chosen->ignoreVideos);
    // A session is a catalog kind of its own, and this set builds options only for the catalog.
    EXPECT_FALSE(CaptureOneConversionOptions(CatalogType::CaptureOneSession).catalogCreatorOptions());
    EXPECT_FALSE(CaptureOneConversionOptions(std::nullopt).catalogCreatorOptions());
}

// The set serves two Luminar generations. Which one is written follows from the catalog kind given
// to the constructor, as the app version checked for each of them shows.
TEST(LuminarConversionOptionsTests, DestinationsDefaultsAndAppVersion) {
    LuminarConversionOptions set(CatalogType::Luminar4);
    EXPECT_EQ(set.targetLibraryVersion.value(), "");
    set.exportSideCarXMP.accept(ControlState::on);
    auto options = set.catalogCreatorOptions();
    ASSERT_TRUE(options);
    const auto* part = options->familyOptions<LuminarCatalogCreatorOptions>();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->appVersion, LuminarAppVersion::luminar4);
    EXPECT_FALSE(options->exportSidecarXMP);
    EXPECT_EQ(options->folderLayout, FolderLayoutType::YearMonth);
    EXPECT_TRUE(options->copyReferencedMasterFiles);
    EXPECT_TRUE(part->separateImageAndVideoMasterHierarchies);
    EXPECT_FALSE(options->ignoreVideos);
    // On by default here, while gathering those duplicates in an album and creating referenced
    // folders both start off.
    EXPECT_TRUE(part->duplicateMasterToSynthesizeVersion);
    EXPECT_FALSE(part->putAllDuplicatedMastersInAnAlbum);
    EXPECT_FALSE(part->createReferencedFolders);
    EXPECT_EQ(options->previewImportType, PreviewImportType::Never);
    EXPECT_NE(set.catalogCreatorOptions()->outputUUID, options->outputUUID);

    LuminarConversionOptions ai(CatalogType::LuminarAI);
    // Both choices are turned against the defaults checked above: referenced folders from off to
    // on, and duplicating from on to mixed, which again reads as off.
    ai.createLuminarFoldersForReferencedFolders.accept(ControlState::on);
    ai.duplicateMasterToSynthesizeVersion.accept(ControlState::mixed);
    auto aiOptions = ai.catalogCreatorOptions();
    ASSERT_TRUE(aiOptions);
    EXPECT_EQ(aiOptions->catalogType, CatalogType::LuminarAI);
    EXPECT_EQ(aiOptions->familyOptions<LuminarCatalogCreatorOptions>()->appVersion,
              LuminarAppVersion::luminarAI);
    EXPECT_TRUE(aiOptions->familyOptions<LuminarCatalogCreatorOptions>()->createReferencedFolders);
    EXPECT_FALSE(
        aiOptions->familyOptions<LuminarCatalogCreatorOptions>()->duplicateMasterToSynthesizeVersion);
    // Neo and Luminar 3 are known as catalog kinds, yet this set has no options for them.
    for (std::optional<CatalogType> other :
         {std::optional<CatalogType>(CatalogType::LuminarNeo),
          std::optional<CatalogType>(CatalogType::Luminar3), std::optional<CatalogType>()})
        EXPECT_FALSE(LuminarConversionOptions(other).catalogCreatorOptions());
}

// Where the media go is one choice: the set starts with them copied into the library, never with
// a copy beside it as well.
TEST(NewApplePhotosConversionOptionsTests, CopiedMediaAreNeverEmbeddedToo) {
    NewApplePhotosConversionOptions set(CatalogType::NewApplePhotos);
    EXPECT_EQ(set.targetLibraryVersion.value(), "v10");
    auto embedded = set.catalogCreatorOptions();
    ASSERT_TRUE(embedded);
    // A fresh set embeds the media and does not copy them, the reverse of the three sets tested
    // above, where copying is the default.
    EXPECT_TRUE(embedded->embedMediaInLibrary());
    EXPECT_FALSE(embedded->copyReferencedMasterFiles);
    // Turning embedding off does not turn copying on in its place: both may be off at once.
    set.embedMediaInLibrary.accept(ControlState::off);
    auto kept = set.catalogCreatorOptions();
    EXPECT_FALSE(kept->embedMediaInLibrary());
    EXPECT_FALSE(kept->copyReferencedMasterFiles);
    // Both boxes are on now, and the options still carry only one of the two: copying wins and
    // embedding is reported as off.
    set.embedMediaInLibrary.accept(ControlState::on);
    set.copyReferencedMasterFiles.accept(ControlState::on);
    auto copied = set.catalogCreatorOptions();
    EXPECT_TRUE(copied->copyReferencedMasterFiles);
    EXPECT_FALSE(copied->embedMediaInLibrary());
    EXPECT_EQ(embedded->folderLayout, FolderLayoutType::YearMonth);
    EXPECT_NE(embedded->outputUUID, copied->outputUUID);
    // The choices the Photos writer does not read keep its defaults.
    set.exportSideCarXMP.accept(ControlState::on);
    // Always would differ from the expected Never, so this shows that the choice is dropped on the
    // way to the options.
    set.previewImportType.accept(PreviewImportType::Always);
    auto untouched = set.catalogCreatorOptions();
    EXPECT_FALSE(untouched->exportSidecarXMP);
    EXPECT_EQ(untouched->previewImportType, PreviewImportType::Never);
    // ApplePhotos and NewApplePhotos are separate kinds, and only the new one can be written.
    EXPECT_FALSE(NewApplePhotosConversionOptions(CatalogType::ApplePhotos).catalogCreatorOptions());
}

// Destination folder ---------------------------------------------------------------------------------

namespace {

// This stands in for the folder dialog: it hands out the prepared answers in order and notes what
// it was asked. A test has to supply one answer for each call, since taking the front of an empty
// list is undefined. An empty optional plays the user's cancel.
struct ScriptedChooser : FolderChooser {
    std::vector<std::optional<fs::path>> answers;
    std::vector<FolderChooserRequest> requests;
    std::optional<fs::path> choose(const FolderChooserRequest& request) override {
        requests.push_back(request);
        // The answer is copied before the erase, because a reference to the front would no longer
        // refer to it afterwards.
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

// Member order matters. The folder comes first, as the paths and the defaults file lie inside it,
// and choice comes after the chooser and defaults it is built from. Destruction runs in reverse,
// so the folder goes last.
struct FolderChoiceFixture : ::testing::Test {
    quor::testing::TemporaryFolder home;
    fs::path pictures = home.path() / "Pictures";
    UserDefaults defaults{home.path() / "defaults.json"};
    ScriptedChooser chooser;
    DestinationFolderChoice choice{chooser, defaults};
    int chosen = 0;
    int cancelled = 0;
    FolderChoiceFixture() {
        fs::create_directories(pictures);
        choice.fallbackStartFolder = pictures;
        // The callbacks only count, so a test can tell a choice from a cancel and see that each
        // was reported once.
        choice.didChoose = [this] { ++chosen; };
        choice.didCancel = [this] { ++cancelled; };
    }
};

} // namespace

TEST_F(FolderChoiceFixture, TheChooserOpensWhereTheLastChoiceWas) {
    const fs::path out = home.path() / "Out";
    fs::create_directories(out);
    // The first call gets a folder and the second is cancelled.
    chooser.answers = {out, std::nullopt};
    EXPECT_EQ(choice.chooseDestinationFolder(), out.string());
    ASSERT_EQ(chooser.requests.size(), 1u);
    // Nothing is remembered yet, so the dialog opens in the fallback folder.
    EXPECT_EQ(chooser.requests[0].directory, pictures);
    EXPECT_TRUE(chooser.requests[0].canChooseDirectories);
    EXPECT_FALSE(chooser.requests[0].canChooseFiles);
    EXPECT_TRUE(chooser.requests[0].canCreateDirectories);
    EXPECT_EQ(choice.destinationURL, out);
    // The choice is kept in two places: destinationURL for this run and the defaults for later
    // ones. The cancel below treats them differently.
    EXPECT_EQ(defaults.value(conversion_constants::outputDirectory), out);
    EXPECT_EQ(chosen, 1);

    // Cancelling later: nothing chosen, the remembered folder stays.
    EXPECT_EQ(choice.chooseDestinationFolder(), "");
    EXPECT_EQ(chooser.requests[1].directory, out);
    // A cancel clears the current destination, so a conversion cannot go on with a folder from an
    // earlier choice, but the remembered one still serves as the next starting point.
    EXPECT_FALSE(choice.destinationURL);
    EXPECT_EQ(defaults.value(conversion_constants::outputDirectory), out);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(chosen, 1);
}

// The folder chosen last is remembered for the next start while it is a folder.
TEST_F(FolderChoiceFixture, TheFolderChosenLastIsRememberedAcrossStartsWhileItIsAFolder) {
    EXPECT_EQ(choice.rememberedFolder(), std::nullopt);
    const fs::path out = home.path() / "Out";
    fs::create_directories(out);
    chooser.answers = {out};
    choice.chooseDestinationFolder();
    // A second UserDefaults on the same file plays the next start. The first one is still alive,
    // so the choice has to be on disk by now and cannot wait for its destructor.
    UserDefaults nextStart{home.path() / "defaults.json"};
    DestinationFolderChoice next{chooser, nextStart};
    EXPECT_EQ(next.rememberedFolder(), out);
    // The same object now answers differently, so the folder is checked each time it is asked for
    // and not only when it is loaded.
    fs::remove(out);
    EXPECT_EQ(next.rememberedFolder(), std::nullopt);
    // Existing is not enough: a file under the remembered path is refused as well.
    std::ofstream(out) << "x";
    EXPECT_EQ(next.rememberedFolder(), std::nullopt);
}

// Claiming a name creates the folder at once, so runs that overlap cannot end up in the same one.
TEST_F(FolderChoiceFixture, EachRunMakesAnExportFolderOfItsOwn) {
    const fs::path out = home.path() / "Out";
    fs::create_directories(out);
    const std::string name = "Brontavel Export";
    std::vector<fs::path> made;
    std::vector<std::shared_ptr<DestinationClaim>> claims;
    for (int run = 0; run < 3; ++run) {
        // The call needs no chooser or defaults, only the parent folder and the destination's
        // name, which does not show up in the folder name. It returns either a claim or an error
        // with a text.
        auto claim = DestinationFolderChoice::claimExportFolder(out, "Lightroom");
        ASSERT_TRUE(claim) << claim.error().what();
        made.push_back((*claim)->folder());
        EXPECT_TRUE(fs::is_directory((*claim)->folder()));
        // The claims are held until all three are made, so each run meets the unfinished folders
        // of those before it.
        claims.push_back(*claim);
    }
    // The first run gets the plain name and numbering starts at -1 with the second.
    EXPECT_EQ(made, (std::vector<fs::path>{out / name, out / (name + "-1"), out / (name + "-2")}));
    for (const auto& claim : claims)
        claim->finish();

    // A file of that name is taken too.
    const fs::path other = home.path() / "Other";
    fs::create_directories(other);
    // A plain file blocks the name just as a folder would, so the claim moves on to -1 and does
    // not touch the file.
    std::ofstream(other / name) << "x";
    auto claim = DestinationFolderChoice::claimExportFolder(other, "Lightroom");
    ASSERT_TRUE(claim);
    EXPECT_EQ((*claim)->folder(), other / (name + "-1"));
    (*claim)->discard();
    // Discarding removes the folder the claim had made, so an abandoned run leaves no empty folder
    // behind.
    EXPECT_FALSE(fs::exists(other / (name + "-1")));
}

TEST_F(FolderChoiceFixture, AFolderThatTakesNoExportFolderSaysWhy) {
    const fs::path readOnly = home.path() / "ReadOnly";
    fs::create_directories(readOnly);
    // Without the write permission the folder can be opened and listed, but nothing can be created
    // in it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path notAFolder = home.path() / "file";
    std::ofstream(notAFolder) << "x";
    // A file and a missing path both fail. The missing parent is not created on the way, as a
    // chosen folder that has gone, such as one on a removed disk, should be reported.
    std::vector<fs::path> cases = {notAFolder, home.path() / "gone"};
    // The superuser writes into read-only folders.
    if (::geteuid() != 0)
        cases.push_back(readOnly);
    for (const fs::path& chosenFolder : cases) {
        auto claim = DestinationFolderChoice::claimExportFolder(chosenFolder, "Lightroom");
        ASSERT_FALSE(claim) << chosenFolder;
        // The message has to contain the chosen path, so that the user can see which folder was
        // refused.
        EXPECT_NE(std::string(claim.error().what()).find(chosenFolder.string()), std::string::npos)
            << claim.error().what();
    }
}
