/*
 * Turns the enter, move and leave events of one widget into crossing reports for its rectangles.
 * Each handled event ends in one pass that compares an area's stored inside flag with the new
 * position, so the handler runs only on a change.
 */
#include "ui-controls/Foundation/TrackingAreas.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace quor::uikit {

TrackingAreas::TrackingAreas(QWidget* widget) : QObject(widget), _widget(widget) {
    // Without mouse tracking Qt sends move events only while a button is held.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

const TrackingArea* TrackingAreas::add(const QRectF& rect) {
    // Each area has its own allocation, so the returned pointer stays valid as the list grows,
    // until the area is removed.
    _areas.push_back(std::make_unique<TrackingArea>(TrackingArea{rect, false}));
    return _areas.back().get();
}

void TrackingAreas::remove(const TrackingArea* area) {
    _areas.erase(
        std::remove_if(_areas.begin(), _areas.end(), [area](const auto& a) { return a.get() == area; }),
        _areas.end());
}

void TrackingAreas::removeAll() {
    _areas.clear();
}

void TrackingAreas::pointerMoved(const QPointF* position) {
    // Handlers may add or remove areas: walk a snapshot and skip areas that went away.
    std::vector<const TrackingArea*> snapshot;
    for (const auto& area : _areas) {
        snapshot.push_back(area.get());
    }
    for (const TrackingArea* area : snapshot) {
        // Snapshot pointers are only compared until found in the list, since the area may already
        // be freed.
        const auto it =
            std::find_if(_areas.begin(), _areas.end(), [area](const auto& a) { return a.get() == area; });
        if (it == _areas.end()) {
            continue;
        }
        TrackingArea& live = **it;
        const bool inside = position && live.rect.contains(*position);
        if (inside == live.pointerInside) {
            continue;
        }
        // Stored before the call, as the handler may remove this area. For a rectangle 10 wide and
        // high at (0, 0), moves to (5, 5), (6, 5) and (20, 5) report entered, nothing, then left.
        live.pointerInside = inside;
        if (_handler) {
            _handler(&live, inside);
        }
    }
}

bool TrackingAreas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _widget) {
        switch (event->type()) {
        case QEvent::Enter: {
            const QPointF position = static_cast<QEnterEvent*>(event)->position();
            pointerMoved(&position);
            break;
        }
        case QEvent::MouseMove: {
            const QPointF position = static_cast<QMouseEvent*>(event)->position();
            pointerMoved(&position);
            break;
        }
        case QEvent::Leave:
            pointerMoved(nullptr);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quor::uikit
