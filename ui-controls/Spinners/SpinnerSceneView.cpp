/*
 * Builds a fresh scene from the widget's size at the moment of the call, then combines small
 * rotations about the centre into one endless back-and-forth animation. The two rings of a pair
 * share a radius but have swapped gradients and turn opposite ways. A separate layout maps scene
 * bounds to a target size.
 */
#include "ui-controls/Spinners/SpinnerSceneView.h"

#include <cmath>

namespace quor::uikit {

using namespace scene;

namespace {

constexpr double pi = 3.14159265358979323846;

std::shared_ptr<Shape> ring(double cx, double cy, double radius, unsigned top, unsigned bottom) {
    Stroke stroke;
    stroke.fill = LinearGradient{90, {{0, colorFromHex(top)}, {1, colorFromHex(bottom)}}};
    stroke.width = 3;
    stroke.cap = Qt::FlatCap;
    stroke.join = Qt::MiterJoin;
    stroke.miterLimit = 10;
    stroke.dashes = {5, 20};
    // A radius that would be negative draws nothing.
    return Shape::make(Circle{cx, cy, std::max(0.0, radius)}, std::nullopt, stroke);
}

// QTransform calls apply to a point in reverse order: the centre moves to the origin, the turn
// happens there, then everything moves back, so (cx, cy) stays fixed.
QTransform rotationAbout(double cx, double cy, double angle) {
    QTransform t;
    t.translate(cx, cy);
    t.rotateRadians(angle);
    t.translate(-cx, -cy);
    return t;
}

} // namespace

SpinnerSceneView::SpinnerSceneView(const QRect& frame, QWidget* parent) : SceneView(frame, {}, parent) {}

void SpinnerSceneView::startAnimating() {
    setContentMode(ContentMode::aspectFit);
    const double cx = width() * 0.5, cy = height() * 0.5;
    // The longer half side wins: a 200 by 100 view gives r = 100. Below r = 30 the inner rings
    // shrink to radius 0.
    const double r = cx <= cy ? cy : cx;
    auto a = ring(cx, cy, r, 0x6CD8E5, 0xFCC07C);
    auto b = ring(cx, cy, r, 0xFCC07C, 0x6CD8E5);
    auto c = ring(cx, cy, r - 30, 0x6CD8E5, 0xFCC07C);
    auto d = ring(cx, cy, r - 30, 0xFCC07C, 0x6CD8E5);
    auto text = Text::make("loading...", sceneFont("SF Pro Display", 21), colorFromHex(0xFFFFFF),
                           Text::Align::center, Text::Baseline::mid);
    text->setPlace(QTransform::fromTranslate(cx, cy));
    setNode(Group::make({b, a, c, d, text}));

    std::vector<SceneAnimation> turns;
    for (int k = 0; k < 6; ++k) {
        // The targets go in steps of 22.5 degrees from 0 to 112.5.
        const double angle = k * pi * 0.125;
        turns.push_back(SceneAnimation::placement(a, rotationAbout(cx, cy, angle), 3));
        turns.push_back(SceneAnimation::placement(b, rotationAbout(cx, cy, -angle), 3));
        turns.push_back(SceneAnimation::placement(c, rotationAbout(cx, cy, -angle), 3));
        turns.push_back(SceneAnimation::placement(d, rotationAbout(cx, cy, angle), 3));
    }
    SceneAnimation::combine(std::move(turns))
        .autoreversed()
        .cycle()
        .easing(TimingFunction::easeInEaseOut())
        .play();
}

QTransform MyLayout::transform(const QRectF& bounds, const QSizeF& size) const {
    // Empty bounds give the identity, which keeps the scale below from dividing by zero.
    if (bounds.width() == 0 || bounds.height() == 0) {
        return {};
    }
    const QPointF c = bounds.center();
    QTransform turn;
    turn.translate(c.x(), c.y());
    turn.rotateRadians(pi);
    turn.translate(-c.x(), -c.y());
    // The turn applies before the scale: with bounds of 100 by 50 at the origin and a size of 200
    // by 200, (0, 0) goes to (100, 50) and then to (200, 200).
    return turn * QTransform::fromScale(size.width() / bounds.width(), size.height() / bounds.height());
}

} // namespace quor::uikit
