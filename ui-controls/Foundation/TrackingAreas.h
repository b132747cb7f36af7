#pragma once

// Tracking areas: rectangles of a widget that report the pointer entering and leaving them. Each
// area keeps the rectangle it was made with (in the widget's coordinates), whatever the widget's size
// later; the owner gets the area with each event and tells its own areas from those that others
// added to the same widget.

#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace quor::uikit {

struct TrackingArea {
    QRectF rect;
    bool pointerInside = false;
};

class TrackingAreas : public QObject {
    Q_OBJECT
public:
    // `handler(area, entered)` runs for every crossing of an area's edge.
    using Handler = std::function<void(const TrackingArea* area, bool entered)>;

    explicit TrackingAreas(QWidget* widget);

    void setHandler(Handler handler) { _handler = std::move(handler); }
    const TrackingArea* add(const QRectF& rect);
    void remove(const TrackingArea* area);
    void removeAll();
    std::size_t count() const { return _areas.size(); }
    const std::vector<std::unique_ptr<TrackingArea>>& areas() const { return _areas; }

    // Where the pointer now is, in the widget's coordinates (nullptr: it left the widget).
    void pointerMoved(const QPointF* position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _widget;
    Handler _handler;
    std::vector<std::unique_ptr<TrackingArea>> _areas;
};

} // namespace quor::uikit
