/*
 * Drives the component selector with keys, clicks, wheel steps and direct calls, and compares the
 * questions and reports its delegate logs with the expected ones. Selector builds a controller
 * with a logging client; after an action a test usually calls settle() to let animations finish,
 * then take() to read and empty the log for the next step. Two kinds of state are checked side by
 * side: the isSelected flag of the items, and the controller's record of current and former
 * positions, which can differ after a refusal. The former position starts at 0, so the first item
 * is asked about even when it was never selected.
 */
#include "ui-controls/ComponentSelector/ComponentSelectorController.h"
#include "ui-controls/Foundation/NotificationCenter.h"
#include "ui-controls/tests/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quor::uikit {
namespace {

using testing::ManualClockScope;

// The client: logs every question and report, and answers as told.
class Client : public QObject, public ComponentSelectorDelegate {
public:
    // "ask A 1" is a question about selecting A, "ask A 0" one about deselecting it, and "did [A]"
    // a report of the selection. Labels in a report are joined without a separator, so tests that
    // read the log use single letters.
    std::vector<std::string> log;
    // The answer to every question until a test changes it. The question is logged before the
    // answer is given, so refused changes show up in the log too.
    bool allow = true;
    int nextRequests = 0, previousRequests = 0;

    static std::string name(ComponentSelectorItemView* item) {
        return item && item->contentData() ? item->contentData()->label.toStdString() : "?";
    }
    void selectionDidChange(const std::vector<ContentData>& selected) override {
        std::string entry = "did [";
        for (const auto& c : selected)
            entry += c.label.toStdString();
        log.push_back(entry + "]");
    }
    bool shouldChangeSelection(ComponentSelectorItemView* item, bool selected) override {
        log.push_back("ask " + name(item) + (selected ? " 1" : " 0"));
        return allow;
    }
    void scrollToNextComponent() override { ++nextRequests; }
    void scrollToPreviousComponent() override { ++previousRequests; }
    // Returns the log and leaves it empty, so an expectation covers just what happened since the
    // previous take().
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

// Without a uuid the label serves as one. Two contents with the same label therefore count as the
// same component, and appending content("A") a second time updates the first A instead of adding
// an item.
ContentData content(const QString& label, const QString& uuid = {}) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(100, 150, 200));
    return ContentData{image, label, "sub " + label, uuid.isEmpty() ? label : uuid,
                       QVariant(label + "-payload")};
}

// Moves the clock 40 × 0.05 = 2 s on. Small steps, unlike one jump, also give time to an animation
// that starts when another one ends.
void settle(ManualAnimationClock& clock) {
    for (int i = 0; i < 40; ++i)
        clock.advance(0.05);
}

// The clock scope comes first and the controller last, so the clock is in place before the
// controller is built, and the client outlives the controller that points to it. The mode and the
// delegate are set before the view loads, and the items are added after it without a fade.
struct Selector {
    ManualClockScope scope;
    Client client;
    ComponentSelectorController controller;
    explicit Selector(std::initializer_list<const char*> labels, SelectionMode mode = {}) {
        controller.resize(600, 300);
        controller.settings.selectionMode = mode;
        controller.delegate = &client;
        controller.loadViewIfNeeded();
        for (const char* label : labels)
            controller.appendComponent(content(label), false);
    }
    ComponentSelectorItemView* item(int p) { return controller.componentView(p); }
    // Reads the flags of the item views themselves, independently of the controller's own record
    // in currentSelection().
    std::vector<bool> flags() {
        std::vector<bool> f;
        for (auto* v : controller.componentViews())
            f.push_back(v->isSelected);
        return f;
    }
};

using Log = std::vector<std::string>;

