/*
 * Holds named values and lays timed animations over them without changing them. A query starts
 * from the stored value and passes it through the animations in the order they were added, each
 * mapping the time to a progress and blending its values. Adding or removing an animation renews a
 * single clock subscription that lasts until the latest end. Each tick drops finished animations
 * and calls the change callback, so the owner can ask for the presentation values again.
 */
#include "ui-controls/Foundation/Layer.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace quor::uikit {

namespace {

double mix(double a, double b, double p) {
    return a + (b - a) * p;
}

// An invalid value (no colour set yet) animates as the fully transparent form of the other end, so a
// first colour fades in instead of jumping.
QVariant colourOrClear(const QVariant& value, const QVariant& other) {
    if (value.isValid()) {
        return value;
    }
    // Only the alpha differs from the other end: fading in red starts from transparent red and so
    // never passes through a darker shade.
    QColor clear = other.value<QColor>();
    clear.setAlphaF(0);
    return clear;
}

// Maps a clock time to a progress and hands it to atProgress together with the time inside the
// cycle. An empty result means that the animation leaves the value alone at that time.
std::optional<QVariant> evaluate(const Animation& animation, const QString& key, double time,
                                 const QVariant& underlying, bool insideGroup,
                                 const std::function<QVariant(double, double)>& atProgress) {
    // An unset begin counts as 0, which for a child of a group is the group's own start.
    const double begin = animation.beginTime.value_or(0);
    const double end = begin + animation.activeDuration();
    const bool holdsBefore =
        animation.fillMode == FillMode::backwards || animation.fillMode == FillMode::both;
    const bool holdsAfter = animation.fillMode == FillMode::forwards || animation.fillMode == FillMode::both;
    (void)key;
    (void)underlying;
    if (time < begin) {
        if (!holdsBefore) {
            return std::nullopt;
        }
        return atProgress(0, 0);
    }
    if (time >= end) {
        // An animation to be removed on completion has no effect from its end on, even before the
        // layer erases it. Inside a group this flag is ignored and the fill mode alone decides.
        if ((animation.removedOnCompletion && !insideGroup) || !holdsAfter) {
            return std::nullopt;
        }
        // A run that ends on a backwards half ends where it began.
        const double cycles = animation.repeatCount > 0 ? animation.repeatCount : 1;
        double last = 1;
        if (animation.autoreverses) {
            const double half = std::fmod(cycles * 2, 2.0);
            last = half == 0 ? 0 : half;
        } else if (std::fmod(cycles, 1.0) != 0) {
            // Without reversal, a count of 2.5 stops halfway through a cycle and holds 0.5, while
            // a whole count holds 1.
            last = std::fmod(cycles, 1.0);
        }
        return atProgress(animation.timingFunction.evaluate(last), end - begin);
    }
    const double span = std::max(0.0, animation.duration);
    double local = time - begin;
    if (span > 0) {
        local = std::fmod(local, animation.cycleDuration());
        if (animation.autoreverses && local > span) {
            // The way back mirrors the time: with a duration of 2, a local time of 3 becomes 1, so
            // the progress is 0.5 again.
            local = 2 * span - local;
        }
    }
    // A zero duration counts as finished and also avoids the division.
    const double linear = span > 0 ? local / span : 1;
    return atProgress(animation.timingFunction.evaluate(linear), local);
}

} // namespace

// The type comes from whichever end is valid. Colours are handled before the validity check
// because they can blend from a missing end; for other types, a missing end makes the value switch
// at half progress.
QVariant interpolate(const QVariant& from, const QVariant& to, double p) {
    const int type = to.isValid() ? to.metaType().id() : from.metaType().id();
    if (type == QMetaType::QColor) {
        const QColor a = colourOrClear(from, to).value<QColor>().toRgb();
        const QColor b = colourOrClear(to, from).value<QColor>().toRgb();
        return QColor::fromRgbF(float(mix(a.redF(), b.redF(), p)), float(mix(a.greenF(), b.greenF(), p)),
                                float(mix(a.blueF(), b.blueF(), p)), float(mix(a.alphaF(), b.alphaF(), p)));
    }
    if (!from.isValid() || !to.isValid()) {
        return p < 0.5 ? from : to;
    }
    if (type == QMetaType::fromType<QPainterPath>().id()) {
        const auto a = from.value<QPainterPath>(), b = to.value<QPainterPath>();
        // Paths blend point by point, which needs the same number and types of elements. Otherwise
        // the whole path switches at half progress.
        if (a.elementCount() != b.elementCount()) {
            return p < 0.5 ? from : to;
        }
        QPainterPath path = a;
        for (int i = 0; i < a.elementCount(); ++i) {
            const auto ea = a.elementAt(i), eb = b.elementAt(i);
            if (ea.type != eb.type) {
                return p < 0.5 ? from : to;
            }
            path.setElementPositionAt(i, mix(ea.x, eb.x, p), mix(ea.y, eb.y, p));
        }
        return QVariant::fromValue(path);
    }
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Integers come back as doubles, so 1 to 2 at half progress gives 1.5.
        return mix(from.toDouble(), to.toDouble(), p);
    case QMetaType::QPointF: {
        const QPointF a = from.toPointF(), b = to.toPointF();
        return QPointF(mix(a.x(), b.x(), p), mix(a.y(), b.y(), p));
    }
    case QMetaType::QSizeF: {
        const QSizeF a = from.toSizeF(), b = to.toSizeF();
        return QSizeF(mix(a.width(), b.width(), p), mix(a.height(), b.height(), p));
    }
    case QMetaType::QRectF: {
        const QRectF a = from.toRectF(), b = to.toRectF();
        return QRectF(mix(a.x(), b.x(), p), mix(a.y(), b.y(), p), mix(a.width(), b.width(), p),
                      mix(a.height(), b.height(), p));
    }
    default:
        return p < 0.5 ? from : to;
    }
}

