/*
 * Draws a progress ring from two layers that hold its state as named values: a full outer track
 * and, over it, an inner track whose "strokeEnd" is the fraction. The setters here for position,
 * colours and line width keep their argument and, if it holds a value, pass it on to the tracks,
 * while setProgress animates "strokeEnd". paint reads presentation values, so it shows the state
 * at that moment of the animation and not the target. All geometry comes from the frame, so
 * nothing is drawn until setFrame has given a non-empty one.
 */
#include "ui-controls/ProgressBars/CircularProgressBar.h"

#include "ui-controls/Foundation/Arc.h"

#include <QPainter>

#include <algorithm>

namespace quor::uikit {

namespace {
constexpr double pi = 3.14159265358979323846;
} // namespace

// The frame is still empty here, so both tracks get position (0, 0) and an empty path; the real
// path arrives with the first setFrame. addSublayer takes the addresses of members, so the tracks
// live as long as the bar itself.
CircularProgressBar::CircularProgressBar(double radius, QPointF position, QColor innerTrackColor,
                                         QColor outerTrackColor, double lineWidth, double animationDuration)
    : Layer(QStringLiteral("CircularProgressBar")), _outer(QStringLiteral("outerTrack")),
      _inner(QStringLiteral("innerTrack")) {
    _radius = radius;
    _position = position;
    _innerColor = innerTrackColor;
    _outerColor = outerTrackColor;
    _lineWidth = lineWidth;
    _animationDuration = animationDuration;

    _outer.setValue("path", QVariant::fromValue(circlePath()));
    _outer.setValue("position", QPointF(_frame.width() / 2, _frame.height() / 2));
    _outer.setValue("strokeColor", outerTrackColor);
    _outer.setValue("lineWidth", lineWidth);
    _outer.setValue("strokeEnd", 1.0);
    _outer.setValue("opacity", 0.5);
    _outer.setValue("transform", rotateTransformation);
    addSublayer(&_outer);

    _inner.setValue("strokeColor", innerTrackColor);
    _inner.setValue("position", QPointF(_frame.width() / 2, _frame.height() / 2));
    _inner.setValue("strokeEnd", _progress);
    _inner.setValue("lineWidth", lineWidth);
    _inner.setValue("path", QVariant::fromValue(circlePath()));
    _inner.setValue("opacity", 1.0);
    _inner.setValue("shadowColor", innerTrackColor);
    _inner.setValue("shadowOpacity", 0.8);
    _inner.setValue("shadowRadius", 4.0);
    _inner.setValue("transform", rotateTransformation);
    addSublayer(&_inner);
}

CircularProgressBar::~CircularProgressBar() = default;

// Only the size of the frame shapes the ring. Its origin is left to the owner, who translates the
// painter by it before calling paint.
void CircularProgressBar::setFrame(const QRectF& frame) {
    _frame = frame;
    layoutSublayers();
}

void CircularProgressBar::layoutSublayers() {
    _outer.setValue("path", QVariant::fromValue(circlePath()));
    _inner.setValue("path", QVariant::fromValue(circlePath()));
}

// An empty optional clears the recorded value but leaves the tracks as they were; the colour and
// line width setters follow the same rule. A given point shifts the drawing, because paint
// translates by it on top of the ring centre.
void CircularProgressBar::setCpPosition(std::optional<QPointF> position) {
    _position = position;
    if (position) {
        _outer.setValue("position", *position);
        _inner.setValue("position", *position);
    }
}

void CircularProgressBar::setCpInnerTrackColor(std::optional<QColor> color) {
    _innerColor = color;
    if (color) {
        _inner.setValue("strokeColor", *color);
        // The glow has its own colour value, so it must be changed together with the stroke.
        _inner.setValue("shadowColor", *color);
    }
}

void CircularProgressBar::setCpOuterTrackColor(std::optional<QColor> color) {
    _outerColor = color;
    if (color) {
        _outer.setValue("strokeColor", *color);
    }
}

void CircularProgressBar::setCpLineWidth(std::optional<double> width) {
    _lineWidth = width;
    if (width) {
        _outer.setValue("lineWidth", *width);
        _inner.setValue("lineWidth", *width);
    }
}

QPointF CircularProgressBar::ringCentre() const {
    return {_frame.width() / 2, _frame.height() / 2};
}

// The shorter side decides: a 200 by 100 frame gives 50. The stroke is centred on this circle, so
// a line width of 20 reaches 10 beyond the frame's shorter extent. A negative size counts as 0.
double CircularProgressBar::ringRadius() const {
    return std::max(0.0, std::min(_frame.width(), _frame.height()) / 2);
}

QPainterPath CircularProgressBar::circlePath() const {
    QPainterPath path;
    if (ringRadius() > 0) {
        addArc(path, ringCentre(), ringRadius(), pi / 2, -3 * pi / 2, true);
    }
    return path;
}

void CircularProgressBar::setProgress(double progress) {
    // Start from what is shown: a change during an animation continues from there.
    const double from = _inner.presentationValue("strokeEnd").toDouble();
    _progress = progress;
    _inner.removeAllAnimations();
    BasicAnimation animation("strokeEnd");
    animation.fromValue = from;
    animation.toValue = progress;
    animation.timingFunction = TimingFunction::easeInEaseOut();
    animation.duration = _animationDuration.value_or(0);
    // The layer's own value becomes the target at once, so the arc stays there when the animation
    // is over.
    _inner.setValue("strokeEnd", progress);
    _inner.addAnimation(animation, "animateCircle");
    // _savedProgress trails _progress until the duration has passed. The callback reads _progress
    // when it runs, not the argument of this call.
    _completion = clock().schedule(animation.duration, [this] { _savedProgress = _progress; });
}

void strokeWithGlow(QPainter& painter, const QPainterPath& path, const QPen& pen, const QColor& glow,
                    double glowOpacity, double radius) {
    if (radius > 0 && glowOpacity > 0) {
        // A few widening translucent strokes stand in for a blurred shadow.
        constexpr int passes = 4;
        // The widest and faintest halo goes first, and the narrower ones add up over it, so the
        // glow is strongest next to the line. With pen width 20, radius 4, glow opacity 0.8 and an
        // opaque colour, the widths are 28, 26, 24 and 22 and the alphas run from 0.07 up to 0.28.
        for (int i = passes; i >= 1; --i) {
            QColor colour = glow;
            colour.setAlphaF(float(glow.alphaF() * glowOpacity * 0.35 / i));
            QPen halo = pen;
            halo.setColor(colour);
            halo.setWidthF(pen.widthF() + 2 * radius * i / passes);
            painter.strokePath(path, halo);
        }
    }
    painter.strokePath(path, pen);
}

void CircularProgressBar::paint(QPainter& painter) const {
    const double radius = ringRadius();
    if (radius <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto strokeOf = [](const Layer& track) {
        QPen pen(track.presentationValue("strokeColor").value<QColor>(),
                 track.presentationValue("lineWidth").toDouble());
        pen.setCapStyle(Qt::RoundCap);
        return pen;
    };
    for (const Layer* track : {&_outer, &_inner}) {
        // An animated or assigned fraction may lie outside 0 to 1; only the drawing is limited,
        // not the stored value.
        const double end = std::clamp(track->presentationValue("strokeEnd").toDouble(), 0.0, 1.0);
        // The arc is rebuilt from the frame and not taken from the track's "path" value, so a
        // change of start angle or direction has to be made both here and in circlePath.
        const QPainterPath arc = arcSegment(ringCentre(), radius, pi / 2, -3 * pi / 2, true, 0, end);
        if (arc.isEmpty()) {
            continue;
        }
        // Each track gets its own save and restore, so the offset and opacity of the outer one do
        // not carry over to the inner one.
        painter.save();
        painter.translate(track->presentationValue("position").toPointF());
        painter.setOpacity(painter.opacity() *
                           std::clamp(track->presentationValue("opacity").toDouble(), 0.0, 1.0));
        if (track == &_inner) {
            strokeWithGlow(painter, arc, strokeOf(*track),
                           track->presentationValue("shadowColor").value<QColor>(),
                           track->presentationValue("shadowOpacity").toDouble(),
                           track->presentationValue("shadowRadius").toDouble());
        } else {
            painter.strokePath(arc, strokeOf(*track));
        }
        painter.restore();
    }
    painter.restore();
}

} // namespace quor::uikit