TEST(ComponentSelectorTest, ArrowsMoveOneItemWithoutWrapping) {
    Selector s({"A", "B", "C"});
    s.controller.keyDown(Qt::Key_Right); // nothing selected: the first item
    settle(s.scope.clock);
    EXPECT_EQ(s.client.take(), (Log{"ask A 1", "did [A]"}));
    EXPECT_EQ(s.controller.currentSelection(), std::vector<int>{0});

    s.controller.keyDown(Qt::Key_Right);
    // Checked before the clock moves: the flags change with the key press itself.
    EXPECT_EQ(s.flags(), (std::vector<bool>{false, true, false}));
    settle(s.scope.clock);
    // The former item is asked once when B is asked and once more when B reports.
    EXPECT_EQ(s.client.take(), (Log{"ask A 0", "ask B 1", "ask A 0", "did [B]"}));
    EXPECT_EQ(s.controller.currentSelection(), std::vector<int>{1});
    // Moving from A to B leaves A's position, 0, as the former one.
    EXPECT_EQ(s.controller.formerSelectedViewIndex(), 0);

    s.controller.keyDown(Qt::Key_Right);
    settle(s.scope.clock);
    s.client.take();
    s.controller.keyDown(Qt::Key_Right); // on the last item: nothing
    settle(s.scope.clock);
    EXPECT_TRUE(s.client.take().empty());
    EXPECT_EQ(s.controller.currentSelection(), std::vector<int>{2});

    // This selector has its own clock scope inside that of s, so from here on t.scope.clock is the
    // one to move.
    Selector t({"A", "B", "C"});
    t.controller.keyDown(Qt::Key_Left); // nothing selected: the last item
    settle(t.scope.clock);
    // The former position starts at 0, so the first item is asked about too.
    EXPECT_EQ(t.client.take(), (Log{"ask A 0", "ask C 1", "ask A 0", "did [C]"}));
    // Two presses without a pause take the selection from C over B to A; the second need not wait
    // for the first one's animation.
    t.controller.keyDown(Qt::Key_Left);
    t.controller.keyDown(Qt::Key_Left);
    settle(t.scope.clock);
    t.client.take();
    t.controller.keyDown(Qt::Key_Left); // on the first item: nothing
    settle(t.scope.clock);
    EXPECT_TRUE(t.client.take().empty());
    EXPECT_EQ(t.controller.currentSelection(), std::vector<int>{0});
}

