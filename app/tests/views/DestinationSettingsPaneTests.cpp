// The destination settings panes offscreen: bindings in both directions, the pop-up actions and
// their menus, the preview rows and the naming example, the preferred sizes, the Photos panes, and
// the folder page.

#include "app/src/UI/Conversion/CatalogKindIcons.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/DestinationSettingsPanes.h"
#include "app/src/UI/Conversion/Views/NewApplePhotosSettingsViewController.h"
#include "app/src/UI/VolumeBrowser/Views/CatalogInfoView.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace quor {
namespace {

// Implements both delegate interfaces and records the calls in order, so a test can check what a
// pane or the folder page reported and with which arguments.
struct RecordingDelegate : SettingsViewControllerDelegate, PathSettingsViewControllerDelegate {
    std::vector<std::pair<CatalogType, CatalogType>> loaded;
    std::vector<std::pair<SettingsViewController*, SettingsViewController*>> changes;
    int reloads = 0;
    std::vector<QObject*> browses;
    void conversionOptionsDidLoad(CatalogType destination, CatalogType source) override {
        loaded.emplace_back(destination, source);
    }
    void settingsPageDidChange(SettingsViewController* from, SettingsViewController* to) override {
        changes.emplace_back(from, to);
    }
    void reloadSettingsPages() override { ++reloads; }
    void browseDestinationPath(QObject* sender) override { browses.push_back(sender); }
};

// The conversion model is shared by the whole process. Clearing it before and after each test
// keeps the option sets of one test out of the next. Panes hold a pointer to the fixture's
// delegate and are local to the tests, so they are gone before it.
struct PaneFixture : ::testing::Test {
    RecordingDelegate delegate;
    PaneFixture() { ConversionModel::shared().removeAll(); }
    ~PaneFixture() override { ConversionModel::shared().removeAll(); }