std::optional<QVariant> Animation::valueAt(const QString& key, double time,
                                           const QVariant& underlying) const {
    if (!animates(key)) {
        return std::nullopt;
    }
    return evaluate(*this, key, time, underlying, false, [&](double progress, double localTime) {
        return valueAtProgress(key, progress, underlying, localTime);
    });
}

QVariant BasicAnimation::valueAtProgress(const QString&, double progress, const QVariant& underlying,
                                         double) const {
    // A missing end is filled from the value beneath, so an animation with just a fromValue runs
    // towards what the layer would show without it.
    const QVariant from = fromValue.isValid() ? fromValue : underlying;
    const QVariant to = toValue.isValid() ? toValue : underlying;
    return interpolate(from, to, progress);
}

QVariant KeyframeAnimation::valueAtProgress(const QString&, double progress, const QVariant& underlying,
                                            double) const {
    if (values.empty()) {
        return underlying;
    }
    if (values.size() == 1) {
        return values.front();
    }
    std::vector<double> times = keyTimes;
    // Key times that don't match the values in number are replaced by even spacing: three values
    // get 0, 0.5 and 1. At least two values remain here, so the divisor is not 0.
    if (times.size() != values.size()) {
        times.clear();
        for (std::size_t i = 0; i < values.size(); ++i) {
            times.push_back(double(i) / double(values.size() - 1));
        }
    }
    if (progress <= times.front()) {
        return values.front();
    }
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (progress <= times[i]) {
            const double span = times[i] - times[i - 1];
            // With the key times 0, 0.2 and 1, a progress of 0.6 lies halfway between the second
            // and third values.
            const double local = span > 0 ? (progress - times[i - 1]) / span : 1;
            return interpolate(values[i - 1], values[i], local);
        }
    }
    return values.back();
}

// The children are held by pointer, so a copy clones each one and the two groups share none.
AnimationGroup::AnimationGroup(const AnimationGroup& other) : Animation(other) {
    for (const auto& child : other.animations) {
        animations.push_back(child->clone());
    }
}

bool AnimationGroup::animates(const QString& key) const {
    return std::any_of(animations.begin(), animations.end(), [&](const auto& a) { return a->animates(key); });
}

QVariant AnimationGroup::valueAtProgress(const QString& key, double progress, const QVariant& underlying,
                                         double) const {
    // The group's timing function bends its children's time line.
    const double childTime = progress * duration;
    QVariant value = underlying;
    for (const auto& child : animations) {
        if (!child->animates(key)) {
            continue;
        }
        // Each child receives the result of those before it as its underlying value, so a later
        // child builds on or replaces an earlier one.
        const auto childValue =
            evaluate(*child, key, childTime, value, true, [&](double p, double localTime) {
                return child->valueAtProgress(key, p, value, localTime);
            });
        if (childValue) {
            value = *childValue;
        }
    }
    return value;
}

// The clock is picked here, so one installed later does not reach this layer unless setClock is
// called.
Layer::Layer(QString name) : _name(std::move(name)), _clock(&animationClock()) {}

Layer::~Layer() = default;

QVariant Layer::value(const QString& key) const {
    const auto it = _values.find(key);
    return it == _values.end() ? QVariant() : it->second;
}

void Layer::setValue(const QString& key, const QVariant& value) {
    _values[key] = value;
    changed();
}

