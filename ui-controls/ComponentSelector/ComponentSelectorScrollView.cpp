/*
 * Turns wheel and trackpad input into steps of one component, which the delegate carries out; the
 * scroll area does not scroll by itself. A gesture gives one step until it ends, a plain wheel one
 * step per event. The separate ComponentSelectorView posts a notification when its painted
 * rectangle changes.
 */
#include "ui-controls/ComponentSelector/ComponentSelectorScrollView.h"

#include "ui-controls/Foundation/NotificationCenter.h"

#include <QPaintEvent>
#include <QWheelEvent>

namespace quor::uikit {

ComponentSelectoreScrollView::ComponentSelectoreScrollView(QWidget* parent) : QScrollArea(parent) {}

void ComponentSelectoreScrollView::scrollWheel(bool gesture, double deltaX, double deltaY,
                                               Qt::ScrollPhase phase) {
    if (gesture) {
        // The first sideways movement uses up the flag, so deltas of −3, −8 and −2 in one gesture
        // make a single step to the next component.
        if (deltaX < 0 && readyToWaitForNextEvent) {
            readyToWaitForNextEvent = false;
            if (auto* d = delegate.get()) {
                d->scrollToNextComponent();
            }
        } else if (deltaX > 0 && readyToWaitForNextEvent) {
            readyToWaitForNextEvent = false;
            if (auto* d = delegate.get()) {
                d->scrollToPreviousComponent();
            }
        }
        momentumPhase = phase;
        // The gesture, momentum included, is over: the next one may move again.
        if (phase == Qt::ScrollEnd) {
            readyToWaitForNextEvent = true;
        }
        return;
    }
    // The flag is not tested here and is raised again below, so each wheel event with a vertical
    // delta moves one component, whatever the delta's size.
    if (deltaY > 0) {
        readyToWaitForNextEvent = false;
        if (auto* d = delegate.get()) {
            d->scrollToNextComponent();
        }
    } else if (deltaY < 0) {
        readyToWaitForNextEvent = false;
        if (auto* d = delegate.get()) {
            d->scrollToPreviousComponent();
        }
    }
    readyToWaitForNextEvent = true;
}

void ComponentSelectoreScrollView::wheelEvent(QWheelEvent* event) {
    // The row moves only under program control; the event is used up here.
    const bool gesture = event->phase() != Qt::NoScrollPhase;
    const QPointF delta = gesture && !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                                   : QPointF(event->angleDelta());
    scrollWheel(gesture, delta.x(), delta.y(), event->phase());
    event->accept();
}

ComponentSelectorView::ComponentSelectorView(QWidget* parent) : QWidget(parent) {}

void ComponentSelectorView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    const QRect rect = event->rect();
    // The first paint only stores its rectangle, as there is nothing to compare it with.
    if (savedRect && *savedRect != rect) {
        NotificationCenter::defaultCenter().post(QStringLiteral("resize"), this);
    }
    savedRect = rect;
}

} // namespace quor::uikit