    // Builds a pane in the order the tests rely on: source kind and delegate are set before
    // loadViewIfNeeded, because loading creates the option set and tells the delegate about it
    // together with the source. Passing nullopt loads a pane without a source, in which case the
    // delegate hears nothing. The fixed width of 500 also matters to the test that shortens a long
    // path.
    template <class Pane>
    std::unique_ptr<Pane> load(std::optional<CatalogType> source = CatalogType::Aperture) {
        auto pane = std::make_unique<Pane>();
        pane->setSourceCatalogType(source);
        pane->delegate = &delegate;
        pane->resize(500, 600);
        pane->loadViewIfNeeded();
        return pane;
    }
};

// Picks an entry by its tag rather than its position, in the way a user would. Changing the index
// from code does not count as a choice, so choiceMade is emitted by hand. A tag that is not in the
// menu gives index -1 and fails here, but the ASSERT returns from this helper alone and the test
// continues.
void choose(PopUpButton* popUp, int tag) {
    const int index = popUp->findData(tag);
    ASSERT_GE(index, 0);
    popUp->setCurrentIndex(index);
    emit popUp->choiceMade();
}

// Replaces the content of a field as a user would, key by key.
void type(QLineEdit* field, const QString& text) {
    field->clear();
    // Typing reports textEdited; a cleared field reports it too.
    QTest::keyClicks(field, text);
    // With an empty text keyClicks sends no key at all, so the signal is emitted here. Without it
    // a listener on textEdited would not learn that the field was emptied.
    if (text.isEmpty())
        emit field->textEdited(QString());
}

TEST_F(PaneFixture, AFreshLightroomPaneShowsTheDefaultsAndHidesThePreviewRows) {
    auto pane = load<LightroomSettingsViewController>(CatalogType::Aperture);
    // The set is fetched from the shared model and not from the pane. The comparison below then
    // proves that both hold the same object, so what the user changes in the pane is what the
    // model hands out.
    auto options = std::dynamic_pointer_cast<LightroomConversionOptions>(
        ConversionModel::shared().conversionOptions(CatalogType::Lightroom));
    ASSERT_TRUE(options);
    EXPECT_EQ(options, pane->conversionOptions);
    EXPECT_EQ(pane->destCatalogType, CatalogType::Lightroom);
    EXPECT_EQ(options->targetLibraryVersion.value(), "v10");
    EXPECT_EQ(pane->exportedFolderStructureTypePopUpButton->selectedTag(), 1);
    EXPECT_EQ(pane->availablePreviewsImportTypePopUpButton->selectedTag(), 0);
    EXPECT_EQ(pane->availablePreviewsImportQualityPopUpButton->selectedTag(), 0);
    // This pane is not shown, so isVisible() would be false for its children whatever their state.
    // isHidden() tells whether a row itself was hidden, which is what these tests need.
    EXPECT_TRUE(pane->previewSuffixStackView->isHidden());
    EXPECT_TRUE(pane->previewQualityStackView->isHidden());
    EXPECT_FALSE(pane->previewFileSuffixField->isEnabled());
    EXPECT_FALSE(pane->availablePreviewsImportQualityPopUpButton->isEnabled());
    EXPECT_EQ(pane->previewNamingExampleField->text(),
              "Filename will be the same as master (with .jpg extension)");
    EXPECT_TRUE(pane->previewNamingModifyVersionName->isHidden());
    EXPECT_TRUE(pane->copyReferencedMasterFilesCheckBox->isChecked());
    EXPECT_TRUE(pane->separateImageAndVideoHierarchiesCheckBox->isChecked());
    EXPECT_FALSE(pane->ignoreVideosCheckBox->isChecked());
    // The pair holds the destination first and the source second. A single entry also proves that
    // loading reports once.
    EXPECT_EQ(delegate.loaded, (std::vector<std::pair<CatalogType, CatalogType>>{
                                   {CatalogType::Lightroom, CatalogType::Aperture}}));
}

// The Lightroom pane's version choice says what every choice writes: the catalog level its empty
// catalogs declare, which the browser then shows for the written catalog.
TEST_F(PaneFixture, TheLightroomVersionNoteNamesTheLevelEveryChoiceWrites) {
    auto pane = load<LightroomSettingsViewController>(CatalogType::Aperture);
    ASSERT_NE(pane->libraryVersionNoteLabel, nullptr);
    const QString note = pane->libraryVersionNoteLabel->text();
    // The note is compared with the catalogs themselves: for each generation the template's
    // declared level is read, turned into an application version, and its description is looked
    // for in parentheses in the note. A template replaced by one of another level fails here until
    // the note is updated.
    for (const char* generation : {"v10", "v9", "v8"}) {
        SCOPED_TRACE(generation);
        const auto folder = Bundle::main().url(generation, {}, "Assets/EmptyCatalogBase");
        ASSERT_TRUE(folder);
        Configuration readOnly;
        // Read-only access keeps the test from altering the template in the application's assets.
        readOnly.readonly = true;
        Database catalog(*folder / "EmptyCatalogBase.lrcat.template", readOnly);
        const auto level = catalog.fetchValue<std::string>(
            "SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_DBVersion'");
        ASSERT_TRUE(level);
        const auto version = LightroomCatalogHelper::appVersion(*level);
        ASSERT_TRUE(version);
        EXPECT_TRUE(note.contains(QString::fromStdString("(" + version->description() + ")")))
            << note.toStdString() << " / " << version->description();
    }
}

// The Capture One and Luminar panes take an empty catalog of the user's own application as the
// template the writer starts from; "Use Brontavel's" goes back to ours. The writer gets the path.
TEST_F(PaneFixture, TheCaptureOneAndLuminarPanesTakeTheUsersOwnEmptyCatalogAsTemplate) {
    // Holds a factory instead of a finished pane, so that each pane is created in its own turn of
    // the loop and the panes do not exist side by side.
    struct Case {
        std::function<std::unique_ptr<DestinationSettingsPane>()> make;
        CatalogType destination;
        std::filesystem::path chosen;
    };
    const Case cases[] = {
        {[&] { return load<CaptureOneSettingsViewController>(); }, CatalogType::CaptureOne,
         "/home/me/Empty Catalog.cocatalog"},
        {[&] { return load<LuminarSettingsViewController>(); }, CatalogType::Luminar4,
         "/home/me/Empty.luminar"},
        {[&] { return load<LuminarAISettingsViewController>(); }, CatalogType::LuminarAI,
         "/home/me/Empty.luminarai"},
    };
    for (const auto& c : cases) {
        auto pane = c.make();
        SCOPED_TRACE(pane->objectName().toStdString());
        ASSERT_NE(pane->templateCatalogField, nullptr);
        EXPECT_EQ(pane->templateCatalogField->toolTip(), "Brontavel's empty catalog");
        EXPECT_FALSE(pane->useOwnTemplateCatalogButton->isEnabled());
        // The chooser below captures this variable by reference. While it is empty, a click acts
        // like a cancelled dialog. Once a path is assigned, the same chooser returns it.
        std::optional<std::filesystem::path> answer;
        // Replaces the file dialog, so the click runs the pane's own handling without opening a
        // window that would wait for a user.
        pane->chooseTemplateCatalog = [&] { return answer; };
        pane->chooseTemplateCatalogButton->click(); // cancelled: nothing changes
        const auto options = ConversionModel::shared().conversionOptions(c.destination);
        ASSERT_TRUE(options);
        // Builds new creator options on every call, so it reports the template the writer would
        // get at that moment. It asks for the Capture One options first and then the Luminar ones,
        // since a creator carries the options of its own family. An empty result means that no
        // template of the user's is set.
        auto written = [&]() -> std::optional<std::filesystem::path> {
            const auto creator = options->makeCatalogCreatorOptions();
            if (!creator)
                return std::nullopt;
            if (const auto* captureOne = creator->familyOptions<CaptureOneCatalogCreatorOptions>())
                return captureOne->databaseTemplateUrl;
            if (const auto* luminar = creator->familyOptions<LuminarCatalogCreatorOptions>())
                return luminar->databaseTemplateUrl;
            return std::nullopt;
        };
        EXPECT_EQ(written(), std::nullopt);

        answer = c.chosen;
        pane->chooseTemplateCatalogButton->click();
        EXPECT_EQ(written(), c.chosen);
        EXPECT_EQ(pane->templateCatalogField->toolTip().toStdString(), c.chosen.string());
        EXPECT_TRUE(pane->useOwnTemplateCatalogButton->isEnabled());
        // For Capture One the template's name is passed on as well: the file name without its
        // extension, so "Empty Catalog.cocatalog" gives "Empty Catalog".
        if (c.destination == CatalogType::CaptureOne) {
            const auto creator = options->makeCatalogCreatorOptions();
            EXPECT_EQ(creator->familyOptions<CaptureOneCatalogCreatorOptions>()->databaseTemplateName,
                      "Empty Catalog");
        }

        // Going back has to clear the path in the options as well as the text in the pane.
        // Otherwise the pane would name one template while the writer used another.
        pane->useOwnTemplateCatalogButton->click();
        EXPECT_EQ(written(), std::nullopt);
        EXPECT_EQ(pane->templateCatalogField->toolTip(), "Brontavel's empty catalog");
    }
    // The other panes have no such row.
    EXPECT_EQ(load<LightroomSettingsViewController>()->templateCatalogField, nullptr);
    EXPECT_EQ(load<FileSystemSettingsViewController>()->templateCatalogField, nullptr);
}

// The wheel over an option box the user has not chosen scrolls the page; only a focused box takes it.
TEST_F(PaneFixture, AnOptionBoxTakesTheWheelOnlyWhenFocused) {
    auto pane = load<LightroomSettingsViewController>(CatalogType::Aperture);
    pane->show();
    // A widget can take the keyboard focus only in a shown window, and the second half of this
    // test depends on the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    PopUpButton* box = pane->exportedFolderStructureTypePopUpButton;
    // Strong focus covers Tab and a mouse click but not the wheel. With wheel focus, scrolling
    // over the box would first give it the focus and then change its value.
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
    const int before = box->currentIndex();
    // Sends one notch downwards, an angle delta of -120, straight to the box and returns whether
    // the event was accepted. An event that is not accepted can go on to the parent and scroll the
    // page.
    const auto wheel = [box] {
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel()) << "passed on to the scroll area";
    EXPECT_EQ(box->currentIndex(), before);
    QApplication::setActiveWindow(pane.get());
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }));
    wheel();
    // The wheel is now allowed to change the selection. The test compares with the old index only,
    // so it does not depend on which entry comes next.
    EXPECT_NE(box->currentIndex(), before);
}

