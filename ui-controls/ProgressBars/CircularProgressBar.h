#pragma once

// A layer that shows a fraction as a ring: a dimmed full ring (the outer track) and over it a
// glowing arc (the inner track) that grows clockwise from the top. Every change of `progress` is
// animated, from the fraction shown at that moment to the new one. The ring's size and centre follow
// the frame; radius and position given at creation are recorded only.
//
// Track layer values: "strokeColor", "lineWidth", "strokeEnd", "opacity", "shadowColor",
// "shadowOpacity", "shadowRadius", "position" (an offset of the drawing, the origin at first).

#include "ui-controls/Foundation/Layer.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <optional>

class QPainter;

namespace quor::uikit {

class CircularProgressBar : public Layer {
public:
    CircularProgressBar(double radius, QPointF position, QColor innerTrackColor, QColor outerTrackColor,
                        double lineWidth, double animationDuration);
    ~CircularProgressBar() override;

    Layer& innerTrackShapeLayer() { return _inner; }
    Layer& outerTrackShapeLayer() { return _outer; }
    const Layer& innerTrackShapeLayer() const { return _inner; }
    const Layer& outerTrackShapeLayer() const { return _outer; }

    // Given to both tracks when they are made; changing it later has no effect.
    QTransform rotateTransformation;

    QRectF frame() const { return _frame; }
    void setFrame(const QRectF& frame);
    void layoutSublayers();

    std::optional<double> cpRadius() const { return _radius; }
    void setCpRadius(std::optional<double> radius) { _radius = radius; }
    std::optional<QPointF> cpPosition() const { return _position; }
    void setCpPosition(std::optional<QPointF> position);
    std::optional<QColor> cpInnerTrackColor() const { return _innerColor; }
    void setCpInnerTrackColor(std::optional<QColor> color);
    std::optional<QColor> cpOuterTrackColor() const { return _outerColor; }
    void setCpOuterTrackColor(std::optional<QColor> color);
    std::optional<double> cpLineWidth() const { return _lineWidth; }
    void setCpLineWidth(std::optional<double> width);
    std::optional<double> cpAnimationDuration() const { return _animationDuration; }
    void setCpAnimationDuration(std::optional<double> duration) { _animationDuration = duration; }
    std::optional<bool> isUsingAnimation;

    double savedProgress() const { return _savedProgress; }
    double progress() const { return _progress; }
    void setProgress(double progress);

    // The full ring for the current frame: from the top, clockwise, back to the top.
    QPainterPath circlePath() const;
    // Centre and radius of that ring (radius 0 for an empty frame).
    QPointF ringCentre() const;
    double ringRadius() const;

    // Draws both tracks as shown now, in the bar's own coordinates.
    void paint(QPainter& painter) const;

private:
    Layer _outer;
    Layer _inner;
    QRectF _frame;
    std::optional<double> _radius;
    std::optional<QPointF> _position;
    std::optional<QColor> _innerColor;
    std::optional<QColor> _outerColor;
    std::optional<double> _lineWidth;
    std::optional<double> _animationDuration;
    double _savedProgress = 0;
    double _progress = 0;
    ClockSubscription _completion;
};

// Strokes `path` with a soft glow of `radius` points around it (a shape layer's shadow at offset 0).
void strokeWithGlow(QPainter& painter, const QPainterPath& path, const QPen& pen, const QColor& glow,
                    double glowOpacity, double radius);

} // namespace quor::uikit
