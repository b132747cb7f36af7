/*
 * Drives a ButtonBarAccordion through a fake client that is its data source, collapse delegate and
 * action delegate at once, then checks what the bar built, showed and reported. A test calls
 * load() first, which connects the client and reloads the bar; it then toggles or clicks by button
 * id, moves the manual clock on, and reads the buttons and the recorded calls. Values read between
 * a toggle and the next clock step are those of an animation still under way. The last test does
 * without the bar and uses a content button alone.
 */
#include "ui-controls/Accordion/ButtonBarAccordion.h"
#include "ui-controls/Foundation/UIKitResources.h"
#include "ui-controls/tests/TestSupport.h"

#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace quor::uikit {
namespace {

using testing::ManualClockScope;

// Keeps the bar's calls in the order they came, so a test can compare whole vectors and catch a
// missing, extra or swapped call. The vectors grow until a test clears them, which is why phases
// is cleared after a step that only prepares the scene.
class Client : public QObject,
               public AccordionDataSource,
               public AccordionCollapseExpandDelegate,
               public AccordionActionDelegate {
public:
    std::vector<AccordionItem> items;
    std::vector<int> added;
    std::vector<CollapseStatus> phases;
    std::vector<ButtonBarAccordionButton*> actions;

    std::vector<AccordionItem> accordionItems(ButtonBarAccordion*) override { return items; }
    void didAddButton(int targetID) override { added.push_back(targetID); }
    void collapseStatusChanged(CollapseStatus status, ButtonBarAccordion*) override {
        phases.push_back(status);
    }
    void triggerAction(ButtonBarAccordionButton* item) override { actions.push_back(item); }
};

// The id is also written into the action descriptor, so a reported action can be traced to its
// button: content(21, "Redo") carries "action 21", which the click test looks for.
AccordionItem content(int id, const QString& caption) {
    return AccordionItem({}, {}, caption, ButtonKind::content, id, QString("action %1").arg(id),
                         QString("subject"));
}

// Two sections: A (10) with three actions, B (20) with two; one single icon button (30).
std::vector<AccordionItem> sections() {
    return {
        AccordionItem("convert", {content(11, "Convert"), content(12, "Open"), content(13, "Reveal")}, {},
                      ButtonKind::main, 10),
        AccordionItem("history", {content(21, "Redo"), content(22, "Report")}, {}, ButtonKind::main, 20),
        AccordionItem("info", {}, {}, ButtonKind::content, 30),
    };
}

// Member order matters. The clock scope is built before the bar and destroyed after it, and the
// client outlives the bar that is given pointers to it.
struct Accordion : ::testing::Test {
    ManualClockScope scope;
    Client client;
    ButtonBarAccordion bar;

