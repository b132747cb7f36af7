#pragma once

// A layer that shows a fraction as a pie wedge: a filled sector that starts at the top and sweeps
// around the centre in proportion to `progress` (clockwise on screen, or the other way when
// inverted). It draws nothing itself; its one sublayer, the wedge layer, holds the wedge, and the
// image morphing view uses two of them as the masks of its images.
//
// The wedge layer's values: "path" (the wedge, in the bar's coordinates), "progress" (the fraction
// the shown wedge stands for), "strokeColor", "fillColor", "lineWidth" and "position". An animated
// change runs through 25 intermediate wedges; it starts from the wedge shown at that moment, so a
// change made during an animation does not jump back.

#include "ui-controls/Foundation/Layer.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace quor::uikit {

class MaskProgressBar : public Layer {
public:
    static constexpr int STEPS_ANIMATION = 25;

    MaskProgressBar(double radius, QPointF position, QColor innerTrackColor, double lineWidth, bool inverted,
                    double animationDuration);
    ~MaskProgressBar() override;

    Layer& maskLayer() { return _maskLayer; }
    const Layer& maskLayer() const { return _maskLayer; }

    // The frame in the owner's coordinates; setting it lays the wedge out again at once.
    QRectF frame() const { return _frame; }
    void setFrame(const QRectF& frame);
    void layoutSublayers();

    std::optional<double> mpRadius() const { return _radius; }
    void setMpRadius(std::optional<double> radius) { _radius = radius; }
    std::optional<QPointF> mpPosition() const { return _position; }
    void setMpPosition(std::optional<QPointF> position);
    std::optional<QColor> mpInnerTrackColor() const { return _innerTrackColor; }
    void setMpInnerTrackColor(std::optional<QColor> color);
    std::optional<double> mpLineWidth() const { return _lineWidth; }
    void setMpLineWidth(std::optional<double> width);
    std::optional<double> mpAnimationDuration() const { return _animationDuration; }
    void setMpAnimationDuration(std::optional<double> duration) { _animationDuration = duration; }
    std::optional<bool> mpInverted() const { return _inverted; }
    void setMpInverted(std::optional<bool> inverted) { _inverted = inverted; }

    bool animate = true;
    double savedProgress() const { return _savedProgress; }
    double progress() const { return _progress; }
    void setProgress(double progress);

    // The 25 wedges of an animated change from `from` to `to` (the start itself not among them).
    std::vector<QPainterPath> animationPaths(double from, double to) const;
    QPainterPath wedgePath(double fraction) const;

    // The fraction shown now, and its wedge for the current size.
    double presentedProgress() const;
    QPainterPath presentedPath() const { return wedgePath(presentedProgress()); }

private:
    Layer _maskLayer;
    QRectF _frame;
    std::optional<double> _radius;
    std::optional<QPointF> _position;
    std::optional<QColor> _innerTrackColor;
    std::optional<double> _lineWidth;
    std::optional<double> _animationDuration;
    std::optional<bool> _inverted;
    double _savedProgress = 0;
    double _progress = 0;
    ClockSubscription _completion;
};

} // namespace quor::uikit