TEST_F(PaneFixture, ImportingPreviewsGivesEachPaneItsFullHeight) {
    // The first number is the height with all optional rows, the second the height once previews
    // are imported. They differ when a row stays hidden for another reason.
    struct Case {
        std::function<std::unique_ptr<DestinationSettingsPane>()> make;
        int fullHeight;
        int heightWithPreviews;
    };
    const Case cases[] = {
        {[&] { return load<LightroomSettingsViewController>(); }, 456, 456},
        {[&] { return load<CaptureOneSettingsViewController>(); }, 562, 562},
        // The referenced-folder row stays hidden while masters are copied.
        {[&] { return load<LuminarSettingsViewController>(); }, 426, 426 - 30},
        {[&] { return load<FileSystemSettingsViewController>(); }, 350, 350},
    };
    for (const auto& [make, fullHeight, withPreviews] : cases) {
        auto pane = make();
        SCOPED_TRACE(pane->objectName().toStdString());
        // Hidden rows still report their height, so their sum can be taken while the pane does not
        // show them. The referenced-folder row is absent in some panes, and a null pointer then
        // counts as 0.
        const double groups =
            pane->previewSuffixStackView->height() + pane->previewQualityStackView->height();
        const double referenced =
            pane->handlingReferencedFolderStackView ? pane->handlingReferencedFolderStackView->height() : 0;
        // heightDelta is the height of the rows hidden at the start, and the preferred height is
        // the full height less that sum. For Luminar the referenced-folder row is part of it, so
        // even with previews the pane stays 30 below its 426 and ends at 396.
        EXPECT_EQ(pane->heightDelta(), groups + referenced);
        EXPECT_EQ(pane->originalFrameSize()->height(), fullHeight - groups - referenced);
        EXPECT_EQ(pane->originalFrameSize()->width(), pane->width());

        // Tag 3 imports previews in every case. The two preview rows appear, their controls become
        // usable, and the preferred height grows by the height of the rows.
        choose(pane->availablePreviewsImportTypePopUpButton, 3);
        EXPECT_EQ(pane->conversionOptions->previewImportType.value(), PreviewImportType::Always);
        EXPECT_FALSE(pane->previewSuffixStackView->isHidden());
        EXPECT_FALSE(pane->previewQualityStackView->isHidden());
        EXPECT_TRUE(pane->previewFileSuffixField->isEnabled());
        EXPECT_TRUE(pane->availablePreviewsImportQualityPopUpButton->isEnabled());
        EXPECT_EQ(pane->originalFrameSize()->height(), withPreviews);

        // Choosing tag 0 has to undo the whole change, so the rows go and the suffix field is
        // disabled again.
        choose(pane->availablePreviewsImportTypePopUpButton, 0);
        EXPECT_TRUE(pane->previewSuffixStackView->isHidden());
        EXPECT_FALSE(pane->previewFileSuffixField->isEnabled());
    }
}

TEST_F(PaneFixture, TheNamingExampleFollowsTheSuffix) {
    auto pane = load<LightroomSettingsViewController>();
    // The suffix row is hidden and its field disabled until some import of previews is chosen, so
    // this has to come before the typing.
    choose(pane->availablePreviewsImportTypePopUpButton, 3);
    type(pane->previewFileSuffixField, "_small");
    EXPECT_EQ(pane->conversionOptions->previewFileNameSuffix.value(), "_small");
    EXPECT_EQ(pane->previewNamingExampleField->text(),
              QString::fromUtf8("e.g. DSC00123.jpg \u27F6 DSC00123_small.jpg"));
    EXPECT_FALSE(pane->previewNamingModifyVersionName->isHidden());

    // A suffix of blanks is stored as typed, while the example shows the name without it. The
    // control for the version name stays visible, because that depends on the stored suffix being
    // non-empty and not on what the example shows.
    type(pane->previewFileSuffixField, "   ");
    EXPECT_EQ(pane->conversionOptions->previewFileNameSuffix.value(), "   ");
    EXPECT_EQ(pane->previewNamingExampleField->text(),
              QString::fromUtf8("e.g. DSC00123.jpg \u27F6 DSC00123.jpg"));
    EXPECT_FALSE(pane->previewNamingModifyVersionName->isHidden());

    // With a truly empty suffix the example goes back to its sentence about the master's name, and
    // the version name control disappears again.
    type(pane->previewFileSuffixField, "");
    EXPECT_EQ(pane->conversionOptions->previewFileNameSuffix.value(), "");
    EXPECT_EQ(pane->previewNamingExampleField->text(),
              "Filename will be the same as master (with .jpg extension)");
    EXPECT_TRUE(pane->previewNamingModifyVersionName->isHidden());

    // Markup typed as a suffix stays text.
    pane->conversionOptions->previewFileNameSuffix.accept("<b>x</b>");
    EXPECT_EQ(pane->previewFileSuffixField->text(), "<b>x</b>");
    EXPECT_EQ(pane->previewNamingExampleField->textFormat(), Qt::PlainText);
}

