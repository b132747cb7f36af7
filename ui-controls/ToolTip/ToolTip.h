#pragma once

// The library's hover bubble: a rounded rectangle with an outline, a background and a soft shadow,
// holding a centred text of two lines (a title and, below it, a smaller and dimmer subtitle).
//
// It is a layer: the owner configures it once, keeps it hidden, and shows it from its mouse
// handling; the bubble becomes visible only when its one-shot timer fires after the requested delay.
// There is one timer per tool tip: each show restarts it, each hide cancels it. On screen the bubble
// is drawn by a small transparent widget on the owner's window, so that it can reach beyond the
// owner's bounds; its position is the bubble's centre in the owner's coordinates. Showing and hiding
// fade over a quarter of a second; the model opacity takes the new value at once.

#include "ui-controls/Foundation/AttributedString.h"
#include "ui-controls/Foundation/Layer.h"

#include <QPointer>
#include <QWidget>

namespace quor::uikit {

struct ToolTipInfo {
    QString title;
    QString subTitle;
};

class ToolTip : public Layer {
public:
    ToolTip();
    ~ToolTip() override;

    // One-time set-up: frame, outline and background colours (the application's named colours
    // "TimeLineTooltipStroke" and "TimeLineTooltipBackground", none when missing), the rounded path,
    // the shadow, the position and a new text layer.
    void configure(const QPointF& position, const QRectF& frame);
    // Replaces the text as it is.
    void setText(const AttributedString& text);
    // Sets text and position at once and (re)starts the show timer.
    void showToolTipAtLocation(const QPointF& location, double timeDelay, const QString& title,
                               const QString& subtitle);
    // Hides the bubble and cancels a pending show.
    void hideToolTip();
    // What the timer does: the bubble becomes visible above its siblings.
    void timerFired();

    bool isConfigured() const { return _textLayer != nullptr; }
    bool hasPendingShow() const { return _timer.isActive(); }
    const Layer* textLayer() const { return _textLayer.get(); }
    const AttributedString& text() const { return _text; }

    // The widget the bubble is drawn for (its owner); the bubble widget lives on its window.
    void setOwner(QWidget* owner);
    // Draws the bubble with its origin at `topLeft` (used by the bubble widget and by tests).
    void paint(QPainter& painter, const QPointF& topLeft, double time) const;
    // The rectangle of the bubble in the owner's coordinates.
    QRectF frameInOwner() const;

private:
    void syncBubble();
    void fadeTo(double target);

    std::unique_ptr<Layer> _textLayer;
    std::vector<std::unique_ptr<Layer>> _retiredTextLayers;
    AttributedString _text;
    ClockSubscription _timer;
    QPointer<QWidget> _owner;
    QPointer<QWidget> _bubble;
};

} // namespace quor::uikit
