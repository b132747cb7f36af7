#pragma once

// The scroll view of the selector's row, and the view that announces a changed drawing rectangle.
//
// `ComponentSelectoreScrollView` never scrolls by itself: each wheel step asks its delegate for the
// next or previous item, and a trackpad swipe asks once for the whole gesture (the next swipe counts
// once the previous one has ended). `ComponentSelectorView` posts "resize" when it is drawn with a
// different rectangle than the last time.

#include "ui-controls/ComponentSelector/ComponentSelectorTypes.h"
#include "ui-controls/Foundation/WeakDelegate.h"

#include <QScrollArea>
#include <QWidget>

#include <optional>

namespace quor::uikit {

class ComponentSelectoreScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit ComponentSelectoreScrollView(QWidget* parent = nullptr);

    WeakDelegate<ComponentSelectorDelegate> delegate;
    std::optional<Qt::ScrollPhase> momentumPhase;
    bool readyToWaitForNextEvent = true;

    // A scroll event: a gesture (phase given) reads its horizontal delta, a wheel step its vertical
    // one. Positive vertical or negative horizontal deltas ask for the next item.
    void scrollWheel(bool gesture, double deltaX, double deltaY, Qt::ScrollPhase phase);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class ComponentSelectorView : public QWidget {
    Q_OBJECT
public:
    explicit ComponentSelectorView(QWidget* parent = nullptr);
    std::optional<QRect> savedRect;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quor::uikit
