/*
 * Checks four small controls: a step marker that cross-fades between an on and an off glyph, a
 * stack view that tells a delegate when the pointer enters or leaves, the conversion of a list of
 * path elements into a QPainterPath, and a flat pop-up button. The step test moves a manual clock,
 * the stack view test sends Qt events straight to the widget, and the button test paints the
 * widget before it reads sizes and colours.
 */
#include "ui-controls/FlatPopUpButton/BezierPath.h"
#include "ui-controls/FlatPopUpButton/FlatPopUpButtonCell.h"
#include "ui-controls/StackView/QuorStackView.h"
#include "ui-controls/Step/Step.h"
#include "ui-controls/tests/TestSupport.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace quor::uikit {
namespace {

using testing::ManualClockScope;

// Reads the animated opacity at an absolute clock time, so a test can look at a moment without
// moving the clock there.
double shown(const Step::Placeholder* placeholder, double time) {
    return placeholder->layer->presentationValue("opacity", time).toDouble();
}

TEST(StepTest, ANewStepIsOnAndCrossFadesInOneSecond) {
    ManualClockScope scope;
    Step step(QRect(0, 0, 18, 18));
    ASSERT_EQ(step.placeholderCount(), 2);
    EXPECT_EQ(step.circlePlaceHolderON()->size, QSizeF(18, 18));
    EXPECT_EQ(step.circlePlaceHolderON()->font.pointSizeF(), 11);
    EXPECT_EQ(step.circlePlaceHolderON()->font.weight(), QFont::Thin);
    EXPECT_EQ(step.circlePlaceHolderON()->glyph, QString::fromUtf16(u"\u26AA\uFE0F"));
    EXPECT_TRUE(step.status());
    // The on glyph is fully visible at time 0 already, while the off glyph needs the first second
    // to fade from 1 to 0.
    EXPECT_DOUBLE_EQ(shown(step.circlePlaceHolderON(), 0), 1);
    EXPECT_DOUBLE_EQ(shown(step.circlePlaceHolderOFF(), 0.5), 0.5); // the off glyph fades out
    // Ends the first fade, so the next one starts at 1 and 1.5 is its middle.
    scope.clock.advance(1);

    step.setStatus(false);
    EXPECT_DOUBLE_EQ(shown(step.circlePlaceHolderON(), 1.5), 0.5);
    EXPECT_DOUBLE_EQ(shown(step.circlePlaceHolderOFF(), 1.5), 0.5);
    scope.clock.advance(1);
    EXPECT_DOUBLE_EQ(shown(step.circlePlaceHolderON(), scope.clock.now()), 0);
    EXPECT_DOUBLE_EQ(shown(step.circlePlaceHolderOFF(), scope.clock.now()), 1);

    step.setStepSize(20);
    EXPECT_EQ(step.circlePlaceHolderOFF()->font.pointSizeF(), 16);
    EXPECT_EQ(step.circlePlaceHolderOFF()->size, QSizeF(18, 18));
    step.setStrokeColor(Qt::red);
    EXPECT_EQ(step.circlePlaceHolderON()->color, QColor(Qt::red));
    step.setup(); // again: no new placeholders, on again
    EXPECT_EQ(step.placeholderCount(), 2);
    EXPECT_TRUE(step.status());
}

class StackDelegate : public QObject, public QuorStackViewActionDelegate {
public:
    // One list for both kinds of call, so the order of enter and exit is checked as well as the
    // tags.
    std::vector<std::pair<char, qint64>> calls;
    void stackViewMouseEntered(qint64 tag) override { calls.push_back({'+', tag}); }
    void stackViewMouseExited(qint64 tag) override { calls.push_back({'-', tag}); }
};

// sendEvent delivers before it returns, so the event can live on the stack and the delegate's
// calls can be read right after.
void pointerAt(QWidget& widget, QPointF position) {
    QMouseEvent move(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     {});
    QCoreApplication::sendEvent(&widget, &move);
}

void pointerLeaves(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

TEST(QuorStackViewTest, ReportsEnterAndExitOfItsOwnAreaWithItsTag) {
    QuorStackView view(QRect(0, 0, 100, 20));
    pointerAt(view, {10, 10}); // no delegate yet: nothing
    pointerLeaves(view);
    auto* delegate = new StackDelegate;
    view.actionDelegate = delegate;
    pointerAt(view, {10, 10});
    pointerLeaves(view);
    EXPECT_EQ(delegate->calls, (std::vector<std::pair<char, qint64>>{{'+', -1}, {'-', -1}}));

    // Someone else's area on the same view does not reach the delegate.
    view.trackingAreas().add(QRectF(150, 0, 50, 20));
    // After growing, x = 170 lies in the foreign area from 150 to 200 but beyond the view's own
    // area, which keeps the width of 100 it had at creation.
    view.resize(200, 20);
    delegate->calls.clear();
    pointerAt(view, {170, 10}); // the grown part: outside the area made at creation
    EXPECT_TRUE(delegate->calls.empty());

    view.tagID = 4;
    pointerAt(view, {50, 10});
    EXPECT_EQ(delegate->calls, (std::vector<std::pair<char, qint64>>{{'+', 4}}));
    // Deleted while the pointer is still inside, so the leave below is one that would otherwise
    // have been reported.
    delete delegate;
    pointerLeaves(view); // a released delegate hears nothing (and nothing breaks)
}

TEST(BezierPathTest, ElementsConvertOneByOneAndUnknownKindsAreSkipped) {
    BezierPath path;
    path.move({0, 0});
    path.line({10, 0});
    path.line({10, 10});
    path.close();
    // An element of kind 7 in the middle shows that skipping it does not disturb the curve that
    // follows.
    path.elements.push_back({7, {}});
    path.curve({20, 20}, {12, 0}, {20, 8});
    const QPainterPath converted = ukCGPath(path);
    // move, line, line, (close adds a line back to the start), move, curve (three elements)
    ASSERT_GE(converted.elementCount(), 7);
    EXPECT_EQ(converted.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_EQ(QPointF(converted.elementAt(2)), QPointF(10, 10));
    EXPECT_EQ(QPointF(converted.elementAt(3)), QPointF(0, 0)); // closed
    const int last = converted.elementCount() - 1;
    // Counted from the end, because a move may stand between the close and the curve. QPainterPath
    // keeps a curve as first control point, second control point and end, while curve() here takes
    // the end first.
    EXPECT_EQ(converted.elementAt(last - 2).type, QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(converted.elementAt(last)), QPointF(20, 20)); // the end point is the third point
    EXPECT_TRUE(ukCGPath(BezierPath()).isEmpty());
}

TEST(FlatPopUpButtonCellTest, BezelColoursFollowTheCellsSituation) {
    struct Case {
        bool enabled, highlighted;
        ControlState state;
        QColor fill, stroke;
    };
    const QColor dark = QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
    const QColor light = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
    // The colour is taken by value, so dark and light stay opaque. An alpha of 0 keeps the grey
    // channels, which the equality check compares too.
    auto alpha = [](QColor c, double a) {
        c.setAlphaF(float(a));
        return c;
    };
    // The first row shows the precedence: disabled wins over both highlighted and on. Off and
    // mixed share their colours.
    const Case cases[] = {
        {false, true, ControlState::on, QColor::fromRgbF(0, 0, 0, 0.5f), dark},
        {true, true, ControlState::off, alpha(light, 0.5), Qt::white},
        {true, false, ControlState::on, alpha(dark, 0), light},
        {true, false, ControlState::off, alpha(dark, 0.5), QColor::fromRgbF(0.5f, 0.5f, 0.5f)},
        {true, false, ControlState::mixed, alpha(dark, 0.5), QColor::fromRgbF(0.5f, 0.5f, 0.5f)},
    };
    for (const auto& c : cases) {
        const auto colors = popUpBezelColors(c.enabled, c.highlighted, c.state);
        EXPECT_EQ(colors.fill, c.fill);
        EXPECT_EQ(colors.stroke, c.stroke);
    }
}

TEST(FlatPopUpButtonCellTest, TheOutlineFollowsTheSizeAndTheArrowSitsAtTheRight) {
    FlatPopUpButtonCell cell;
    cell.addItems({"Folders", "Dates"});
    cell.resize(120, 24);
    cell.show();
    cell.grab(); // paints
    ASSERT_TRUE(cell.rightIcon());
    EXPECT_EQ(cell.rightIcon()->labelText(), QString(QChar(0xf107)));
    // The outline runs through pixel centres, from 0.5 to 119.5, so its width is 120 - 1 = 119.
    EXPECT_EQ(cell.outline().boundingRect(), QRectF(0.5, 0.5, 119, 23));
    const QRect arrow = cell.rightIcon()->geometry();
    // QRect::right() is left + width - 1, so 1 is added to get the real edge: 115, which is 5
    // short of the button's width.
    EXPECT_EQ(arrow.right() + 1, 120 - 5);
    EXPECT_NEAR(arrow.center().y(), 24 / 2 + 1, 1);
    const QColor firstStroke = cell.rightIcon()->textColor();

    cell.resize(200, 30);
    cell.setEnabled(false);
    cell.grab(); // paints
    EXPECT_EQ(cell.outline().boundingRect(), QRectF(0.5, 0.5, 199, 29));
    EXPECT_EQ(cell.bezelColors().stroke, QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3));
    EXPECT_EQ(cell.rightIcon()->textColor(), firstStroke); // the arrow keeps its first colour
    EXPECT_EQ(cell.rightIcon()->geometry().right() + 1, 200 - 5);
}

} // namespace
} // namespace quor::uikit
