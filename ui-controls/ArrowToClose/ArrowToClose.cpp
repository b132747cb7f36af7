#include "ui-controls/ArrowToClose/ArrowToClose.h"

namespace quor::uikit {

using namespace scene;

namespace {

std::shared_ptr<Node> placeholder() {
    Stroke stroke{QColor(Qt::black), 2, Qt::RoundCap, Qt::MiterJoin, 10, {}, 0};
    return Group::make({Shape::make(Line{0, 0, 0, 0}, std::nullopt, stroke)});
}

} // namespace

ArrowToClose::ArrowToClose(const QRect& frame, QWidget* parent) : SceneView(frame, placeholder(), parent) {
    makeScene(QRectF(frame), 8, 8);
}

void ArrowToClose::makeScene(const QRectF& frame, double horizontalInset, double verticalInset) {
    const double w = frame.width(), h = frame.height(), a = horizontalInset, b = verticalInset;
    const Stroke arrowStroke{colorFromHex(0xFFFFFF), 3, Qt::RoundCap, Qt::MiterJoin, 10, {}, 0};
    const Stroke crossStroke{colorFromHex(0xFFFFFF), 2, Qt::RoundCap, Qt::MiterJoin, 10, {}, 0};
    setBackgroundColor(QColor::fromHsvF(0, 0, 0, 0));

    // The chevron is shortened by the inset but not shifted by it.
    const double wp = w - 2 * a;
    const Line upper{0.25 * wp, b, 0.75 * wp, h / 2};
    const Line lower{0.25 * wp, h - b, 0.75 * wp, h / 2};
    for (const Line& line : {upper, lower, upper, lower}) {
        _contents[0].push_back(Shape::make(line, std::nullopt, arrowStroke));
    }
    const double ap = 2.5 * a, bp = 2.5 * b;
    for (const QPointF corner :
         {QPointF(ap, bp), QPointF(ap, h - bp), QPointF(w - ap, bp), QPointF(w - ap, h - bp)}) {
        _contents[1].push_back(
            Shape::make(Line{corner.x(), corner.y(), w / 2, h / 2}, std::nullopt, crossStroke));
    }
    _test = Group::make(_contents[0]);
    _test->onTapGesture(1, [this](const TapEvent&) {
        _test->animateContents(_contents[switched == shape::arrow ? 1 : 0], 1.0, 0);
        switched = switched == shape::arrow ? shape::cross : shape::arrow;
    });
    setNode(_test);
}

void ArrowToClose::animateShape(bool toCross) {
    _test->animateContents(_contents[toCross ? 1 : 0], 0.3, 0);
    // The flag names the other drawing than the one shown, so the next click goes there.
    switched = toCross ? shape::arrow : shape::cross;
}

} // namespace quor::uikit