TEST_F(PaneFixture, ControlsAndRelaysStayEqualWithoutEcho) {
    auto pane = load<CaptureOneSettingsViewController>();
    auto options = std::dynamic_pointer_cast<CaptureOneConversionOptions>(pane->conversionOptions);
    ASSERT_TRUE(options);
    int clicks = 0;
    // QCheckBox emits clicked for a user's click or a call of click(), but not for setChecked. The
    // count therefore shows whether a change coming from the relay is mistaken for one made by the
    // user, which would send the value round in a circle.
    QObject::connect(pane->ignoreVideosCheckBox, &QCheckBox::clicked, [&] { ++clicks; });
    // From the relay: the box follows without reporting a click.
    options->ignoreVideos.accept(ControlState::on);
    EXPECT_TRUE(pane->ignoreVideosCheckBox->isChecked());
    EXPECT_EQ(clicks, 0);
    // From the user: the relay follows.
    pane->ignoreVideosCheckBox->click();
    EXPECT_EQ(options->ignoreVideos.value(), ControlState::off);
    pane->useIPTCStatusForVersionNameXMPCheckBox->click();
    EXPECT_EQ(options->useIPTCStatusForVersionName.value(), ControlState::on);
    pane->exportSideCarXMPCheckBox->click();
    EXPECT_EQ(options->exportSideCarXMP.value(), ControlState::on);

    // A relay holds a typed value and a pop-up holds a tag, and the binding translates between
    // them: YearYearMonthDay selects tag 6, and OnlyInCopiedMasters selects tag 2 in the other
    // menu.
    options->targetFolderStructure.accept(FolderLayoutType::YearYearMonthDay);
    EXPECT_EQ(pane->exportedFolderStructureTypePopUpButton->selectedTag(), 6);
    options->exifGPSBurnOption.accept(ExifBurnOption::OnlyInCopiedMasters);
    EXPECT_EQ(pane->exifGPSBurnOptionPopUpButton->selectedTag(), 2);
    choose(pane->exifGPSBurnOptionPopUpButton, 1);
    EXPECT_EQ(options->exifGPSBurnOption.value(), ExifBurnOption::OnlyInPreviews);

    // Library pop-ups write by position.
    pane->libraryVersionPopUpButton->setCurrentIndex(2);
    emit pane->libraryVersionPopUpButton->choiceMade();
    EXPECT_EQ(options->targetLibraryVersion.value(), "v20");
    pane->libraryStructureExportTypePopUpButton->setCurrentIndex(1);
    emit pane->libraryStructureExportTypePopUpButton->choiceMade();
    EXPECT_EQ(options->targetLibraryStructure.value(), LibraryStructureExportType::SeparateAlbumsAndProjects);

    // A released pane writes nothing more into the set that outlives it.
    pane.reset();
    // The model and the local pointer keep the set alive after the pane is gone. The pane's
    // bindings must end with it, because otherwise this line would write to a check box that no
    // longer exists.
    options->ignoreVideos.accept(ControlState::on);
    EXPECT_EQ(options->ignoreVideos.value(), ControlState::on);
}

TEST_F(PaneFixture, FolderLayoutActionsFallBackAndMenusFollowTheSource) {
    // Lightroom as the source offers no layouts by project, so the test starts with the case in
    // which part of the menu is disabled.
    auto pane = load<LightroomSettingsViewController>(CatalogType::Lightroom);
    PopUpButton* layouts = pane->exportedFolderStructureTypePopUpButton;
    for (int index = 0; index < layouts->count(); ++index) {
        // Positions 3 to 5 are the layouts that need projects. The other positions are open to
        // this source.
        const bool project = index >= 3 && index <= 5;
        EXPECT_EQ(layouts->isItemEnabled(index), !project) << index;
    }
    // The same pane shown for another source re-checks its menu.
    pane->setSourceCatalogType(CatalogType::iViewMedia);
    for (int index = 0; index < layouts->count(); ++index)
        EXPECT_TRUE(layouts->isItemEnabled(index)) << index;
    // Without a source there is nothing to lay out, so the whole layout menu is disabled.
    pane->setSourceCatalogType(std::nullopt);
    for (int index = 0; index < layouts->count(); ++index)
        EXPECT_FALSE(layouts->isItemEnabled(index)) << index;
    // Other menus stay enabled.
    for (int index = 0; index < pane->availablePreviewsImportTypePopUpButton->count(); ++index)
        EXPECT_TRUE(pane->availablePreviewsImportTypePopUpButton->isItemEnabled(index));

    // This copy keeps the option set alive after the model is emptied below, so the test can still
    // read its last value.
    auto options = pane->conversionOptions;
    // A tag without a matching layout falls back to YearMonth. The extra entry exists for this
    // test alone.
    layouts->addTaggedItem(QStringLiteral("odd"), 9);
    choose(layouts, 9);
    EXPECT_EQ(options->targetFolderStructure.value(), FolderLayoutType::YearMonth);
    // With index -1 nothing is selected, which is a different case from an unknown tag and writes
    // Flat.
    layouts->setCurrentIndex(-1);
    emit layouts->choiceMade();
    EXPECT_EQ(options->targetFolderStructure.value(), FolderLayoutType::Flat);
    // A valid tag now moves the value off both fallbacks, so that the last check can tell an
    // untouched value from a newly written one.
    choose(layouts, 2);
    EXPECT_EQ(options->targetFolderStructure.value(), FolderLayoutType::YearMonthDay);

    // Without an entry in the model the actions do nothing.
    ConversionModel::shared().removeAll();
    // The action looks its option set up in the model each time. With the entry gone it must leave
    // the set alone, even though the pane still exists.
    choose(layouts, 0);
    EXPECT_EQ(options->targetFolderStructure.value(), FolderLayoutType::YearMonthDay);
}

