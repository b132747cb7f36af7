/*
 * Keeps a pie wedge on a sublayer as two values that belong together: the "path" and the
 * "progress" fraction it stands for. setProgress either sets both at once or animates both in one
 * group with the same steps, and wedgePath turns any fraction into a sector for the current frame.
 * Owners can ask presentedPath for the wedge shown now, which is built from the animated fraction
 * and so fits a new size even in the middle of an animation.
 */
#include "ui-controls/ProgressBars/MaskProgressBar.h"

#include "ui-controls/Foundation/Arc.h"

#include <algorithm>
#include <cmath>

namespace quor::uikit {

namespace {
constexpr double pi = 3.14159265358979323846;
} // namespace

MaskProgressBar::MaskProgressBar(double radius, QPointF position, QColor innerTrackColor, double lineWidth,
                                 bool inverted, double animationDuration)
    : Layer(QStringLiteral("MaskProgressBar")), _maskLayer(QStringLiteral("wedge")) {
    // The frame is still empty here, so the stored point is the negated position.
    _radius = radius;
    _position = QPointF(_frame.width() * 0.5 - position.x(), _frame.height() * 0.5 - position.y());
    _innerTrackColor = innerTrackColor;
    _lineWidth = lineWidth;
    _inverted = inverted;
    _animationDuration = animationDuration;

    _maskLayer.setValue("position", QPointF(_frame.width() * 0.5, _frame.height() * 0.5));
    _maskLayer.setValue("fillColor", QColor(Qt::black));
    _maskLayer.setValue("strokeEnd", _progress);
    _maskLayer.setValue("strokeColor", innerTrackColor);
    // The stroke starts at 5 whatever line width was given; only a later change of it shows.
    _maskLayer.setValue("lineWidth", 5.0);
    _maskLayer.setValue("progress", 0.0);
    // wedgePath reads _inverted, so that member has to be set before this.
    _maskLayer.setValue("path", QVariant::fromValue(wedgePath(0)));
    addSublayer(&_maskLayer);
}

MaskProgressBar::~MaskProgressBar() = default;

void MaskProgressBar::setFrame(const QRectF& frame) {
    _frame = frame;
    layoutSublayers();
}

void MaskProgressBar::layoutSublayers() {
    // A new size redraws the wedge at once, never animated.
    _maskLayer.setValue("path", QVariant::fromValue(wedgePath(_progress)));
}

void MaskProgressBar::setMpPosition(std::optional<QPointF> position) {
    _position = position;
    if (position) {
        _maskLayer.setValue("position", *position);
    }
}

void MaskProgressBar::setMpInnerTrackColor(std::optional<QColor> color) {
    _innerTrackColor = color;
    if (color) {
        _maskLayer.setValue("strokeColor", *color);
    }
}

void MaskProgressBar::setMpLineWidth(std::optional<double> width) {
    _lineWidth = width;
    if (width) {
        _maskLayer.setValue("lineWidth", *width);
    }
}

// Angles start at pi / 2, the top. Fraction 0.25 ends at 0 and covers the upper right quarter
// clockwise; inverted, 0.75 also ends at 0 but runs the other way and covers the remaining three
// quarters. The two wedges thus meet without overlap whenever their fractions add up to 1. An
// unset _inverted counts as false.
QPainterPath MaskProgressBar::wedgePath(double fraction) const {
    const double w = _frame.width(), h = _frame.height();
    const QPointF centre(w * 0.5, h * 0.5);
    // The radius is the whole shorter side, not half of it, so a square is covered into its
    // corners: for side 100 they lie about 71 from the centre.
    const double radius = std::min(w, h);
    const bool inverted = _inverted.value_or(false);
    const double start = pi / 2;
    const double sweep = fraction * 2 * pi;
    const double end = inverted ? pi / 2 + sweep - 2 * pi : pi / 2 - sweep;
    QPainterPath path;
    path.moveTo(centre);
    addArc(path, centre, radius, start, end, !inverted);
    path.moveTo(centre);
    return path;
}

std::vector<QPainterPath> MaskProgressBar::animationPaths(double from, double to) const {
    std::vector<QPainterPath> paths;
    for (int i = 1; i <= STEPS_ANIMATION; ++i) {
        // Multiplying before dividing keeps this in double; i / STEPS_ANIMATION alone would be 0
        // until the last step. From 0 to 1 the fractions are 0.04, 0.08 and so on up to 1.
        paths.push_back(wedgePath(from + (to - from) * i / STEPS_ANIMATION));
    }
    return paths;
}

double MaskProgressBar::presentedProgress() const {
    return _maskLayer.presentationValue("progress").toDouble();
}

void MaskProgressBar::setProgress(double progress) {
    _progress = progress;
    if (!animate) {
        // The whole group is stored under "path", so this one key stops the fraction as well.
        _maskLayer.removeAnimation("path");
        _maskLayer.setValue("progress", progress);
        _maskLayer.setValue("path", QVariant::fromValue(wedgePath(progress)));
        // With no animation to wait for, the pending completion is dropped and the saved value is
        // set directly.
        _completion.reset();
        _savedProgress = progress;
        return;
    }
    const double duration = _animationDuration.value_or(0);
    // Taken before the new values are set, so the steps begin at the wedge on screen.
    const double from = presentedProgress();
    KeyframeAnimation paths("path");
    for (auto& path : animationPaths(from, progress)) {
        paths.values.push_back(QVariant::fromValue(path));
    }
    KeyframeAnimation fractions("progress");
    // These are the same fractions as in animationPaths; the two must stay in step, or "progress"
    // would no longer describe the shown path.
    for (int i = 1; i <= STEPS_ANIMATION; ++i) {
        fractions.values.push_back(from + (progress - from) * i / STEPS_ANIMATION);
    }
    AnimationGroup group;
    group.duration = duration;
    group.timingFunction = TimingFunction::easeInEaseOut();
    for (KeyframeAnimation* keyframes : {&paths, &fractions}) {
        keyframes->duration = duration;
        // The group gets copies because the keyframe animations are local to this call.
        group.animations.push_back(keyframes->clone());
    }
    _maskLayer.setValue("progress", progress);
    _maskLayer.setValue("path", QVariant::fromValue(wedgePath(progress)));
    _maskLayer.addAnimation(group, "path");
    _completion = clock().schedule(duration, [this] { _savedProgress = _progress; });
}

} // namespace quor::uikit
