/*
 * Checks a FlatButton mostly through the values its layers hold, and in a few tests through a
 * rendered picture. value() gives what a layer was set to, while presentationValue() gives what it
 * shows at a chosen time, so a fade can be sampled halfway. The placing of title and icon is
 * tested alone with plain numbers. The PressedButton tests send mouse events and count calls of
 * the action; others use switchState() and the setters directly.
 */
#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/tests/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quor::uikit {
namespace {

using testing::colorNear;
using testing::halfOpaqueImage;
using testing::ManualClockScope;
using testing::renderTransparent;

// The time is passed in, so a test can ask for a moment ahead, such as 0.05 s after the release,
// without moving the clock.
QColor presented(Layer& layer, const char* key, double time) {
    return layer.presentationValue(key, time).value<QColor>();
}

TEST(FlatButtonLayoutTest, ImagePositionsPlaceIconAndTitle) {
    struct Case {
        ImagePosition position;
        QPointF icon;
        QPointF title;
    };
    // A button 100 × 30, an icon 16 × 16 whose layer stands at (3, 4), a title 40 × 14.
    const Case cases[] = {
        {ImagePosition::imageRight, {69, 7}, {2, 8}}, // gx = round(44 / 3) = 15
        {ImagePosition::imageLeft, {15, 7}, {54, 8}},
        // gy = round(0 / 3) = 0
        {ImagePosition::imageBelow, {42, 14}, {30, 2}},
        {ImagePosition::imageAbove, {42, 0}, {30, 14}},
        {ImagePosition::imageOnly, {3, 4}, {30, 8}},
        {ImagePosition::noImage, {3, 4}, {30, 8}},
        {ImagePosition::imageOverlaps, {3, 4}, {30, 8}},
    };
    for (const auto& c : cases) {
        // For imageRight the icon starts at 100 − 16 − 15 = 69 and is centred in height at (30 −
        // 16) / 2 = 7; for imageLeft it starts at the gap, 15. The last three cases leave the icon
        // where its layer stood, at (3, 4), and centre the title at (100 − 40) / 2 = 30 and (30 −
        // 14) / 2 = 8. The streamed number tells which position failed.
        const auto layout = layoutTitleAndIcon(c.position, {100, 30}, {40, 14}, QRectF(3, 4, 16, 16));
        EXPECT_EQ(layout.icon, QRectF(c.icon, QSizeF(16, 16))) << int(c.position);
        EXPECT_EQ(layout.title, QRectF(c.title, QSizeF(40, 14))) << int(c.position);
    }
    // Halves round away from zero: (31 − 16) / 2 = 7.5 → 8.
    EXPECT_EQ(
        layoutTitleAndIcon(ImagePosition::imageRight, {100, 31}, {40, 14}, QRectF(0, 0, 16, 16)).icon.y(), 8);
}

TEST(FlatButtonTest, ANewButtonHasBorderAndCornersButNoColours) {
    ManualClockScope scope;
    FlatButton button;
    EXPECT_EQ(button.layer().value("borderWidth").toDouble(), 1);
    EXPECT_EQ(button.layer().value("cornerRadius").toDouble(), 4);
    // An invalid value means that the colour was never set on the layer, which is not the same as
    // a transparent colour.
    EXPECT_FALSE(button.layer().value("backgroundColor").isValid());
    EXPECT_FALSE(button.layer().value("borderColor").isValid());
    EXPECT_FALSE(button.iconLayer().value("backgroundColor").isValid());
    EXPECT_TRUE(button.momentary());
    EXPECT_EQ(button.offAnimationDuration(), 0.1);
    // Properties are reachable by name, as a form would set them.
    EXPECT_TRUE(button.setProperty("activeBorderColor", QColor(Qt::red)));
    EXPECT_EQ(button.activeBorderColor(), QColor(Qt::red));
    // The button is off, so setting the active border colour does not show that colour. It does
    // make the button colour its layers, and the border, unset until now, takes the normal colour.
    EXPECT_EQ(button.layer().value("borderColor").value<QColor>(), button.borderColor()); // re-coloured
}

// The clock scope is declared before the button so that the button is built and destroyed under
// the manual clock.
struct PressedButton : ::testing::Test {
    ManualClockScope scope;
    FlatButton button{QRect(0, 0, 100, 30)};
    int actions = 0;
    QObject target;