// The README says what the folder-tree pane offers: the text of each of its folder layouts is in the
// README's line on the folder tree, and that line offers no layout the pane does not have.
TEST_F(PaneFixture, TheReadmeNamesEveryFolderLayoutOfTheFolderTreePane) {
    // The README is looked for three levels above the test data directory. Moving either one
    // breaks this path, and the ASSERT on the stream then prints where it looked.
    const std::filesystem::path readme =
        std::filesystem::path(QUOR_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "README.md";
    std::ifstream stream(readme);
    ASSERT_TRUE(stream) << readme;
    std::string entry;
    // Collects one list item that may run over several lines. It starts at the line beginning with
    // the folder tree heading and ends at an empty line or at the next "- ".
    for (std::string line; std::getline(stream, line);) {
        // rfind with position 0 tests whether the line begins with the text. The end is checked
        // only once something has been collected, because the item's first line begins with "- "
        // too and would otherwise end the search.
        if (!entry.empty() && (line.empty() || line.rfind("- ", 0) == 0))
            break;
        // The added space keeps the last word of one line apart from the first word of the next,
        // so the text can be searched as one string.
        if (!entry.empty() || line.rfind("- **Folder tree**", 0) == 0)
            entry += line + " ";
    }
    ASSERT_FALSE(entry.empty()) << "the README has a line on the folder tree";
    auto pane = load<FileSystemSettingsViewController>(CatalogType::Aperture);
    PopUpButton* layouts = pane->exportedFolderStructureTypePopUpButton;
    ASSERT_GT(layouts->count(), 0);
    for (int index = 0; index < layouts->count(); ++index) {
        // The menu text is searched for literally, so renaming a layout in the pane requires the
        // same change in the README.
        const std::string text = layouts->itemText(index).toStdString();
        // "All in one folder" is said as it is; the others as their folder names.
        EXPECT_NE(entry.find(text == "All in one folder" ? "all in one folder" : text), std::string::npos)
            << text << " is not in: " << entry;
    }
    EXPECT_EQ(entry.find("album"), std::string::npos) << "the pane has no layout by album: " << entry;
}

TEST_F(PaneFixture, TheKeyboardSkipsLayoutsTheSourceDoesNotOffer) {
    auto pane = load<LightroomSettingsViewController>(CatalogType::Lightroom);
    PopUpButton* layouts = pane->exportedFolderStructureTypePopUpButton;
    layouts->setFocus();
    choose(layouts, 2);
    // From tag 2 the next positions are the three disabled project layouts, so one press of Down
    // lands on tag 6. No signal is emitted by hand here: the option set has to follow the key
    // press itself.
    QTest::keyClick(layouts, Qt::Key_Down);
    EXPECT_EQ(layouts->selectedTag(), 6);
    EXPECT_EQ(pane->conversionOptions->targetFolderStructure.value(), FolderLayoutType::YearYearMonthDay);
    QTest::keyClick(layouts, Qt::Key_Up);
    EXPECT_EQ(layouts->selectedTag(), 2);
}

TEST_F(PaneFixture, LuminarReferencedFoldersAndPreviewsDependOnTheSource) {
    auto pane = load<LuminarSettingsViewController>(CatalogType::Luminar4);
    auto options = std::dynamic_pointer_cast<LuminarConversionOptions>(
        ConversionModel::shared().conversionOptions(CatalogType::Luminar4));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->targetLibraryVersion.value(), "");
    // A catalog of the same application brings no previews along, so both preview menus are
    // disabled and the import type is Never.
    EXPECT_FALSE(pane->availablePreviewsImportTypePopUpButton->isEnabled());
    EXPECT_FALSE(pane->availablePreviewsImportQualityPopUpButton->isEnabled());
    EXPECT_EQ(options->previewImportType.value(), PreviewImportType::Never);

    EXPECT_TRUE(pane->handlingReferencedFolderStackView->isHidden());
    // The row for referenced folders matters only if the masters stay where they are, so unticking
    // the copy box reveals it.
    pane->copyReferencedMasterFilesCheckBox->click();
    EXPECT_FALSE(pane->handlingReferencedFolderStackView->isHidden());
    EXPECT_FALSE(pane->createLuminarFoldersForReferencedFolders->isChecked());
    pane->createLuminarFoldersForReferencedFolders->click();
    EXPECT_EQ(options->createLuminarFoldersForReferencedFolders.value(), ControlState::on);
    // Copying again hides the row and also sets its option back to off. If only the row went, a
    // choice the user can no longer see would still reach the writer.
    pane->copyReferencedMasterFilesCheckBox->click();
    EXPECT_TRUE(pane->handlingReferencedFolderStackView->isHidden());
    EXPECT_EQ(options->createLuminarFoldersForReferencedFolders.value(), ControlState::off);

    for (CatalogType source : {CatalogType::LuminarNeo, CatalogType::Aperture}) {
        auto other = load<LuminarSettingsViewController>(source);
        EXPECT_TRUE(other->availablePreviewsImportTypePopUpButton->isEnabled());
        EXPECT_TRUE(other->availablePreviewsImportQualityPopUpButton->isEnabled());
    }
    // The Luminar AI pane uses the same option class but stores its set under its own kind, so the
    // two Luminar destinations do not overwrite each other in the model.
    auto ai = load<LuminarAISettingsViewController>(CatalogType::LuminarAI);
    EXPECT_EQ(ai->destCatalogType, CatalogType::LuminarAI);
    EXPECT_TRUE(std::dynamic_pointer_cast<LuminarConversionOptions>(
        ConversionModel::shared().conversionOptions(CatalogType::LuminarAI)));
    EXPECT_FALSE(ai->availablePreviewsImportTypePopUpButton->isEnabled());
}

TEST_F(PaneFixture, EverySourceButTheTwoLuminarsHasPreviewsToBringOver) {
    // Goes through the complete list of kinds, so a kind added later is checked as well and is
    // expected to have previews.
    for (CatalogType source : catalog_type::allCases()) {
        auto pane = load<LuminarSettingsViewController>(source);
        const bool previews = source != CatalogType::Luminar4 && source != CatalogType::LuminarAI;
        EXPECT_EQ(pane->availablePreviewsImportTypePopUpButton->isEnabled(), previews)
            << catalog_type::untranslatedDescription(source);
    }
}

TEST_F(PaneFixture, TheControlsOfTheApertureLightroomAndLuminarFourSourcesAreShown) {
    const std::set<CatalogType> shown = {CatalogType::Aperture, CatalogType::MigratedAperture,
                                         CatalogType::Lightroom, CatalogType::Luminar4};
    SettingsViewController pane;
    std::map<CatalogType, QWidget*> controls;
    for (CatalogType kind : catalog_type::knownCases()) {
        // The pane is the parent of these widgets and deletes them, so the map only borrows the
        // pointers.
        controls[kind] = new QWidget(&pane);
        // The tag is a bit mask with a bit for each kind, so one control could be marked for
        // several sources. Here each control carries the bit of a single kind.
        setViewTag(controls[kind], static_cast<int>(viewTagBit(kind)));
    }
    pane.showSupportedSourceControls();
    // The check runs over all known kinds and not just the four expected ones, so a control that
    // is shown without being supported fails too.
    for (const auto& [kind, control] : controls)
        EXPECT_EQ(!control->isHidden(), shown.count(kind) > 0) << catalog_type::untranslatedDescription(kind);
}