    // The delegates are set before reloadData(), because the reload asks the client for its items
    // and the client is told of the buttons added. Set afterwards, the first load would find no
    // items.
    void load(std::vector<AccordionItem> items = sections()) {
        client.items = std::move(items);
        bar.collapseExpandDelegate = &client;
        bar.dataSourceDelegate = &client;
        bar.actionDelegate = &client;
        bar.reloadData();
    }
    // Needs sections() to be loaded, since bar.button() gives null for an unknown id and the
    // result is used at once. isHidden() reads the widget's own flag; isVisible() would be false
    // throughout, because the bar is never shown on screen. With section A open the count is 2:
    // one line each from 11 and 12, none from 13.
    int separatorsShown() {
        int shown = 0;
        for (int id : {11, 12, 13, 21, 22})
            for (QWidget* line : bar.button(id)->arrayOfLines)
                shown += line->isHidden() ? 0 : 1;
        return shown;
    }
};

TEST_F(Accordion, AnEmptyListMakesAnEmptyBar) {
    load({});
    EXPECT_TRUE(bar.accordionModel().empty());
    EXPECT_EQ(bar.requiredWidth(), 0);
    // Without a main button the id is -1, the same value that bar.button() answers with null.
    EXPECT_EQ(bar.mainButtonState(), std::make_pair(-1, false));
    EXPECT_TRUE(client.added.empty());
}

TEST_F(Accordion, LoadingBuildsButtonsSeparatorsAndWidth) {
    load();
    // The order is depth first: a main button, then its contents, then the next section.
    EXPECT_EQ(client.added, (std::vector<int>{10, 11, 12, 13, 20, 21, 22, 30}));
    EXPECT_EQ(bar.button(11)->arrayOfLines.size(), 1u);
    EXPECT_EQ(bar.button(12)->arrayOfLines.size(), 1u);
    EXPECT_TRUE(bar.button(13)->arrayOfLines.empty()); // two separators for three actions
    // The two main buttons give 100 and the five actions 40, so 140 is expected.
    EXPECT_EQ(bar.requiredWidth(), 50 * 2 + 8 * 5);    // the single icon button is not counted
    EXPECT_TRUE(bar.button(11)->isHidden());
    EXPECT_TRUE(bar.button(11)->isCollapsed());
    // A collapsed action is squeezed to a width of 2 as well as hidden; savedWidth holds the width
    // it gets back when its section opens.
    EXPECT_EQ(bar.button(11)->widthConstraint()->constant, 2);
    EXPECT_GT(bar.button(11)->savedWidth, 0);
    EXPECT_FALSE(bar.button(30)->isHidden());
    EXPECT_EQ(bar.button(30)->widthConstraint()->constant, 50);
    EXPECT_EQ(bar.button(-1), nullptr);
    EXPECT_EQ(bar.button(99), nullptr);
    // The second value is the collapsed flag: true here, false in the next test once section B is
    // open.
    EXPECT_EQ(bar.mainButtonState(), std::make_pair(20, true)); // the last main button of the model
}

TEST_F(Accordion, OpeningBWhileAIsOpenClosesAInTheSameAnimation) {
    load();
    bar.toggleCollapse(bar.button(10));
    // The animation lasts 0.2 s, so 0.3 s is enough for the opening to finish before the switch to
    // B begins.
    scope.clock.advance(0.3);
    ASSERT_FALSE(bar.button(10)->isCollapsed());
    EXPECT_FALSE(bar.button(11)->isHidden());
    EXPECT_EQ(separatorsShown(), 2);
    client.phases.clear();

    bar.toggleCollapse(bar.button(20));
    // The preparing phase is reported inside toggleCollapse(), before the clock moves. Closing A
    // adds no phase of its own, because a section stays open after the switch.
    EXPECT_EQ(client.phases, std::vector<CollapseStatus>{CollapseStatus::prepareAtLeastOneOpened});
    scope.clock.advance(0.1);
    // The alpha goes from 1.0 to 0.5 in 0.2 s, so after 0.1 s it is 1.0 − 0.5 × 0.1 / 0.2 = 0.75.
    EXPECT_NEAR(bar.button(10)->alphaValue(), 0.75, 1e-9); // half way to 0.5, linear
    scope.clock.advance(0.1);
    EXPECT_EQ(client.phases, (std::vector<CollapseStatus>{CollapseStatus::prepareAtLeastOneOpened,
                                                          CollapseStatus::endAtLeastOneOpened}));
    // The extra second would bring out a late or repeated end phase from either section.
    scope.clock.advance(1);
    EXPECT_EQ(client.phases.size(), 2u); // each phase once
    EXPECT_TRUE(bar.button(10)->isCollapsed());
    EXPECT_FALSE(bar.button(20)->isCollapsed());
    // A main button is dimmed to 0.5 while another section is open, and the open section's button
    // stays at full strength.
    EXPECT_DOUBLE_EQ(bar.button(10)->alphaValue(), 0.5);
    EXPECT_DOUBLE_EQ(bar.button(20)->alphaValue(), 1.0);
    for (int id : {11, 12, 13})
        EXPECT_TRUE(bar.button(id)->isHidden()) << id;
    for (int id : {21, 22}) {
        EXPECT_FALSE(bar.button(id)->isHidden()) << id;
        EXPECT_DOUBLE_EQ(bar.button(id)->alphaValue(), 1.0);
        EXPECT_DOUBLE_EQ(bar.button(id)->widthConstraint()->constant, bar.button(id)->savedWidth);
    }
    EXPECT_EQ(bar.mainButtonState(), std::make_pair(20, false));
}

TEST_F(Accordion, ClosingTheOpenSectionRestoresEveryMainButton) {
    load();
    bar.toggleCollapse(bar.button(10));
    scope.clock.advance(0.3);
    client.phases.clear();
    // The second toggle of the same button closes its section. With nothing open any more, neither
    // main button may stay dimmed.
    bar.toggleCollapse(bar.button(10));
    scope.clock.advance(0.3);
    EXPECT_EQ(client.phases,
              (std::vector<CollapseStatus>{CollapseStatus::prepareAllClosed, CollapseStatus::allClosed}));
    EXPECT_DOUBLE_EQ(bar.button(10)->alphaValue(), 1.0);
    EXPECT_DOUBLE_EQ(bar.button(20)->alphaValue(), 1.0);
    EXPECT_EQ(separatorsShown(), 0);
}

TEST_F(Accordion, CollapsingEverything) {
    load();
    bar.applyCollapseState(true); // nothing open: the preparing phase alone
    scope.clock.advance(0.3);
    EXPECT_EQ(client.phases, std::vector<CollapseStatus>{CollapseStatus::prepareAllClosed});

    bar.toggleCollapse(bar.button(20));
    scope.clock.advance(0.3);
    client.phases.clear();
    // No clock step comes before the checks, so the state must be final when the call returns.
    bar.applyCollapseState(false); // at once, silently
    EXPECT_TRUE(client.phases.empty());
    EXPECT_TRUE(bar.button(20)->isCollapsed());
    EXPECT_TRUE(bar.button(21)->isHidden());
    EXPECT_DOUBLE_EQ(bar.button(10)->alphaValue(), 1.0);

    // The silent collapse must leave the section able to open again. Closed with animation this
    // time, it reports both phases.
    bar.toggleCollapse(bar.button(20));
    scope.clock.advance(0.3);
    client.phases.clear();
    bar.applyCollapseState(true);
    scope.clock.advance(0.3);
    EXPECT_EQ(client.phases,
              (std::vector<CollapseStatus>{CollapseStatus::prepareAllClosed, CollapseStatus::allClosed}));
    EXPECT_TRUE(bar.button(21)->isHidden());
}

TEST_F(Accordion, ClicksGoToTheirDelegates) {
    load();
    // Tag and data are set on the bar after its buttons exist, and button 30 must still hand them
    // out.
    bar.setTag(7);
    bar.data = QString("row value");
    QTest::mouseClick(bar.button(30), Qt::LeftButton);
    ASSERT_EQ(client.actions.size(), 1u);
    EXPECT_EQ(client.actions[0], bar.button(30));
    EXPECT_EQ(client.actions[0]->accordionTag(), 7);
    EXPECT_EQ(client.actions[0]->accordionData().toString(), "row value");

    QTest::mouseClick(bar.button(20), Qt::LeftButton); // a main button toggles its section
    scope.clock.advance(0.3);
    EXPECT_FALSE(bar.button(20)->isCollapsed());
    QTest::mouseClick(bar.button(21), Qt::LeftButton);
    // The count goes from 1 to 2 although two buttons were clicked since: the click on main button
    // 20 toggles and is not reported as an action.
    ASSERT_EQ(client.actions.size(), 2u);
    EXPECT_EQ(client.actions[1]->accordionItem->actionDescriptor.toString(), "action 21");
    EXPECT_EQ(client.actions[1]->accordionItem->subject.toString(), "subject");
}

TEST_F(Accordion, ASectionWithoutContentDoesNothing) {
    load({AccordionItem("x", {}, {}, ButtonKind::main, 1)});
    // There is nothing to open, so the toggle leaves the button collapsed and sends neither a
    // preparing nor an end phase.
    bar.toggleCollapse(bar.button(1));
    scope.clock.advance(1);
    EXPECT_TRUE(client.phases.empty());
    EXPECT_TRUE(bar.button(1)->isCollapsed());
}

TEST_F(Accordion, ReloadingReplacesTheButtonsAndTheLaterDuplicateWins) {
    load({AccordionItem("a", {}, {}, ButtonKind::content, 5),
          AccordionItem("b", {}, {}, ButtonKind::content, 5)});
    // Both items carry id 5; a lookup finds the one that came later in the list. The pointer must
    // not be used after the next load, which replaces the buttons.
    ButtonBarAccordionButton* later = bar.button(5);
    EXPECT_EQ(later->accordionItem->iconName, "b");
    load(sections());
    // Deferred deletions wait for an event loop, and none runs here. Sending them by hand takes
    // buttons released that way out of children() before the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int buttons = 0;
    for (QObject* child : bar.accordion()->children())
        if (qobject_cast<ButtonBarAccordionButton*>(child))
            ++buttons;
    EXPECT_EQ(buttons, 8); // only the second load's
}

TEST_F(Accordion, SettingTheCollapsedStateRestylesOnlyOnAChange) {
    load();
    ButtonBarAccordionButton* action = bar.button(11);
    // 0.3 is a marker: a restyle would put the alpha back to 1.0, so a value still at 0.3 proves
    // that none took place.
    action->setAlphaValue(0.3);
    bar.setCollapsed(11, true); // already collapsed: no restyle
    EXPECT_DOUBLE_EQ(action->alphaValue(), 0.3);
    // The state may also be empty. Setting false after that must count as a change, restyle the
    // button and show it.
    bar.setCollapsed(11, std::nullopt);
    bar.setCollapsed(11, false);
    EXPECT_DOUBLE_EQ(action->alphaValue(), 1.0);
    EXPECT_FALSE(action->isHidden());
    // The button's own setter always restyles.
    action->setAlphaValue(0.3);
    action->setCollapsed(false);
    EXPECT_DOUBLE_EQ(action->alphaValue(), 1.0);
}

TEST_F(Accordion, TheToolTipFollowsItsOwnTrackingAreaOnly) {
    load();
    ButtonBarAccordionButton* info = bar.button(30);
    info->accordionItem->toolTipInfo = {"Info", "Catalog details"};
    info->setShowToolTip(true);
    info->setShowToolTip(true);
    EXPECT_EQ(info->trackingAreas().count(), 1u); // one area, over the bounds at the second call

    // This second area also covers the point (2, 2), so the pointer enters both; the tooltip has
    // to react to the button's own one.
    const TrackingArea* foreign = info->trackingAreas().add(QRectF(0, 0, 5, 5));
    (void)foreign;
    QPointF inside(2, 2);
    info->trackingAreas().pointerMoved(&inside);
    // At 0.5 s the tooltip is still waiting to appear; at 1.1 s in all it is fully opaque.
    scope.clock.advance(0.5);
    EXPECT_TRUE(info->tooltip().hasPendingShow());
    scope.clock.advance(0.6);
    EXPECT_EQ(info->tooltip().value("opacity").toDouble(), 1.0);
    EXPECT_EQ(info->tooltip().value("position").toPointF(), QPointF(-110, 15));
    EXPECT_EQ(info->tooltip().text().text, "Info\nCatalog details");
    // A null position means that the pointer has left. The opacity is 0 without another clock
    // step.
    info->trackingAreas().pointerMoved(nullptr);
    EXPECT_EQ(info->tooltip().value("opacity").toDouble(), 0.0);
}

TEST_F(Accordion, AContentButtonWithoutWidthRuleOnlyFades) {
    // Made without a bar, the button has no width rule. Expanding it then restores the alpha to
    // 1.0 but leaves it hidden.
    ButtonBarAccordionContentButton button(QRect(0, 0, 50, 30), content(1, "Open"));
    button.setText("Open");
    button.setAlphaValue(0);
    button.setHidden(true);
    button.setCollapsed(false);
    EXPECT_TRUE(button.isHidden());
    EXPECT_DOUBLE_EQ(button.alphaValue(), 1.0);
    // savedWidth is 1.2 times the text's width at 12 points: a text 30 wide gives 36. The
    // tolerance of 0.5 leaves room for rounding.
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    EXPECT_NEAR(button.savedWidth, 1.2 * QFontMetricsF(font).horizontalAdvance("Open"), 0.5);
}

} // namespace
} // namespace quor::uikit