TEST(ComponentSelectorTest, AClickSelectsAndARefusalStillMovesTheRecord) {
    Selector s({"A", "B", "C"});
    s.controller.selectComponent(0);
    settle(s.scope.clock);
    EXPECT_EQ(s.client.take(), (Log{"ask A 1", "did [A]"}));

    QTest::mouseClick(s.item(1), Qt::LeftButton, {}, QPoint(60, 100));
    settle(s.scope.clock);
    // The click made B the former position before B reported, so A is asked once.
    EXPECT_EQ(s.client.take(), (Log{"ask A 0", "ask B 1", "did [B]"}));
    EXPECT_EQ(s.flags(), (std::vector<bool>{false, true, false}));

    // Clicking the selected item again changes no item and reports nothing.
    QTest::mouseClick(s.item(1), Qt::LeftButton, {}, QPoint(60, 100));
    settle(s.scope.clock);
    EXPECT_TRUE(s.client.take().empty());
    EXPECT_EQ(s.controller.currentSelection(), std::vector<int>{1});

    // Both questions are now answered with no: B may not go and C may not come, so the flags stay
    // as they were. currentSelection() still moves to 2, so after a refusal the flags tell what is
    // selected, not the record.
    s.client.allow = false;
    QTest::mouseClick(s.item(2), Qt::LeftButton, {}, QPoint(60, 100));
    settle(s.scope.clock);
    EXPECT_EQ(s.client.take(), (Log{"ask B 0", "ask C 1"}));
    EXPECT_EQ(s.flags(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(s.controller.currentSelection(), std::vector<int>{2}); // the record moved all the same
}

TEST(ComponentSelectorTest, ProgrammaticSelectionAndResets) {
    Selector s({"A", "B", "C"});
    // Three calls leave a single "ask C 1" in the log: neither the repeated position nor position
    // 7 reaches the delegate.
    s.controller.selectComponent(2);
    s.controller.selectComponent(2); // already selected: nothing
    s.controller.selectComponent(7); // outside: nothing
    settle(s.scope.clock);
    // The former position is still 0: the first item is asked about when C reports and when C goes.
    EXPECT_EQ(s.client.take(), (Log{"ask C 1", "ask A 0", "did [C]"}));

    // Deselecting one item asks but sends no report, whereas deselectAll() below ends with "did
    // []".
    s.controller.deselectComponent(2);
    settle(s.scope.clock);
    EXPECT_EQ(s.client.take(), (Log{"ask A 0", "ask C 0"}));
    EXPECT_TRUE(s.controller.currentSelection().empty());

    s.controller.selectComponent(1);
    settle(s.scope.clock);
    s.client.take();
    s.controller.deselectAll(); // every item is asked, selected or not
    settle(s.scope.clock);
    EXPECT_EQ(s.client.take(), (Log{"ask A 0", "ask B 0", "ask C 0", "did []"}));

    s.controller.selectComponent(0);
    settle(s.scope.clock);
    s.client.take();
    // The checks follow without settling, so flags and indices must be cleared by the time the
    // call returns.
    s.controller.resetSelection(); // no question, no report
    EXPECT_TRUE(s.client.take().empty());
    EXPECT_EQ(s.flags(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(s.controller.selectedIndices().empty());
}

TEST(ComponentSelectorTest, RemovalClearsTheSelectionAndReportsTwice) {
    Selector s({"A", "B", "C"});
    s.controller.selectComponent(0);
    settle(s.scope.clock);
    s.client.take();
    // The selection is reset before the item goes: C is still among those asked, although it is
    // the one removed. The log is read without settling, so both reports come during the call.
    s.controller.removeComponent(2, true);
    EXPECT_EQ(s.client.take(), (Log{"ask A 0", "ask B 0", "ask C 0", "did []", "did []"}));
    ASSERT_EQ(s.controller.componentViews().size(), 2u);
    // Position 9 removes nothing, yet the selection is still cleared. A caller that passes a wrong
    // index loses the selection all the same.
    s.controller.removeComponent(9, true); // outside the list: the same reset and reports
    EXPECT_EQ(s.client.take(), (Log{"ask A 0", "ask B 0", "did []", "did []"}));
    EXPECT_EQ(s.controller.componentViews().size(), 2u);
    EXPECT_TRUE(s.controller.shouldResetSelection(-4));
}

TEST(ComponentSelectorTest, ContentsAreUpdatedByUuidAndPurged) {
    Selector s({"A", "B", "C"});
    auto* b = s.item(1);
    // Refreshing works by marking and sweeping: mark all items, announce the current contents
    // again, then purge what is still marked. An update through a known uuid takes the mark off.
    for (auto* item : s.controller.componentViews())
        item->toBePurged = true;
    s.controller.appendComponent(content("Bee", "B"), true); // same uuid: updated in place, no fade
    s.controller.appendComponent(content("A"), true);
    s.controller.appendComponent(content("D"), false);
    ASSERT_EQ(s.controller.componentViews().size(), 4u);
    // The view itself is kept and just filled anew, so pointers to it stay valid across an update.
    EXPECT_EQ(s.item(1), b);
    EXPECT_EQ(b->mainLabel()->text(), "Bee");
    EXPECT_EQ(b->alphaValue(), 1);
    EXPECT_EQ(s.controller.componentView(QString("B")), b);
    s.client.take();
    // C is the one item still marked, so A, B and D remain and D moves from position 3 to 2.
    s.controller.purgeComponents(true); // only C was not announced again
    ASSERT_EQ(s.controller.componentViews().size(), 3u);
    EXPECT_EQ(s.item(2)->contentData()->label, "D");
    EXPECT_FALSE(s.client.take().empty());
    s.controller.purgeComponents(true); // nothing marked: nothing happens
    EXPECT_TRUE(s.client.take().empty());

    // The payload comes back untouched; positions outside the list are taken to the nearest end.
    s.controller.insertComponent(content("Z"), 99, false);
    s.controller.insertComponent(content("Y"), -3, false);
    EXPECT_EQ(s.item(0)->contentData()->label, "Y");
    EXPECT_EQ(s.item(4)->contentData()->label, "Z");
    s.controller.selectComponent(4);
    settle(s.scope.clock);
    ASSERT_EQ(s.controller.selectedContents().size(), 1u);
    EXPECT_EQ(s.controller.selectedContents()[0].data, QVariant("Z-payload"));
}

TEST(ComponentSelectorTest, ASingleItemIsCentredInTheWideRow) {
    Selector s({"A"});
    auto* a = s.item(0);
    // The space before the items is five view widths, 5 × 600 = 3000, which puts the first item at
    // 3040. Without such room a lone item could not be scrolled to the middle.
    const int spacer = 5 * 600;
    EXPECT_EQ(a->geometry().x(), spacer + 40);
    s.controller.centerContent(false);
    QRect visible = s.controller.visibleRect();
    EXPECT_NEAR(a->geometry().center().x() + 0.5, visible.center().x() + 0.5, 1);
    EXPECT_NEAR(s.controller.distanceFromCenter(a), 0, 1);

    // Scrolls far away first; otherwise the item would already be centred and the animation would
    // have no distance to cover.
    s.controller.scrollView()->horizontalScrollBar()->setValue(0);
    s.controller.scrollToItem(a, true); // animated: 0.3 s
    // After 0.1 s of 0.3 s the item must still be clearly off centre, which shows that the scroll
    // did not jump. After 0.4 s in all it has arrived.
    s.scope.clock.advance(0.1);
    EXPECT_GT(s.controller.distanceFromCenter(a), 10);
    s.scope.clock.advance(0.3);
    EXPECT_NEAR(s.controller.distanceFromCenter(a), 0, 1);

    Selector multiple({"A"}, SelectionMode{true, false});
    // The bar starts at 0 and must still be there afterwards, since scrollToItem() does nothing in
    // this mode.
    multiple.controller.scrollView()->horizontalScrollBar()->setValue(0);
    multiple.controller.scrollToItem(multiple.item(0), false); // not in multiple-selection mode
    EXPECT_EQ(multiple.controller.scrollView()->horizontalScrollBar()->value(), 0);
}

TEST(ComponentSelectorTest, PressingShrinksThePictureWhileThePointerIsInside) {
    Selector s({"A"});
    auto* a = s.item(0);
    const QRectF rest = a->pictureRect();
    // The picture reaches beyond the item: it starts 20 to the left of the item's own edge.
    EXPECT_EQ(rest, QRectF(-20, 0, 160, 160));
    a->pressAt(QPointF(50, 50));
    settle(s.scope.clock);
    // Pressing takes 3 off each side, so 160 becomes 154. Dragging out gives the full size back
    // while the button is still held.
    EXPECT_EQ(a->pictureRect(), rest.adjusted(3, 3, -3, -3));
    a->dragTo(QPointF(500, 50));
    settle(s.scope.clock);
    EXPECT_EQ(a->pictureRect(), rest);
    // There is no settle() between drag and release, so the release meets an animation that has
    // just begun. It must still end at the resting size, and it selects the item because the
    // pointer is inside.
    a->dragTo(QPointF(50, 50));
    a->releaseAt(QPointF(50, 50)); // released at once, during the shrink: back to rest all the same
    settle(s.scope.clock);
    EXPECT_EQ(a->pictureRect(), rest);
    EXPECT_TRUE(a->isSelected);

    // A fresh selector, because the first item is selected by now. A release outside restores the
    // picture without asking the delegate anything.
    Selector t({"A"});
    t.item(0)->pressAt(QPointF(50, 50));
    t.item(0)->dragTo(QPointF(500, 50));
    t.item(0)->releaseAt(QPointF(500, 50));
    settle(t.scope.clock);
    EXPECT_EQ(t.item(0)->pictureRect(), rest);
    EXPECT_FALSE(t.item(0)->isSelected);
    EXPECT_TRUE(t.client.take().empty());
}

TEST(ComponentSelectorTest, ASelectedItemLiftsItsShadow) {
    Selector s({"A", "B"});
    s.controller.selectComponent(1);
    settle(s.scope.clock);
    // The selected item's shadow is moved by 40; the other item keeps its offset of zero, and
    // deselecting brings the first one back to it.
    EXPECT_EQ(s.item(1)->shadowOffset(), QSizeF(0, -40));
    EXPECT_EQ(s.item(0)->shadowOffset(), QSizeF(0, 0));
    s.controller.deselectComponent(1);
    settle(s.scope.clock);
    EXPECT_EQ(s.item(1)->shadowOffset(), QSizeF(0, 0));

    // A new item fades in; its shadow drops and comes back.
    s.controller.appendComponent(content("C"), true);
    auto* c = s.item(2);
    // An item added with animation starts fully transparent, so it must not be taken for visible
    // until the clock has moved.
    EXPECT_EQ(c->alphaValue(), 0);
    settle(s.scope.clock);
    EXPECT_EQ(c->alphaValue(), 1);
    EXPECT_EQ(c->shadowOffset(), QSizeF(0, 0));
}

TEST(ComponentSelectorScrollViewTest, OneRequestPerWheelStepAndPerGesture) {
    Client client;
    ComponentSelectoreScrollView view;
    // The first argument tells a gesture (true) from a wheel step (false). Even with no delegate
    // to call, the step must run through and leave the gate open.
    view.scrollWheel(false, 0, 1, Qt::NoScrollPhase); // no delegate: only the gate moves
    EXPECT_TRUE(view.readyToWaitForNextEvent);
    view.delegate = &client;
    // A positive vertical step asks for the next component, a negative one for the previous, and a
    // step of zero for neither.
    view.scrollWheel(false, 0, 120, Qt::NoScrollPhase);
    view.scrollWheel(false, 0, -120, Qt::NoScrollPhase);
    view.scrollWheel(false, 0, 0, Qt::NoScrollPhase);
    EXPECT_EQ(client.nextRequests, 1);
    EXPECT_EQ(client.previousRequests, 1);

    // A swipe to the left: one next request for the whole gesture, momentum included.
    view.scrollWheel(true, -4, 0, Qt::ScrollBegin);
    view.scrollWheel(true, -9, 0, Qt::ScrollUpdate);
    view.scrollWheel(true, -3, 0, Qt::ScrollMomentum);
    view.scrollWheel(true, 0, 0, Qt::ScrollMomentum); // no delta: nothing, but the phase is kept
    EXPECT_EQ(view.momentumPhase, Qt::ScrollMomentum);
    EXPECT_EQ(client.nextRequests, 2);
    // The end of the gesture opens the gate even though it brings no movement. Without this the
    // following swipe would be ignored.
    view.scrollWheel(true, 0, 0, Qt::ScrollEnd);
    EXPECT_TRUE(view.readyToWaitForNextEvent);
    // A swipe the other way, with a positive horizontal delta, asks for the previous component. No
    // end phase follows, so the gate is left closed for the wheel step below.
    view.scrollWheel(true, 5, 0, Qt::ScrollBegin);
    view.scrollWheel(true, 5, 0, Qt::ScrollUpdate);
    EXPECT_EQ(client.previousRequests, 2);
    view.scrollWheel(false, 0, 120, Qt::NoScrollPhase); // a wheel step opens the gate again
    EXPECT_TRUE(view.readyToWaitForNextEvent);
    EXPECT_EQ(client.nextRequests, 3);

    // A real event with an angle delta of 120 and no pixel delta must take the same path as the
    // direct calls. It is sent to the viewport, where a Qt scroll area receives its wheel events.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(client.nextRequests, 4);
}

TEST(ComponentSelectorScrollViewTest, TheSelectorViewPostsResizeWhenItsRectangleChanges) {
    ManualClockScope scope;
    ComponentSelectorView view;
    view.resize(100, 50);
    QObject receiver;
    int posts = 0;
    NotificationCenter::defaultCenter().addObserver(&receiver, "resize", [&](QObject* sender) {
        EXPECT_EQ(sender, &view);
        ++posts;
    });
    QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
    // The first drawing sets the rectangle without a post, and the second finds it unchanged.
    // Drawing just the left half then gives a different rectangle, and one post.
    view.render(&image);
    view.render(&image);
    EXPECT_EQ(posts, 0);
    view.render(&image, QPoint(), QRegion(0, 0, 50, 50));
    EXPECT_EQ(posts, 1);
    // The lambda refers to local variables, so it must be removed before they go. It would also
    // hear the post made by hand below, whose sender is null, and fail its check on the sender.
    NotificationCenter::defaultCenter().removeObserver(&receiver);

    // The controller re-centres on the current item when it hears it.
    Selector s({"A", "B", "C"});
    s.controller.selectComponent(2);
    settle(s.scope.clock);
    s.controller.scrollView()->horizontalScrollBar()->setValue(0);
    // Posted without a sender: the controller has to react to the name alone and bring item 2 back
    // to the middle.
    NotificationCenter::defaultCenter().post("resize", nullptr);
    EXPECT_NEAR(s.controller.distanceFromCenter(s.item(2)), 0, 1);
}

TEST(ComponentSelectorTest, ArrowKeysActOnlyWithoutATextInputInFocus) {
    ManualClockScope scope;
    Client client;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    auto* button = new QPushButton("Go", &window);
    // The window owns the controller as its child. The window is declared after the client and the
    // clock, so the controller is gone before either of them.
    auto* controller = new ComponentSelectorController(&window);
    controller->setMinimumSize(600, 260);
    layout->addWidget(search);
    layout->addWidget(button);
    layout->addWidget(controller);
    window.resize(600, 340);
    controller->resize(600, 260);
    controller->delegate = &client;
    controller->loadViewIfNeeded();
    controller->appendComponent(content("A"), false);
    controller->appendComponent(content("B"), false);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus needs an active window. Where the platform does not grant one, the key checks below
    // would say nothing about the controller, so the test is skipped.
    if (!window.isActiveWindow()) {
        GTEST_SKIP() << "this platform does not activate windows";
    }
    search->setFocus();
    search->setText("abc");
    // Setting the text leaves the cursor at 3, behind "abc"; the key moves it to 2. Had the
    // selector taken the key, the cursor would have stayed and an item would be selected.
    QTest::keyClick(search, Qt::Key_Left);
    EXPECT_TRUE(controller->currentSelection().empty());
    EXPECT_EQ(search->cursorPosition(), 2); // the field got its key

    button->setFocus();
    // The key is sent to the button, not to the controller, and still selects A: the controller
    // picks up arrow keys meant for other widgets of its window.
    QTest::keyClick(button, Qt::Key_Right);
    EXPECT_EQ(controller->currentSelection(), std::vector<int>{0});
    // With Ctrl held the selection stays at 0; a plain arrow would have moved it to B at 1.
    QTest::keyClick(button, Qt::Key_Right, Qt::ControlModifier); // a shortcut: left alone
    EXPECT_EQ(controller->currentSelection(), std::vector<int>{0});
}

} // namespace
} // namespace quor::uikit