TEST_F(PaneFixture, EachLoadStartsAFreshOptionSet) {
    auto first = load<CaptureOneSettingsViewController>();
    // These values differ from the defaults on purpose. If the second load took over the stored
    // set instead of replacing it, they would turn up again below.
    first->conversionOptions->exifGPSBurnOption.accept(ExifBurnOption::OnlyInPreviews);
    first->conversionOptions->targetLibraryVersion.accept("v20");
    auto second = load<CaptureOneSettingsViewController>();
    auto stored = std::dynamic_pointer_cast<CaptureOneConversionOptions>(
        ConversionModel::shared().conversionOptions(CatalogType::CaptureOne));
    ASSERT_TRUE(stored);
    // The model holds the set of the pane loaded last. The first pane keeps its own object, which
    // the model no longer hands out.
    EXPECT_EQ(stored, second->conversionOptions);
    EXPECT_EQ(stored->exifGPSBurnOption.value(), ExifBurnOption::Never);
    EXPECT_EQ(stored->useIPTCStatusForVersionName.value(), ControlState::off);
    // The newest generation is the default.
    EXPECT_EQ(stored->targetLibraryVersion.value(), "v16");
}

TEST_F(PaneFixture, ForeignOptionSetsAreNotBoundAndWithoutSourceNobodyIsTold) {
    // A Capture One pane finds a plain set stored under its kind: no bindings, the delegate told.
    struct Intruding : CaptureOneSettingsViewController {
        // Returns the base class, so the pane's cast to the Capture One options fails. The pane
        // then has to leave its controls unbound instead of working with a set of the wrong type.
        std::shared_ptr<ConversionOptions> makeOptions(CatalogType kind) const override {
            return std::make_shared<ConversionOptions>(kind);
        }
    };
    auto pane = load<Intruding>();
    pane->conversionOptions->ignoreVideos.accept(ControlState::on);
    // The relay changed but the box did not, which shows that nothing was bound. The delegate
    // still hears of the load, since the set itself was created and stored.
    EXPECT_FALSE(pane->ignoreVideosCheckBox->isChecked());
    EXPECT_EQ(delegate.loaded.size(), 1u);

    // Without a source there is no pair to report, so the count stays at 1. The pane still gets
    // its option set.
    auto unsourced = load<LightroomSettingsViewController>(std::nullopt);
    EXPECT_EQ(delegate.loaded.size(), 1u);
    EXPECT_TRUE(unsourced->conversionOptions);
}

TEST_F(PaneFixture, TheFolderPaneBindsForEverySource) {
    // A takeout's choices reach the option set like a Lightroom catalog's.
    for (CatalogType source : {CatalogType::GooglePhotos, CatalogType::Lightroom, CatalogType::CaptureOne}) {
        // Each turn loads a new pane and with it a fresh set, so the first click on a box turns it
        // on whatever the turn before did.
        auto pane = load<FileSystemSettingsViewController>(source);
        auto options = ConversionModel::shared().conversionOptions(CatalogType::FileSystem);
        ASSERT_TRUE(std::dynamic_pointer_cast<FileSystemConversionOptions>(options));
        pane->ignoreVideosCheckBox->click();
        EXPECT_EQ(options->ignoreVideos.value(), ControlState::on);
        pane->exportSideCarXMPCheckBox->click();
        EXPECT_EQ(options->exportSideCarXMP.value(), ControlState::on);
        // The opposite direction: a value set in the options has to show in the box.
        options->copyReferencedMasterFiles.accept(ControlState::off);
        EXPECT_FALSE(pane->copyReferencedMasterFilesCheckBox->isChecked());
        // Choosing an import type first enables the suffix field, since a disabled field would not
        // take the keys.
        choose(pane->availablePreviewsImportTypePopUpButton, 1);
        type(pane->previewFileSuffixField, "_p");
        EXPECT_EQ(options->previewFileNameSuffix.value(), "_p");
        choose(pane->availablePreviewsImportQualityPopUpButton, 2);
        EXPECT_EQ(options->previewImportQuality.value(), PreviewImportQuality::AnySize);
        pane->availablePreviewsImportQualityPopUpButton->addTaggedItem(QStringLiteral("odd"), 5);
        // Tag 5 matches no quality and falls back to FullSizeOnly. The value before was AnySize,
        // so the check proves that the fallback was written and not merely left over.
        choose(pane->availablePreviewsImportQualityPopUpButton, 5);
        EXPECT_EQ(options->previewImportQuality.value(), PreviewImportQuality::FullSizeOnly);
        // This pane writes no catalog versions to rename, so the control is absent and its pointer
        // null.
        EXPECT_EQ(pane->previewNamingModifyVersionName, nullptr);
    }
}

TEST_F(PaneFixture, TagsDecideWhichViewsAreShown) {
    SettingsViewController pane;
    auto* hidden = new QWidget(&pane);
    auto* shown = new QWidget(&pane);
    auto* inner = new QWidget(shown);
    auto* untagged = new QWidget(&pane);
    // A tag of 0 hides a view, whereas a view that was given no tag stays visible. A missing tag
    // must therefore not be read as 0.
    setViewTag(hidden, 0);
    setViewTag(shown, 514);
    setViewTag(inner, 1);
    // A null view gives an empty optional and a view without children an empty list, so callers
    // can tell the two apart.
    EXPECT_FALSE(SettingsViewController::allSubviews(nullptr));
    EXPECT_TRUE(SettingsViewController::allSubviews(inner)->empty());
    // The list goes level by level: the direct children in the order they were created, then the
    // grandchildren. That is why inner comes last although it was created before untagged.
    EXPECT_EQ(*SettingsViewController::allSubviews(&pane),
              (std::vector<QWidget*>{hidden, shown, untagged, inner}));
    pane.showSupportedSourceControls();
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(shown->isHidden());
    EXPECT_FALSE(inner->isHidden());
    EXPECT_FALSE(untagged->isHidden());

    // Raw values are the complete event names. The short form without its prefix is not accepted,
    // as the last check shows.
    EXPECT_EQ(conversion_tab_event::fromRawValue("com.brontavelEvent.convert"), ConversionTabEvent::Convert);
    EXPECT_EQ(conversion_tab_event::fromRawValue("com.brontavelEvent.refreshVertical"),
              ConversionTabEvent::RefreshVertical);
    EXPECT_FALSE(conversion_tab_event::fromRawValue("convert"));
}