    void SetUp() override {
        // Normal and active colours all differ, so a single colour read from a layer tells which
        // state is being shown.
        button.setBorderColor(QColor(0, 0, 0));
        button.setActiveBorderColor(QColor(200, 100, 0));
        button.setButtonColor(QColor(10, 10, 10));
        button.setActiveButtonColor(QColor(250, 250, 250));
        button.setTextColor(QColor(1, 2, 3));
        button.setActiveTextColor(QColor(4, 5, 6));
        button.setTarget(&target, [this](FlatButton* sender) {
            EXPECT_EQ(sender, &button);
            ++actions;
        });
        button.show();
    }
};

TEST_F(PressedButton, MomentaryPressShowsActiveColoursAtOnceAndReleaseFadesBackInATenth) {
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_TRUE(button.isOn());
    // Read at the moment of the press with no clock step in between: the active colours must be
    // there without a fade.
    EXPECT_EQ(presented(button.layer(), "borderColor", scope.clock.now()), QColor(200, 100, 0));
    EXPECT_EQ(presented(button.layer(), "backgroundColor", scope.clock.now()), QColor(250, 250, 250));
    EXPECT_EQ(button.titleLayer().value("foregroundColor").value<QColor>(), QColor(4, 5, 6));

    scope.clock.advance(1);
    // The clock stands still from here until the last step. The fade is sampled by adding to this
    // time.
    const double released = scope.clock.now();
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_FALSE(button.isOn());
    EXPECT_EQ(actions, 1);
    // The title colour changes at once; background and border over 0.1 s.
    EXPECT_EQ(button.titleLayer().value("foregroundColor").value<QColor>(), QColor(1, 2, 3));
    EXPECT_TRUE(colorNear(presented(button.layer(), "borderColor", released), QColor(200, 100, 0)));
    // Halfway from (200, 100, 0) to black is (100, 50, 0). The background goes from 250 to 10 and
    // passes (250 + 10) / 2 = 130 at the same moment.
    EXPECT_TRUE(colorNear(presented(button.layer(), "borderColor", released + 0.05), QColor(100, 50, 0)));
    EXPECT_TRUE(colorNear(presented(button.layer(), "borderColor", released + 0.1), QColor(0, 0, 0)));
    EXPECT_TRUE(
        colorNear(presented(button.layer(), "backgroundColor", released + 0.05), QColor(130, 130, 130)));
    scope.clock.advance(0.2);
    // At 0.2 s the fade of 0.1 s is over, but its animation is still attached. Finding an
    // animation on the layer therefore does not mean that a fade is still running.
    EXPECT_NE(button.layer().animation("borderColor"), nullptr); // holds its last frame
}

TEST_F(PressedButton, DraggingOutUndoesThePressAndComingBackRedoesIt) {
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 15));
    // During a drag the move event names no button of its own but reports the left one as held, so
    // it is built with NoButton and LeftButton. The point x = 150 lies outside the button, which
    // is 100 wide.
    QMouseEvent out(QEvent::MouseMove, QPointF(150, 15), button.mapToGlobal(QPointF(150, 15)), Qt::NoButton,
                    Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &out);
    // The state goes off as soon as the pointer leaves, not when the button is released, and the
    // release outside triggers no action.
    EXPECT_FALSE(button.isOn());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(button.isOn());

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 15));
    QCoreApplication::sendEvent(&button, &out);
    QMouseEvent back(QEvent::MouseMove, QPointF(40, 10), button.mapToGlobal(QPointF(40, 10)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &back);
    EXPECT_TRUE(button.isOn());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 10));
    // Leaving and coming back still makes one press, with one action at its release.
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(button.isOn());
}

