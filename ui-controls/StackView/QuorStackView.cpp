/*
 * Lays widgets out in a row or column and passes pointer crossings of its own tracking area to the
 * delegate, tagged with tagID.
 */
#include "ui-controls/StackView/QuorStackView.h"

namespace quor::uikit {

QuorStackView::QuorStackView(const QRect& frame, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      _layout(new QBoxLayout(
          orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this)),
      _trackingAreas(new TrackingAreas(this)) {
    _layout->setContentsMargins(0, 0, 0, 0);
    setGeometry(frame);
    // The rectangle starts at 0, 0 in the view's own coordinates, wherever frame lies in the
    // parent.
    _trackingArea = _trackingAreas->add(QRectF(QPointF(0, 0), QSizeF(frame.size())));
    _trackingAreas->setHandler(
        [this](const TrackingArea* area, bool entered) { pointerCrossed(area, entered); });
}

void QuorStackView::addArrangedSubview(QWidget* view) {
    _layout->addWidget(view);
}

void QuorStackView::pointerCrossed(const TrackingArea* area, bool entered) {
    QuorStackViewActionDelegate* delegate = actionDelegate.get();
    // The handler may also hear of areas added by others; those crossings, and any that find no
    // delegate, are dropped.
    if (!delegate || area != _trackingArea) {
        return;
    }
    if (entered) {
        delegate->stackViewMouseEntered(tagID);
    } else {
        delegate->stackViewMouseExited(tagID);
    }
}

} // namespace quor::uikit