// Where the media go is the Photos pane's one choice: copied into the library (its start), or kept
// where they are, when the folder layout of the masters copied beside the library applies; the pane
// has no box of its own for copying referenced masters that could say otherwise.
// Every pane starts from paneStartingOptions, the set the tests convert "with the panes' defaults":
// the writer's options made from the pane's stored set equal those made from a fresh starting set,
// and the copy box says its default, one meaning in every catalog's pane. A folder tree, which holds
// copies only, offers no copying as against referencing: its box says whether the referenced masters
// go into the tree.
TEST_F(PaneFixture, EveryPaneStartsFromTheSetTheDefaultsTestsConvertWith) {
    // Keeps the panes alive during the comparison. Loading each one has already stored its set in
    // the model under its own kind, so the loop can fetch the sets by kind.
    std::vector<std::pair<CatalogType, std::shared_ptr<SettingsViewController>>> panes;
    panes.emplace_back(CatalogType::Lightroom, load<LightroomSettingsViewController>());
    panes.emplace_back(CatalogType::CaptureOne, load<CaptureOneSettingsViewController>());
    panes.emplace_back(CatalogType::Luminar4, load<LuminarSettingsViewController>());
    panes.emplace_back(CatalogType::LuminarAI, load<LuminarAISettingsViewController>());
    panes.emplace_back(CatalogType::FileSystem, load<FileSystemSettingsViewController>());
    panes.emplace_back(CatalogType::NewApplePhotos, load<NewApplePhotosSettingsViewController>());
    std::set<QString> meanings;
    for (const auto& [kind, pane] : panes) {
        SCOPED_TRACE(catalog_type::description(kind));
        const auto stored = ConversionModel::shared().conversionOptions(kind);
        const auto fresh = paneStartingOptions(kind);
        ASSERT_TRUE(stored && fresh);
        const ConversionOptions& storedSet = *stored;
        const ConversionOptions& freshSet = *fresh;
        // typeid gives the type of the actual object only through a reference to a polymorphic
        // class. Applied to the shared pointers it would compare the pointer types and prove
        // nothing.
        EXPECT_EQ(typeid(storedSet), typeid(freshSet));
        // Both sets get the same name and folders, which a pane does not choose, so a difference
        // found below comes from the starting choices.
        for (auto* set : {stored.get(), fresh.get()}) {
            set->fileConvertedName = "Converted";
            set->catalogFolderPath = set->mastersFolderPath = "/out";
        }
        auto made = stored->makeCatalogCreatorOptions();
        auto expected = fresh->makeCatalogCreatorOptions();
        ASSERT_TRUE(made && expected);
        // The identifier belongs to the single output and not to the choices, so it is made equal
        // before the two results are compared as a whole.
        made->outputUUID = expected->outputUUID;
        EXPECT_TRUE(*made == *expected);
        // A pane of another class gives null here and skips the checks of the copy box.
        if (auto* destination = dynamic_cast<DestinationSettingsPane*>(pane.get())) {
            EXPECT_EQ(destination->copyReferencedMasterFilesCheckBox->isChecked(),
                      isOn(fresh->copyReferencedMasterFiles.value()));
            // The caption itself states the default, so changing a starting value without changing
            // the text fails here.
            EXPECT_TRUE(destination->copyReferencedMasterFilesCheckBox->text().endsWith(
                isOn(fresh->copyReferencedMasterFiles.value()) ? QStringLiteral("(on by default)")
                                                               : QStringLiteral("(off by default)")));
            const QString box = destination->copyReferencedMasterFilesCheckBox->text();
            const QString meaning = destination->copyReferencedMasterFilesCheckBox->toolTip();
            if (kind == CatalogType::FileSystem) {
                EXPECT_TRUE(box.startsWith("Include referenced masters")) << box.toStdString();
                EXPECT_TRUE(meaning.startsWith("A folder tree holds copies")) << meaning.toStdString();
            } else {
                EXPECT_TRUE(box.startsWith("Copy referenced masters")) << box.toStdString();
                // A set keeps equal strings once. One entry at the end means that the catalog
                // panes explain the box in the same words. The folder tree is left out because its
                // box means something else.
                meanings.insert(meaning);
            }
        }
    }
    EXPECT_EQ(meanings.size(), 1u);
    EXPECT_FALSE(meanings.begin()->isEmpty());
}

