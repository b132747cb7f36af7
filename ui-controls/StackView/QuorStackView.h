#pragma once

// A stack view that tells a delegate when the pointer enters or leaves it. Its one tracking area is
// the bounds it had when it was made; it is not renewed when the view grows.

#include "ui-controls/Foundation/TrackingAreas.h"
#include "ui-controls/Foundation/WeakDelegate.h"

#include <QBoxLayout>
#include <QWidget>

namespace quor::uikit {

class QuorStackViewActionDelegate {
public:
    virtual ~QuorStackViewActionDelegate() = default;
    virtual void stackViewMouseEntered(qint64 tagID) = 0;
    virtual void stackViewMouseExited(qint64 tagID) = 0;
};

class QuorStackView : public QWidget {
    Q_OBJECT
public:
    QuorStackView(const QRect& frame, Qt::Orientation orientation = Qt::Horizontal,
                  QWidget* parent = nullptr);

    WeakDelegate<QuorStackViewActionDelegate> actionDelegate;
    qint64 tagID = -1;

    const TrackingArea* trackingArea() const { return _trackingArea; }
    // Every tracking area of the view (others may add theirs).
    TrackingAreas& trackingAreas() { return *_trackingAreas; }

    void addArrangedSubview(QWidget* view);
    QBoxLayout* stackLayout() const { return _layout; }

private:
    void pointerCrossed(const TrackingArea* area, bool entered);

    QBoxLayout* _layout;
    TrackingAreas* _trackingAreas;
    const TrackingArea* _trackingArea = nullptr;
};

} // namespace quor::uikit