TEST_F(PressedButton, AToggleStaysOnUntilTheNextClickAndNeedsALiveTarget) {
    button.setMomentary(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button.isOn());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(button.isOn());
    // The action runs on both clicks, the one that switches on and the one that switches off.
    EXPECT_EQ(actions, 2);

    // With a null target the callback is not called even though one is given, so the count stays
    // at 2.
    button.setTarget(nullptr, [this](FlatButton*) { ++actions; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(actions, 2);
}

TEST(FlatButtonTest, ADisabledButtonIsHalfTransparentAndLetsClicksThrough) {
    ManualClockScope scope;
    QWidget parent;
    parent.resize(200, 100);
    auto* button = new FlatButton(QRect(0, 0, 100, 30), &parent);
    button->setBorderWidthValue(0);
    button->setButtonColor(QColor(10, 10, 10));
    // childAt() finds visible children, so the parent has to be shown before the lookups below
    // mean anything.
    parent.show();
    button->setEnabled(false);
    EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
    // childAt() passes over widgets that are transparent for the mouse, and null means that no
    // child lies at the point.
    EXPECT_EQ(parent.childAt(10, 10), nullptr); // the click reaches the parent
    // Drawn at alpha 0.5: the background is half covering.
    EXPECT_NEAR(renderTransparent(*button).pixelColor(50, 15).alphaF(), 0.5, 0.02);
    button->setEnabled(true);
    EXPECT_EQ(parent.childAt(10, 10), button);
    EXPECT_NEAR(renderTransparent(*button).pixelColor(50, 15).alphaF(), 1.0, 0.02);
}

TEST(FlatButtonTest, TheAlternateIconShowsOnlyWhenOnAndTheGlowOnlyWithRadiusAndOpacity) {
    ManualClockScope scope;
    FlatButton button(QRect(0, 0, 60, 30));
    button.setOnAnimationDuration(0.2);
    // Normal and active icon colours differ, so the checks can tell which of the two a layer
    // shows.
    button.setIconColor(Qt::red);
    button.setActiveIconColor(Qt::blue);
    button.setImage(halfOpaqueImage(16));
    button.setAlternateImage(halfOpaqueImage(16));
    button.setImagePosition(ImagePosition::imageOnly);
    // Noted before the switch, so the check does not depend on what the shadow colour is at the
    // start.
    const QVariant glowBefore = button.containerLayer().value("shadowColor");

    button.switchState(true);
    // 0.3 s is longer than the turn-on time of 0.2 s, so the values read are those at the end of
    // the fade.
    scope.clock.advance(0.3);
    EXPECT_EQ(presented(button.iconLayer(), "backgroundColor", scope.clock.now()).alpha(), 0);
    EXPECT_EQ(presented(button.alternateIconLayer(), "backgroundColor", scope.clock.now()), QColor(Qt::blue));
    EXPECT_EQ(button.containerLayer().value("shadowColor"), glowBefore); // no glow asked for

    button.switchState(false);
    scope.clock.advance(0.3);
    EXPECT_EQ(presented(button.iconLayer(), "backgroundColor", scope.clock.now()), QColor(Qt::red));
    EXPECT_EQ(presented(button.alternateIconLayer(), "backgroundColor", scope.clock.now()).alpha(), 0);

    // Both values are needed for a glow. With them set, switching on gives the container's shadow
    // the active icon colour.
    button.setGlowRadius(4);
    button.setGlowOpacity(0.8f);
    button.switchState(true);
    scope.clock.advance(0.3);
    EXPECT_EQ(button.containerLayer().value("shadowColor").value<QColor>(), QColor(Qt::blue));
}

TEST(FlatButtonTest, TheIconIsAStencilInTheIconColour) {
    ManualClockScope scope;
    FlatButton button(QRect(0, 0, 40, 40));
    button.setImage(halfOpaqueImage(20));
    button.setImagePosition(ImagePosition::imageOnly);
    button.setBorderWidthValue(0);
    button.setOffAnimationDuration(0.05);
    button.setIconColor(QColor(0, 200, 0));
    // A new button is off, and switching to the current state changes nothing, so it has to go on
    // first for the turn-off to take place.
    button.switchState(true);
    button.switchState(false); // an animated turn-off colours the icon
    scope.clock.advance(1);
    const QImage image = renderTransparent(button);
    // The icon layer sits at (0, 0): its opaque half shows the icon colour, never the image's red.
    EXPECT_TRUE(colorNear(image.pixelColor(5, 10), QColor(0, 200, 0)));
    // With an icon of 20 × 20, x = 5 lies in the opaque half and x = 15 in the other, where the
    // icon colour must not show.
    EXPECT_FALSE(colorNear(image.pixelColor(15, 10), QColor(0, 200, 0)));
}

TEST(FlatButtonTest, PaddingIsAddedOnceAndTinySizesDrawNothing) {
    ManualClockScope scope;
    FlatButton button;
    button.setTitle("Convert");
    const QSize base = button.sizeHint();
    button.setHorizontalPadding(10);
    button.setVerticalPadding(4);
    // A horizontal padding of 10 widens the hint by 10 in all, not by 10 on each side.
    EXPECT_EQ(button.sizeHint(), base + QSize(10, 4));

    button.switchState(true);
    button.resize(0, 0);
    button.repaint(); // a size of nothing paints nothing, and does not fail
    EXPECT_EQ(button.size(), QSize(0, 0));
}

TEST(FlatButtonTest, SwitchingToTheCurrentStateChangesNothing) {
    ManualClockScope scope;
    FlatButton button;
    button.switchState(false);
    // The background is still unset, which shows that the call stopped before colouring the
    // layers.
    EXPECT_FALSE(button.layer().value("backgroundColor").isValid());
    // The mixed state is not the same as on: switching on from it must count as a change and apply
    // the active colours.
    button.setState(ControlState::mixed);
    button.switchState(true);
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(button.layer().value("backgroundColor").value<QColor>(), button.activeButtonColor());
}

TEST(FlatButtonTest, TitlesArePlainText) {
    ManualClockScope scope;
    FlatButton button(QRect(0, 0, 200, 30));
    // Read as rich text, this would be an image tag. The title layer must keep it letter for
    // letter.
    button.setTitle("<img src=\"file:///etc/hosts\">");
    EXPECT_EQ(button.titleLayer().value("string").toString(), "<img src=\"file:///etc/hosts\">");
    EXPECT_GT(button.titleFrame().width(), 100); // measured as text, not as an image
}

} // namespace
} // namespace quor::uikit