TEST_F(PaneFixture, ThePhotosPaneTiesWhereTheMediaGoToTheLibraryVersion) {
    auto pane = load<NewApplePhotosSettingsViewController>();
    auto options = ConversionModel::shared().conversionOptions(CatalogType::NewApplePhotos);
    ASSERT_TRUE(std::dynamic_pointer_cast<NewApplePhotosConversionOptions>(options));
    EXPECT_EQ(options->targetLibraryVersion.value(), "v10");
    EXPECT_TRUE(pane->embedMediaInLibrary->isChecked());
    EXPECT_FALSE(pane->keepAtCurrentLocation->isChecked());
    // Copying referenced masters stays off in every state checked in this test. The pane has no
    // box for it, so the two buttons are the user's single way to decide where the media go.
    EXPECT_EQ(options->copyReferencedMasterFiles.value(), ControlState::off);
    EXPECT_TRUE(pane->findChildren<QCheckBox*>().empty());
    EXPECT_FALSE(pane->exportedFolderStructureTypePopUpButton->isEnabled());
    EXPECT_TRUE(pane->bigSurWarningLabel->isHidden());
    EXPECT_EQ(pane->libraryVersionExplanationLabel->text().toStdString(),
              "The library is made for Photos on macOS Monterey and later.");

    // The buttons exclude each other, and the layout menu follows them: it is usable when the
    // media are kept outside the library and disabled when they are embedded.
    pane->keepAtCurrentLocation->click();
    EXPECT_EQ(options->embedMediaInLibrary.value(), ControlState::off);
    EXPECT_FALSE(pane->embedMediaInLibrary->isChecked());
    EXPECT_TRUE(pane->exportedFolderStructureTypePopUpButton->isEnabled());
    EXPECT_EQ(options->copyReferencedMasterFiles.value(), ControlState::off);
    pane->embedMediaInLibrary->click();
    EXPECT_EQ(options->embedMediaInLibrary.value(), ControlState::on);
    EXPECT_FALSE(pane->keepAtCurrentLocation->isChecked());
    EXPECT_FALSE(pane->exportedFolderStructureTypePopUpButton->isEnabled());
    // Leaves the pane on keeping the media in place, so that the change forced by the older
    // version below can be seen.
    pane->keepAtCurrentLocation->click();

    // The older generation always embeds; going back leaves embedding on.
    choose(pane->libraryVersionPopUpButton, 0);
    EXPECT_EQ(options->targetLibraryVersion.value(), "v9");
    // The older version turns embedding on and locks both buttons. Returning to the newer one
    // unlocks them but does not restore the earlier choice, so the user has to make it again.
    EXPECT_EQ(options->embedMediaInLibrary.value(), ControlState::on);
    EXPECT_FALSE(pane->embedMediaInLibrary->isEnabled());
    EXPECT_FALSE(pane->keepAtCurrentLocation->isEnabled());
    EXPECT_FALSE(pane->bigSurWarningLabel->isHidden());
    choose(pane->libraryVersionPopUpButton, 1);
    EXPECT_TRUE(pane->embedMediaInLibrary->isEnabled());
    EXPECT_TRUE(pane->keepAtCurrentLocation->isEnabled());
    EXPECT_EQ(options->embedMediaInLibrary.value(), ControlState::on);
    EXPECT_EQ(options->copyReferencedMasterFiles.value(), ControlState::off);
    EXPECT_FALSE(pane->exportedFolderStructureTypePopUpButton->isEnabled());

    pane->exportedFolderStructureTypePopUpButton->addTaggedItem(QStringLiteral("odd"), 9);
    // The menu is disabled at this point, but the helper emits the signal directly, so the
    // fallback for an unknown tag can still be tested.
    choose(pane->exportedFolderStructureTypePopUpButton, 9);
    EXPECT_EQ(options->targetFolderStructure.value(), FolderLayoutType::YearMonth);

    auto legacy = load<ApplePhotosSettingsViewController>();
    EXPECT_EQ(legacy->destCatalogType, CatalogType::ApplePhotos);
    ASSERT_TRUE(legacy->conversionOptions);
    // This pane makes an option set for itself but does not store it, so code that asks the model
    // for this kind gets nothing.
    EXPECT_FALSE(ConversionModel::shared().conversionOptions(CatalogType::ApplePhotos));
}

TEST_F(PaneFixture, TheFolderPageAsksItsDelegateAndShowsTheMiddleOfLongPaths) {
    auto page = load<BrowseViewController>();
    EXPECT_TRUE(page->destinationPath->isHidden());
    // The page has a delegate of its own type beside the general one, and the fixture sets only
    // the general one. Without it the click has to do nothing.
    page->browseButton->click();
    EXPECT_TRUE(delegate.browses.empty());
    EXPECT_TRUE(page->destinationPath->isHidden());

    page->pathDelegate = &delegate;
    page->browseButton->click();
    ASSERT_EQ(delegate.browses.size(), 1u);
    // The page passes itself as the sender, not its button, so the delegate knows where to show
    // the path that was chosen.
    EXPECT_EQ(delegate.browses[0], page.get());

    // The 200 letters make the path far wider than the page, so it has to be shortened. The
    // beginning and the end stay readable, an ellipsis (U+2026) replaces the middle, and the tool
    // tip keeps the whole path.
    const QString path =
        QStringLiteral("/media/photos/") + QString(200, QLatin1Char('a')) + QStringLiteral("/end");
    page->showDestinationPath(path);
    EXPECT_FALSE(page->destinationPath->isHidden());
    const QString shown = page->destinationPath->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/media"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/end"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(page->destinationPath->toolTip(), path);
    EXPECT_EQ(page->destinationPath->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace quor

namespace quor {
namespace {

TEST(CatalogInfoViewTests, TheStripHoldsFourFactsBetweenThreeLines) {
    // The strip comes back as a plain pointer without a parent, so the test takes ownership of it.
    std::unique_ptr<CatalogInfoView> strip(CatalogInfoView::makeStrip());
    ASSERT_TRUE(strip->stackView());
    ASSERT_EQ(strip->stackView()->count(), 7);
    const char* captions[] = {"VERSION", "MASTER", "PHOTOS", "VIDEOS"};
    for (int position = 0; position < 7; ++position) {
        QWidget* view = strip->stackView()->itemAt(position)->widget();
        // Odd positions are the lines and even ones the facts, so position / 2 gives the caption:
        // position 4 is captions[2], "PHOTOS".
        if (position % 2 == 1) {
            EXPECT_EQ(view->objectName(), "separator");
            EXPECT_EQ(view->size(), QSize(1, 20));
            continue;
        }
        const auto labels = view->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        // The value comes before its caption among the children, so swapping the two labels breaks
        // code that finds them by order.
        EXPECT_EQ(labels[0]->text(), "100");
        EXPECT_EQ(labels[1]->text(), QString::fromLatin1(captions[position / 2]));
    }
    // A view made by the constructor alone has no stack view and no children, so stackView() has
    // to be checked for null unless the view came from makeStrip.
    CatalogInfoView empty;
    EXPECT_EQ(empty.stackView(), nullptr);
    EXPECT_TRUE(empty.findChildren<QWidget*>().isEmpty());
}

} // namespace
} // namespace quor
