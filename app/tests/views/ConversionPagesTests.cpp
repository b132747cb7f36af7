// The settings pages, the destination tabs and the issue list offscreen, with the controls' clock
// moved by hand.

#include "app/src/Support/ApplicationLogger.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/FinishedSummary.h"
#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/ConversionIssueTable.h"
#include "app/src/UI/Conversion/Views/DestinationSettingsPanes.h"
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"
#include "ui-controls/Foundation/AnimationClock.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QTest>

#include <gtest/gtest.h>

namespace quor {
namespace {

// Holds the animations of the tests below still until a test moves time itself. While an object
// lives, its clock is installed as the one shared animation clock, so a test can stop in
// mid-transition, check positions and alpha values, and then run on to the end, without waiting in
// real time. The fixtures declare it as their first member, so it is built before their controls
// and destroyed after them. Use one at a time: the destructor installs null, not the clock that
// was there before.
struct ManualClock {
    uikit::ManualAnimationClock clock;
    ManualClock() { uikit::setAnimationClock(&clock); }
    ~ManualClock() { uikit::setAnimationClock(nullptr); }
    // Moves time in whole steps and handles the waiting Qt events before each one, so what one
    // step posts is handled before the next. The 1e-9 absorbs rounding: ten additions of 0.05 can
    // end just below 0.5 and would otherwise add an eleventh step. A duration that is no multiple
    // of the step is rounded up, so 0.12 runs three steps, 0.15 in all. The last processEvents
    // handles what the final step posted.
    void run(double seconds, double step = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            QCoreApplication::processEvents();
            clock.advance(step);
        }
        QCoreApplication::processEvents();
    }
};

// Serves as both delegates of the page controller and keeps the calls in order, so a test can
// check how often something was reported as well as what. The two empty overrides only satisfy the
// interfaces.
struct RecordingDelegate : SettingsViewControllerDelegate, PathSettingsViewControllerDelegate {
    // Each entry is the pane left and the pane shown, in that order.
    std::vector<std::pair<SettingsViewController*, SettingsViewController*>> changes;
    std::vector<CatalogType> loaded;
    void conversionOptionsDidLoad(CatalogType destination, CatalogType) override {
        loaded.push_back(destination);
    }
    void settingsPageDidChange(SettingsViewController* from, SettingsViewController* to) override {
        changes.emplace_back(from, to);
    }
    void reloadSettingsPages() override {}
    void browseDestinationPath(QObject*) override {}
};

// The index is the tab's wanted position in the row and also the page it turns to, so it has to
// match the order given to the page controller. The caption is the kind's description, while the
// key that build() files the content under is its app name.
DestinationTabContent tab(CatalogType kind, int index) {
    DestinationTabContent content;
    content.contentIndex = index;
    content.catalogType = kind;
    content.caption = QString::fromStdString(catalog_type::description(kind));
    return content;
}

// Four pages: the first three line up by index with the kinds in types, and the last, the folder
// page, has no kind of its own. The shared ConversionModel outlives a single test, so it is
// emptied on both sides to keep tests from seeing each other's state.
struct PagesFixture : ::testing::Test {
    ManualClock clock;
    RecordingDelegate delegate;
    ConversionPageController pages;
    PagesFixture() {
        ConversionModel::shared().removeAll();
        pages.parentDelegate = &delegate;
        pages.parentPathDelegate = &delegate;
        pages.sourceCatalogType = CatalogType::Aperture;
        pages.resize(600, 500);
        pages.types = {CatalogType::Lightroom, CatalogType::LuminarNeo, CatalogType::FileSystem};
        // This comes last because it already makes and shows the first pane, which takes over the
        // delegate and the source kind set above.
        pages.setArrangedObjects({"Lightroom", "LuminarNeo", "FileSystem", "BrowseViewController"});
    }
    ~PagesFixture() override { ConversionModel::shared().removeAll(); }
};

TEST_F(PagesFixture, PanesAreMadeOnceAndLearnTheCurrentSource) {
    SettingsViewController* lightroom = pages.savedViewControllers.at("Lightroom");
    EXPECT_EQ(pages.stack()->currentWidget(), lightroom);
    EXPECT_EQ(lightroom->delegate, &delegate);
    EXPECT_EQ(lightroom->destCatalogType, CatalogType::Lightroom);
    EXPECT_EQ(lightroom->originalFrameSize(), lightroom->originalFrameSize());
    // Setting the field does not have to reach panes already made; the check comes after the next
    // settingsViewController call, which returns the saved pane with the new source. The load is
    // still recorded once, so the pane was reused and not made again.
    pages.sourceCatalogType = CatalogType::iViewMedia;
    EXPECT_EQ(pages.settingsViewController("Lightroom"), lightroom);
    EXPECT_EQ(lightroom->sourceCatalogType(), CatalogType::iViewMedia);
    EXPECT_EQ(delegate.loaded, std::vector<CatalogType>{CatalogType::Lightroom});
    // An unknown page gives the current pane; a kind without pane gives none.
    EXPECT_EQ(pages.settingsViewController("Nowhere"), lightroom);
    EXPECT_EQ(pages.settingsViewController("LuminarNeo"), nullptr);

    // The folder page is made by this first request. The cast gives null if the controller
    // answered with another pane, as it does for an unknown page.
    auto* folder = dynamic_cast<BrowseViewController*>(pages.settingsViewController("BrowseViewController"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->pathDelegate, &delegate);
    // Lightroom and the folder page. The two failed lookups above left no entry, and FileSystem
    // has none because nobody asked for it yet.
    EXPECT_EQ(pages.savedViewControllers.size(), 2u);
}

// Page 1 is LuminarNeo, a valid index without a pane, and 7 lies past the four pages. Neither
// request may turn the page or reach the delegate. The empty list also shows that the first pane,
// shown during setup, is not reported as a change.
TEST_F(PagesFixture, ANeoPageLeavesTheVisiblePaneAlone) {
    pages.showPane(1, PaneTransition::crossFade);
    clock.run(1);
    EXPECT_EQ(pages.selectedIndex(), 0);
    EXPECT_TRUE(delegate.changes.empty());
    pages.showPane(7, PaneTransition::none);
    EXPECT_EQ(pages.selectedIndex(), 0);
}

TEST_F(PagesFixture, TransitionsEndOnTheNewPaneOpaqueAtItsPlace) {
    SettingsViewController* lightroom = pages.settingsViewController("Lightroom");
    // Without a transition the page has turned and the delegate has been told when the call
    // returns, so no clock run is needed before the checks.
    pages.showPane(2, PaneTransition::none);
    SettingsViewController* folderTree = pages.savedViewControllers.at("FileSystem");
    EXPECT_EQ(pages.selectedIndex(), 2);
    EXPECT_EQ(paneAlpha(folderTree), 1);
    ASSERT_EQ(delegate.changes.size(), 1u);
    EXPECT_EQ(delegate.changes[0], std::make_pair(lightroom, folderTree));

    // Forward: the old pane leaves towards negative x.
    pages.showPane(3, PaneTransition::slide);
    SettingsViewController* folderPage = pages.savedViewControllers.at("BrowseViewController");
    clock.run(0.1);
    EXPECT_LT(folderTree->x(), 0);
    // The selected index changes only when the transition is over. At 0.1 s the old pane is
    // already moving but page 2 is still the selected one; at 0.8 s page 3 is. Code that reads
    // selectedIndex() in mid-slide gets the old page.
    EXPECT_EQ(pages.selectedIndex(), 2);
    clock.run(0.7);
    EXPECT_EQ(pages.selectedIndex(), 3);
    EXPECT_EQ(folderPage->x(), 0);
    EXPECT_EQ(paneAlpha(folderPage), 1);

    // Back: towards positive x.
    pages.showPane(0, PaneTransition::slide);
    clock.run(0.1);
    EXPECT_GT(folderPage->x(), 0);
    clock.run(0.7);
    EXPECT_EQ(pages.selectedIndex(), 0);
    EXPECT_EQ(lightroom->x(), 0);
    EXPECT_EQ(paneAlpha(lightroom), 1);

    // Cross-fade: the old pane fades before the page turns.
    pages.showPane(2, PaneTransition::crossFade);
    clock.run(0.1);
    EXPECT_LT(paneAlpha(lightroom), 1);
    EXPECT_EQ(pages.selectedIndex(), 0);
    clock.run(0.8);
    // Page 2 is selected 0.9 s after the start, and its pane must have come back to full opacity,
    // not stay at some value from the fade.
    EXPECT_EQ(pages.selectedIndex(), 2);
    EXPECT_EQ(paneAlpha(folderTree), 1);
}

// ‹ pressed while Next's slide still plays, then Next again: each new transition stops the one still
// playing, so the options stay in place and opaque, and the last one alone places the panes; a pane
// shown again after a slide took it away comes back to its place.
TEST_F(PagesFixture, ATransitionCutShortLeavesThePanesToTheNextOne) {
    pages.showPane(2, PaneTransition::none);
    SettingsViewController* folderTree = pages.savedViewControllers.at("FileSystem");
    pages.showPane(3, PaneTransition::slide);
    SettingsViewController* folderPage = pages.savedViewControllers.at("BrowseViewController");
    clock.run(0.1);
    // Makes sure that the slide has really displaced the pane; otherwise the check for x 0 after
    // the cut would prove nothing.
    ASSERT_LT(folderTree->x(), 0);
    EXPECT_TRUE(pages.transitionPlaying());
    // The slide to page 3 has not finished, so page 2 is still the selected index. Asking for it
    // again must not be dismissed as no change: it has to stop the slide and put the pane back.
    pages.showPane(2, PaneTransition::none);
    EXPECT_FALSE(pages.transitionPlaying());
    // Gives a transition that was not fully stopped the time to show itself by moving a pane or
    // turning to page 3 after all.
    clock.run(1);
    EXPECT_EQ(pages.selectedIndex(), 2);
    EXPECT_EQ(pages.stack()->currentWidget(), folderTree);
    EXPECT_EQ(folderTree->x(), 0);
    EXPECT_EQ(paneAlpha(folderTree), 1);

    // Three requests in quick succession: a slide cut after 0.35 s, an immediate change back, and
    // 0.05 s later a new slide to the same page. If the first slide were still alive, it would end
    // during the second and place the panes in its midst. The 1.5 s outlast both.
    pages.showPane(3, PaneTransition::slide);
    clock.run(0.35);
    pages.showPane(2, PaneTransition::none);
    clock.run(0.05);
    pages.showPane(3, PaneTransition::slide);
    clock.run(1.5);
    EXPECT_FALSE(pages.transitionPlaying());
    EXPECT_EQ(pages.selectedIndex(), 3);
    EXPECT_EQ(pages.stack()->currentWidget(), folderPage);
    EXPECT_EQ(folderPage->x(), 0);
    EXPECT_EQ(paneAlpha(folderPage), 1);

    // The folder tree's pane left towards negative x; a cross-fade brings it back in place.
    EXPECT_LT(folderTree->x(), 0);
    pages.showPane(2, PaneTransition::crossFade);
    clock.run(1);
    EXPECT_EQ(pages.stack()->currentWidget(), folderTree);
    EXPECT_EQ(folderTree->x(), 0);
    EXPECT_EQ(paneAlpha(folderTree), 1);
}

// Effects nested in one another paint with two painters on one device: while the pages fade as a
// whole, a cross-fade of their panes gives no pane an effect of its own.
TEST_F(PagesFixture, ACrossFadeInsideAFadingContainerGivesThePanesNoEffect) {
    SettingsViewController* lightroom = pages.settingsViewController("Lightroom");
    // Going to page 2 and back makes both panes before the fade is set, so the loop can watch them
    // from the first step.
    pages.showPane(2, PaneTransition::none);
    SettingsViewController* folderTree = pages.savedViewControllers.at("FileSystem");
    pages.showPane(0, PaneTransition::none);
    auto* fade = new QGraphicsOpacityEffect(&pages);
    fade->setOpacity(0.5);
    // The widget takes ownership of the effect, so the test does not delete it.
    pages.setGraphicsEffect(fade);

    pages.showPane(2, PaneTransition::crossFade);
    // Eighteen steps of 0.05 s cover the 0.9 s in which the cross-fade is expected to finish. The
    // check runs after every step because an effect set for the fade and removed at its end would
    // escape a single check afterwards.
    for (int step = 0; step < 18; ++step) {
        clock.run(0.05);
        EXPECT_EQ(lightroom->graphicsEffect(), nullptr) << step;
        EXPECT_EQ(folderTree->graphicsEffect(), nullptr) << step;
    }
    EXPECT_EQ(pages.selectedIndex(), 2);
    EXPECT_EQ(paneAlpha(folderTree), 1);
}

// Tabs ---------------------------------------------------------------------------------------------------

struct TabsFixture : ::testing::Test {
    ManualClock clock;
    DestinationTabBar bar;
    std::vector<CatalogType> published;
    int idles = 0;
    TabsFixture() {
        bar.publishDestination = [this](CatalogType type) { published.push_back(type); };
        bar.returnToIdle = [this] { ++idles; };
    }
    // Takes pairs of kind and position. The map is sorted by app name, not by position, so the
    // order of the row can come only from contentIndex. Each kind needs an app name, as the result
    // is dereferenced without a check, and a kind given twice keeps its last position.
    void build(std::vector<std::pair<CatalogType, int>> kinds) {
        std::map<std::string, DestinationTabContent> contents;
        for (const auto& [kind, index] : kinds)
            contents[std::string(*catalog_type::appName(kind))] = tab(kind, index);
        bar.buildDestinationTabs(std::move(contents));
    }
    // Takes the position in the layout, where hidden tabs count too. The position must be below
    // the layout's count, since itemAt gives null beyond it.
    QPushButton* button(int position) {
        return qobject_cast<QPushButton*>(bar.tabLayout()->itemAt(position)->widget());
    }
};

TEST_F(TabsFixture, ButtonsAreNamedAfterTheirKindAndPlacedByPosition) {
    build({{CatalogType::FileSystem, 1}, {CatalogType::Lightroom, 0}, {CatalogType::CaptureOne, 9}});
    ASSERT_EQ(bar.tabLayout()->count(), 3);
    // The object name holds the kind as a decimal number, "2" for Lightroom and "200" for
    // FileSystem. A click reads the kind back from it, so the name is working data and not just a
    // label for debugging.
    EXPECT_EQ(button(0)->objectName(), "2");
    EXPECT_EQ(button(1)->objectName(), "200");
    // A position past the buttons placed so far is appended.
    EXPECT_EQ(button(2)->objectName(), "8");
    // 39 high, at least 150 wide and as wide as the whole label needs.
    EXPECT_EQ(button(0)->sizeHint().height(), 39);
    EXPECT_GE(button(0)->sizeHint().width(), 150);
    EXPECT_EQ(bar.destinationTabContents.at("Lightroom").view, button(0));

    // The pages follow the tabs' final positions, with the folder page added last. That page has
    // no kind, so there is one identifier more than there are kinds: 4 to 3 here. These lists have
    // the form that the page controller takes as setArrangedObjects and types.
    const auto [identifiers, kinds] = bar.settingsPages();
    EXPECT_EQ(identifiers,
              (std::vector<std::string>{"Lightroom", "FileSystem", "Capture One", "BrowseViewController"}));
    EXPECT_EQ(kinds, (std::vector<CatalogType>{CatalogType::Lightroom, CatalogType::FileSystem,
                                               CatalogType::CaptureOne}));
}

TEST_F(TabsFixture, FiveTabsGiveSixPages) {
    build({{CatalogType::Lightroom, 0},
           {CatalogType::CaptureOne, 1},
           {CatalogType::Luminar4, 2},
           {CatalogType::LuminarAI, 3},
           {CatalogType::FileSystem, 4}});
    const auto [identifiers, kinds] = bar.settingsPages();
    ASSERT_EQ(identifiers.size(), 6u);
    EXPECT_EQ(identifiers.back(), "BrowseViewController");
    EXPECT_EQ(kinds.size(), 5u);
    bar.updateDestinationTabSpacing(900);
    EXPECT_EQ(bar.tabLayout()->spacing(), 25);
}

// The six tabs of an Aperture library: where the bar holds them, every label whole, without tooltip;
// the space between them narrows before any label gives way; only a bar too narrow for the labels
// elides them, the whole name in the tooltip. The cursor stays inside the bar under its tab.
TEST_F(TabsFixture, LabelsGiveWayOnlyWhenTheBarHasNoRoomForThem) {
    build({{CatalogType::Lightroom, 0},
           {CatalogType::NewApplePhotos, 1},
           {CatalogType::CaptureOne, 2},
           {CatalogType::Luminar4, 3},
           {CatalogType::LuminarAI, 4},
           {CatalogType::FileSystem, 5}});
    // A source kind decides which tabs are shown; all six have to be visible for the widths below
    // to add up.
    bar.refreshDestinationTabVisibility(CatalogType::Aperture);
    // The width at which all six labels fit with no space between them. Six tabs have five gaps,
    // hence the 5 in the cases below.
    int whole = 0;
    for (int position = 0; position < 6; ++position)
        whole += button(position)->sizeHint().width();
    bar.show();
    struct Case {
        int width;
        bool elided;
    };
    // From roomy to too narrow: gaps of 120 with 400 to spare, then room for gaps of 10 and of 4,
    // where labels must still be whole, and last 200 less than the labels alone need, where no
    // spacing can save them all.
    for (const Case test : {Case{whole + 5 * 120 + 400, false}, Case{whole + 5 * 10, false},
                            Case{whole + 5 * 4, false}, Case{whole - 200, true}}) {
        SCOPED_TRACE(test.width);
        bar.resize(test.width, 60);
        QCoreApplication::processEvents();
        bar.selectDestinationTab(CatalogType::Lightroom);
        clock.run(0.5);
        int elided = 0;
        for (int position = 0; position < 6; ++position) {
            auto* tab = static_cast<DestinationTabButton*>(button(position));
            // A tab's geometry is relative to the stack view that holds the row, so the view's own
            // x is added to compare it with the bar's width.
            EXPECT_LE(tab->geometry().right() + bar.convertToHorizontalStackView()->x(), bar.width());
            // The text differs from the caption only when it was shortened. Each branch then
            // checks the whole rule: a full label has no tooltip and at least its wanted width, a
            // shortened one ends in an ellipsis, names itself in the tooltip and is narrower than
            // it would like.
            if (tab->text() == tab->caption()) {
                EXPECT_TRUE(tab->toolTip().isEmpty());
                EXPECT_GE(tab->width(), tab->sizeHint().width());
            } else {
                ++elided;
                EXPECT_TRUE(tab->text().endsWith(QChar(0x2026))) << tab->text().toStdString();
                EXPECT_EQ(tab->toolTip(), tab->caption());
                EXPECT_LT(tab->width(), tab->sizeHint().width());
            }
        }
        // Only asks whether some label was shortened, not how many, since the longer ones may give
        // way while shorter ones still fit.
        EXPECT_EQ(elided > 0, test.elided) << elided;
        const QRect cursor = bar.lineTabCursor()->geometry();
        EXPECT_GE(cursor.left(), 0);
        // QRect::right() is the last column inside the rectangle, so the limit is the width less
        // one.
        EXPECT_LE(cursor.right(), bar.width() - 1);
        // The cursor usually starts 20 to the left of its tab. In a narrow bar that could fall
        // outside: with the tab at 5 it would be at -15. So the test accepts anything from 0 up to
        // the tab's left edge.
        EXPECT_LE(cursor.left(), button(0)->x() + bar.convertToHorizontalStackView()->x());
    }
}

TEST_F(TabsFixture, OnlyPossibleDestinationsShow) {
    build({{CatalogType::Lightroom, 0}, {CatalogType::FileSystem, 1}});
    bar.refreshDestinationTabVisibility(CatalogType::Lightroom);
    // The source's own kind is not offered as a destination. isHidden() is used because the bar is
    // never shown here, and isVisible() would be false for both tabs.
    EXPECT_TRUE(button(0)->isHidden());
    EXPECT_FALSE(button(1)->isHidden());
    // The hidden tab comes back with another source: refreshing hides and shows the same buttons
    // and does not rebuild the row.
    bar.refreshDestinationTabVisibility(CatalogType::GooglePhotos);
    EXPECT_FALSE(button(0)->isHidden());
    EXPECT_FALSE(button(1)->isHidden());
    bar.updateDestinationTabSpacing(2000);
    EXPECT_EQ(bar.tabLayout()->spacing(), 120);
}

TEST_F(TabsFixture, AClickPublishesTheKindItsNameHolds) {
    build({{CatalogType::Lightroom, 0}, {CatalogType::FileSystem, 1}});
    button(1)->click();
    EXPECT_EQ(published, std::vector<CatalogType>{CatalogType::FileSystem});
    EXPECT_EQ(idles, 1);
    // None of these names publishes anything. "15" is a proper number and still refused, and "2x"
    // begins with Lightroom's number, so reading only the leading digits would publish a kind.
    // Every click still returns to idle: one before and four here make 5.
    for (const char* name : {"15", "abc", "2x", ""}) {
        button(0)->setObjectName(QString::fromLatin1(name));
        button(0)->click();
    }
    EXPECT_EQ(published.size(), 1u);
    EXPECT_EQ(idles, 5);

    // A sender that is no button is logged and changes nothing.
    auto memory = std::make_shared<MemoryLogDestination>("tabs-test");
    memory->outputLevel = LogLevel::verbose;
    applicationLogger()->addDestination(memory);
    QObject stranger;
    // Unlike a button with a bad name, a sender that is no button does not return to idle either,
    // so the count stays at 5.
    bar.selectDestinationFormatTab(&stranger);
    // The logger is shared by the whole program, so the destination is taken out again by its
    // name. The shared pointer keeps the recorded lines readable afterwards.
    applicationLogger()->removeDestination("tabs-test");
    EXPECT_EQ(idles, 5);
    bool logged = false;
    for (const auto& line : memory->messages())
        logged = logged || line.find("unexpected sender for action : QObject") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(TabsFixture, SelectingATabMovesTheCursorAndTurnsThePage) {
    RecordingDelegate delegate;
    ConversionPageController pages;
    pages.parentDelegate = &delegate;
    pages.sourceCatalogType = CatalogType::Aperture;
    pages.types = {CatalogType::Lightroom, CatalogType::FileSystem};
    // The pages are in the same order as the tabs built below, so a tab's index is also the index
    // of its page.
    pages.setArrangedObjects({"Lightroom", "FileSystem", "BrowseViewController"});
    bar.conversionPageController = &pages;
    bar.resize(900, 60);
    build({{CatalogType::Lightroom, 0}, {CatalogType::FileSystem, 1}});
    bar.show();
    // Lets the layout place the row first; the tab's x read below would otherwise not be its final
    // one.
    QCoreApplication::processEvents();
    QPushButton* folderTab = button(1);
    // The cursor's x in the bar: the tab's x in the row plus the row's x in the bar, less 20. With
    // a tab at 175 in a row at 200 that is 355.
    const int target = folderTab->x() + bar.convertToHorizontalStackView()->x() - 20;

    bar.selectDestinationTab(CatalogType::FileSystem);
    EXPECT_EQ(bar.currentTabSelected, "FileSystem");
    clock.run(1);
    EXPECT_EQ(bar.lineTabCursor()->x(), target);
    EXPECT_EQ(pages.selectedIndex(), 1);

    // A kind without a tab key changes nothing.
    bar.selectDestinationTab(CatalogType::DXO);
    EXPECT_EQ(bar.currentTabSelected, "FileSystem");

    // In analysis only nothing moves.
    bar.analysisOnly = true;
    bar.selectDestinationTab(CatalogType::Lightroom);
    clock.run(1);
    EXPECT_EQ(bar.lineTabCursor()->x(), target);
    EXPECT_EQ(pages.selectedIndex(), 1);
    bar.analysisOnly = false;

    // With false the change is not animated: the page and the cursor are checked right away,
    // without running the clock.
    bar.showDestinationTab(bar.destinationTabContents.at("Lightroom"), false);
    EXPECT_EQ(pages.selectedIndex(), 0);
    EXPECT_EQ(bar.lineTabCursor()->x(), button(0)->x() + bar.convertToHorizontalStackView()->x() - 20);

    // A wider window re-centres the row after the choice: the cursor stays under the chosen tab.
    const int before = bar.convertToHorizontalStackView()->x();
    bar.resize(1500, 60);
    QCoreApplication::processEvents();
    // Makes sure that the row really moved; had it stayed, the cursor check below would pass
    // without the bar having followed anything.
    ASSERT_NE(bar.convertToHorizontalStackView()->x(), before);
    EXPECT_EQ(bar.lineTabCursor()->x(), button(0)->x() + bar.convertToHorizontalStackView()->x() - 20);
}

// Issue list -----------------------------------------------------------------------------------------

std::shared_ptr<CatalogCreatorResult> resultWith(std::vector<CatalogCreatorIssueCategory> categories) {
    auto result = std::make_shared<CatalogCreatorResult>(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    for (auto category : categories) {
        result->addIssue(category, CatalogCreatorIssueSubCategory::info("first"),
                         CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "a.jpg"));
        result->addIssue(category, CatalogCreatorIssueSubCategory::message("second"),
                         CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "a.jpg"));
        result->addIssue(category, CatalogCreatorIssueSubCategory::message("second"),
                         CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "a.jpg"));
    }
    return result;
}

TEST(ConversionIssueTableTests, RowsShowEachCategoryAndTheListHidesWhenEmpty) {
    ManualClock clock;
    ConversionIssueTable table;
    std::vector<bool> visibility;
    QObject::connect(&table, &ConversionIssueTable::resultListVisibilityChanged,
                     [&](bool visible) { visibility.push_back(visible); });
    // Having no result at all is a valid state and is handled like an empty one: no rows, null for
    // any row asked for, and a hidden list that has announced so through its signal.
    table.setResult(nullptr);
    EXPECT_EQ(table.numberOfRows(), 0u);
    EXPECT_EQ(table.viewForRow(0), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(table.isHidden());
    EXPECT_FALSE(visibility.back());

    table.setResult(
        resultWith({CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueCategory::timing}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(table.isHidden());
    EXPECT_TRUE(visibility.back());
    ASSERT_TRUE(table.existingRowView(1));
    EXPECT_EQ(table.existingRowView(2), nullptr);
    EXPECT_EQ(table.viewForRow(2), nullptr);
    CatalogCreatorResultCellView* row = table.existingRowView(0);
    // Rows follow the order of issueCategories(), not the order in which the issues were added, so
    // the expected name is looked up there.
    const auto categories = table.catalogCreatorResult()->issueCategories();
    EXPECT_EQ(row->issueCategoryName->text(),
              QString::fromStdString(catalog_creator_issue_category::localizedName(categories[0])).toUpper());
    // Three issues over two sub-categories.
    EXPECT_EQ(row->issueCountPerCategory->text(), "3");
    EXPECT_TRUE(row->issueCategoryDescription->text().contains(QStringLiteral("\r\n")));
    // A label left to guess its format could take issue text that looks like markup for rich text.
    EXPECT_EQ(row->issueCategoryDescription->textFormat(), Qt::PlainText);
    // The highlight panel is there from the start but fully transparent; it becomes visible when
    // the row is pointed out.
    EXPECT_EQ(row->backgroundView->alphaValue(), 0);
    EXPECT_EQ(row->backgroundView->color(), QColor(77, 77, 77));

    table.setResult(resultWith({}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(table.isHidden());
}

// Each counted row's number adds up to the count the page announces and opens its entries; a timing
// or usage note carries no number and no entries; one entry opens with "Show the item", never a bare
// number; a failed step's entry says what failed.
TEST(ConversionIssueTableTests, RowsCountTheIssuesTheyListAndNotesCountNone) {
    ManualClock clock;
    auto result = std::make_shared<CatalogCreatorResult>(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    result->addIssue(CatalogCreatorIssueCategory::catalogEdits,
                     CatalogCreatorIssueSubCategory::info("Slider values were carried over unmapped"),
                     CatalogObjectProxy::named(CatalogObjectProxy::Kind::adjustment, "Lightroom → Photos"));
    // Both failures end up in one category, which gives the row with 2 items. One has a subject
    // and the other none, so the two wordings of an entry are both covered: with the album's name,
    // and with just "a step of the conversion".
    result->addTaskFailure(TaskSubject{TaskSubject::Kind::album, "Trip"}, "AlbumCreationTask", "refused");
    result->addTaskFailure(std::nullopt, "CounterTask", "no counter");
    result->timingSummary(Date::now(), "Lightroom");
    ConversionIssueTable table;
    table.setResult(result);
    QCoreApplication::processEvents();
    const auto categories = result->issueCategories();
    ASSERT_EQ(table.numberOfRows(), 3u);
    for (std::size_t row = 0; row < categories.size(); ++row) {
        CatalogCreatorResultCellView* cell = table.existingRowView(row);
        ASSERT_TRUE(cell);
        const auto category = categories[row];
        SCOPED_TRACE(catalog_creator_issue_category::localizedName(category));
        if (category == CatalogCreatorIssueCategory::timing) {
            // The number is left empty and not "0", because a note is not a count of anything.
            EXPECT_EQ(cell->issueCountPerCategory->text(), "");
            EXPECT_TRUE(cell->showItemsButton->isHidden());
            continue;
        }
        EXPECT_FALSE(cell->showItemsButton->isHidden());
        if (category == CatalogCreatorIssueCategory::catalogEdits) {
            EXPECT_EQ(cell->issueCountPerCategory->text(), "1");
            EXPECT_EQ(cell->showItemsButton->text(), "Show the item");
        } else {
            EXPECT_EQ(cell->issueCountPerCategory->text(), "2");
            EXPECT_EQ(cell->showItemsButton->text(), "Show the 2 items");
            EXPECT_EQ(cell->issueItems->text(),
                      "The album 'Trip' could not be written: refused\nA step of the "
                      "conversion failed: no counter");
            // The task names passed above, such as "AlbumCreationTask", are internal and must not
            // reach the page.
            EXPECT_FALSE(cell->issueItems->text().contains(QStringLiteral("Task")));
        }
    }
    // One edit and two failures; the timing note adds nothing.
    EXPECT_EQ(countedIssues(*result), 3);
}

TEST(ConversionIssueTableTests, PointingOutARowHighlightsItAndBlinksItTheSecondTime) {
    ManualClock clock;
    ConversionIssueTable table;
    table.resize(400, 300);
    table.setResult(
        resultWith({CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueCategory::timing,
                    CatalogCreatorIssueCategory::catalogStructure}));
    QCoreApplication::processEvents();
    const auto categories = table.catalogCreatorResult()->issueCategories();
    const auto rowOf = [&](CatalogCreatorIssueCategory category) {
        // For a category that is not in the list this gives the number of rows, which is no valid
        // row.
        return static_cast<std::size_t>(std::find(categories.begin(), categories.end(), category) -
                                        categories.begin());
    };
    const std::size_t structure = rowOf(CatalogCreatorIssueCategory::catalogStructure);
    const std::size_t content = rowOf(CatalogCreatorIssueCategory::catalogContent);
    // Row 0 serves as the other row, whose highlight has to go out, so it must not be the one
    // pointed out.
    ASSERT_NE(structure, 0u);
    auto alpha = [&](std::size_t row) { return table.existingRowView(row)->backgroundView->alphaValue(); };

    // Lights row 0 by hand so that its fade can be watched. After 0.5 s both rows must be in
    // between, which shows that one fades out while the other fades in, and after 1.1 s both have
    // arrived.
    table.existingRowView(0)->backgroundView->setAlphaValue(1);
    table.showFacesIssues();
    clock.run(0.5);
    EXPECT_GT(alpha(structure), 0);
    EXPECT_LT(alpha(structure), 1);
    EXPECT_LT(alpha(0), 1);
    clock.run(0.6);
    EXPECT_EQ(alpha(structure), 1);
    EXPECT_EQ(alpha(0), 0);
    EXPECT_EQ(table.formerSelectedRowId, structure);

    // Again: the panel vanishes at once, then fades back in.
    table.showAlbumsIssues();
    EXPECT_EQ(alpha(structure), 0);
    clock.run(1.2);
    EXPECT_EQ(alpha(structure), 1);

    table.showVideosIssues();
    clock.run(1.2);
    EXPECT_EQ(alpha(content), 1);
    EXPECT_EQ(alpha(structure), 0);

    // A category without issues changes nothing.
    table.showIssues(CatalogCreatorIssueCategory::catalogEdits);
    clock.run(1.2);
    EXPECT_EQ(table.formerSelectedRowId, content);
    EXPECT_EQ(alpha(content), 1);
}

} // namespace
} // namespace quor