void Layer::addAnimation(const Animation& animation, const QString& key) {
    auto copy = animation.clone();
    // Only an unset begin is stamped with the current time, which lets a caller delay the start
    // with an explicit one. The stamp goes on the clone and leaves the caller's animation
    // unchanged.
    if (!copy->beginTime) {
        copy->beginTime = _clock->now();
    }
    const auto it =
        std::find_if(_animations.begin(), _animations.end(), [&](const auto& a) { return a.first == key; });
    if (it != _animations.end()) {
        // An animation replaced under the same key moves to the end of the list and is therefore
        // applied last.
        _animations.erase(it);
    }
    _animations.emplace_back(key, std::move(copy));
    observeClock();
    changed();
}

void Layer::removeAnimation(const QString& key) {
    const auto it =
        std::find_if(_animations.begin(), _animations.end(), [&](const auto& a) { return a.first == key; });
    if (it == _animations.end()) {
        return;
    }
    _animations.erase(it);
    // The removed animation may have had the latest end, so the observation is renewed to stop
    // earlier or not at all.
    observeClock();
    changed();
}

void Layer::removeAllAnimations() {
    if (_animations.empty()) {
        return;
    }
    _animations.clear();
    _subscription.reset();
    changed();
}

const Animation* Layer::animation(const QString& key) const {
    const auto it =
        std::find_if(_animations.begin(), _animations.end(), [&](const auto& a) { return a.first == key; });
    return it == _animations.end() ? nullptr : it->second.get();
}

std::vector<QString> Layer::animationKeys() const {
    std::vector<QString> keys;
    for (const auto& a : _animations) {
        keys.push_back(a.first);
    }
    return keys;
}

QVariant Layer::presentationValue(const QString& key, double time) const {
    // Animations are asked about every key, since the key they were added under need not be the
    // one they animate.
    QVariant result = value(key);
    for (const auto& a : _animations) {
        if (auto v = a.second->valueAt(key, time, result)) {
            result = *v;
        }
    }
    return result;
}

QVariant Layer::presentationValue(const QString& key) const {
    return presentationValue(key, _clock->now());
}

void Layer::addSublayer(Layer* layer) {
    // A null or already present layer is ignored and triggers no change callback.
    if (layer && std::find(_sublayers.begin(), _sublayers.end(), layer) == _sublayers.end()) {
        _sublayers.push_back(layer);
        changed();
    }
}

void Layer::removeSublayer(Layer* layer) {
    _sublayers.erase(std::remove(_sublayers.begin(), _sublayers.end(), layer), _sublayers.end());
    changed();
}

void Layer::setClock(AnimationClock* clock) {
    // Null returns to the clock the controls use at this moment. Begin times already stamped on
    // animations stay as they are.
    _clock = clock ? clock : &animationClock();
    observeClock();
}

void Layer::changed() {
    if (_onChange) {
        _onChange();
    }
}

void Layer::observeClock() {
    // Observe until the last animation that still changes something is over.
    double end = -1;
    bool any = false;
    for (const auto& a : _animations) {
        end = std::max(end, a.second->endTime());
        any = true;
    }
    _subscription.reset();
    if (any && end >= _clock->now()) {
        _subscription = _clock->observeUntil(end, [this](double time) { clockTicked(time); });
    } else if (any) {
        // When every end has passed, no tick would come, so the cleanup and the change callback
        // run right away.
        clockTicked(_clock->now());
    }
}

void Layer::clockTicked(double time) {
    // Animations removed on completion leave the layer once their end has passed.
    const auto before = _animations.size();
    // Animations that are not removed on completion stay in the list and can hold their final
    // value, although ticks stop after the latest end.
    _animations.erase(std::remove_if(_animations.begin(), _animations.end(),
                                     [time](const auto& a) {
                                         return a.second->removedOnCompletion && time >= a.second->endTime();
                                     }),
                      _animations.end());
    (void)before;
    changed();
}

void animateColor(Layer& layer, const QColor& color, const QString& keyPath, double duration) {
    const QVariant current = layer.value(keyPath);
    // Asking again for the colour already stored must not restart the fade.
    if (current.isValid() && current.metaType().id() == QMetaType::QColor &&
        current.value<QColor>() == color) {
        return;
    }
    BasicAnimation animation(keyPath);
    animation.toValue = color;
    // The old colour has to be read before setValue below replaces it. If none is stored, the
    // invalid value makes the new colour fade in.
    animation.fromValue = layer.value(keyPath);
    animation.duration = duration;
    animation.removedOnCompletion = false;
    animation.fillMode = FillMode::forwards;
    // The animation goes in before the new value is stored; in the other order the change callback
    // would see the target colour before the fade covers it.
    layer.addAnimation(animation, keyPath);
    layer.setValue(keyPath, color);
}

} // namespace quor::uikit
