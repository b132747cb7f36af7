#pragma once

// A small layer-animation model: a layer holds model values by key ("backgroundColor", "opacity",
// …) and animations by key; what is on screen at time t is `presentationValue(key, t)`, a pure
// function of the model value and the animations. The controls paint from presentation values and
// change model values and animations, so a transition is a value, not a chain of timers.
//
// Animations:
//   - `BasicAnimation`: from a value to a value (either may be absent: the model value stands in);
//   - `KeyframeAnimation`: through a list of values at key times (evenly spread when none are given);
//   - `AnimationGroup`: several animations sharing one time line (their own begin times and
//     durations are relative to the group's).
// Each has a begin time (absent: the clock's time when it is added), a duration, a timing function
// (linear unless set), a fill mode and `removedOnCompletion`. Values interpolate when they are
// numbers, colours (per channel, alpha included), points, sizes, rectangles or paths of the same
// elements (point by point); other values jump at the half-way point. An animation may repeat
// (`repeatCount`, infinity for ever) and play each cycle forwards then backwards (`autoreverses`).
//
// Adding an animation under a key replaces the one already under that key (it keeps its place only
// if it is the same key; the new one goes last). Animations apply in the order they were added, a
// later one overriding an earlier one for the same property. An animation removed on completion is
// dropped by the layer when its clock passes its end (and, being a pure function, it contributes
// nothing after its end in `presentationValue` either).
//
// While a layer has an animation that is not over, it observes its clock and calls its `onChange`
// callback at each tick, which owners use to repaint. A layer belongs to one thread (the GUI one).

#include "ui-controls/Foundation/AnimationClock.h"
#include "ui-controls/Foundation/TimingFunction.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quor::uikit {

enum class FillMode {
    removed,   // contributes only between begin and end
    forwards,  // holds its end value after the end
    backwards, // shows its start value before the begin
    both,
};

// Interpolates between two values of the same kind; progress 0 gives `from`, 1 gives `to`.
QVariant interpolate(const QVariant& from, const QVariant& to, double progress);

class Animation {
public:
    virtual ~Animation() = default;

    std::optional<double> beginTime; // absent: set to the clock's time when added to a layer
    double duration = 0.25;
    TimingFunction timingFunction = TimingFunction::linear();
    FillMode fillMode = FillMode::removed;
    bool removedOnCompletion = true;
    // Each cycle plays forwards and then backwards (a cycle lasts twice the duration).
    bool autoreverses = false;
    // How many cycles play (fractions allowed); 0 plays one; infinity plays for ever.
    double repeatCount = 0;

    // The length of one cycle and of the whole run (infinite when repeating for ever).
    double cycleDuration() const { return std::max(0.0, duration) * (autoreverses ? 2 : 1); }
    double activeDuration() const { return cycleDuration() * (repeatCount > 0 ? repeatCount : 1); }
    double endTime() const { return beginTime.value_or(0) + activeDuration(); }

    // Whether the animation changes `key`.
    virtual bool animates(const QString& key) const = 0;
    // The value of `key` at `time` (absolute, on the same time line as beginTime), given the value
    // underneath (the model value or the result of earlier animations); nullopt when the animation
    // does not contribute at that time.
    std::optional<QVariant> valueAt(const QString& key, double time, const QVariant& underlying) const;
    virtual std::unique_ptr<Animation> clone() const = 0;

protected:
    friend class AnimationGroup;
    // The value at progress p in [0, 1] (timing applied already).
    virtual QVariant valueAtProgress(const QString& key, double progress, const QVariant& underlying,
                                     double localTime) const = 0;
};

class BasicAnimation : public Animation {
public:
    explicit BasicAnimation(QString keyPath) : keyPath(std::move(keyPath)) {}
    QString keyPath;
    QVariant fromValue; // invalid: the value underneath
    QVariant toValue;   // invalid: the value underneath

    bool animates(const QString& key) const override { return key == keyPath; }
    std::unique_ptr<Animation> clone() const override { return std::make_unique<BasicAnimation>(*this); }

protected:
    QVariant valueAtProgress(const QString& key, double progress, const QVariant& underlying,
                             double localTime) const override;
};

class KeyframeAnimation : public Animation {
public:
    explicit KeyframeAnimation(QString keyPath) : keyPath(std::move(keyPath)) {}
    QString keyPath;
    std::vector<QVariant> values;
    std::vector<double> keyTimes; // fractions 0 … 1, one per value; empty: evenly spread

    bool animates(const QString& key) const override { return key == keyPath; }
    std::unique_ptr<Animation> clone() const override { return std::make_unique<KeyframeAnimation>(*this); }

protected:
    QVariant valueAtProgress(const QString& key, double progress, const QVariant& underlying,
                             double localTime) const override;
};

class AnimationGroup : public Animation {
public:
    AnimationGroup() = default;
    AnimationGroup(const AnimationGroup& other);
    AnimationGroup& operator=(const AnimationGroup&) = delete;

    // Children; their begin times are offsets into the group (absent: 0).
    std::vector<std::unique_ptr<Animation>> animations;

    bool animates(const QString& key) const override;
    std::unique_ptr<Animation> clone() const override { return std::make_unique<AnimationGroup>(*this); }

protected:
    QVariant valueAtProgress(const QString& key, double progress, const QVariant& underlying,
                             double localTime) const override;
};

class Layer {
public:
    explicit Layer(QString name = {});
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    const QString& name() const { return _name; }

    // Model values.
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    bool hasValue(const QString& key) const { return _values.count(key) != 0; }

    // Animations by key. The layer keeps a copy; a begin time left empty becomes the clock's now.
    void addAnimation(const Animation& animation, const QString& key);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    const Animation* animation(const QString& key) const;
    std::vector<QString> animationKeys() const;

    // What is shown at `time`: the model value with every animation applied in order.
    QVariant presentationValue(const QString& key, double time) const;
    // The same at the clock's current time.
    QVariant presentationValue(const QString& key) const;

    // Direct sublayers (not owned): owners build their trees from layers they keep.
    void addSublayer(Layer* layer);
    void removeSublayer(Layer* layer);
    const std::vector<Layer*>& sublayers() const { return _sublayers; }

    // Called after every model change and at each clock tick while an animation runs.
    void setOnChange(std::function<void()> onChange) { _onChange = std::move(onChange); }

    // The clock this layer stamps and observes: animationClock() at creation unless set.
    void setClock(AnimationClock* clock);
    AnimationClock& clock() const { return *_clock; }

private:
    void changed();
    void observeClock();
    void clockTicked(double time);

    QString _name;
    std::map<QString, QVariant> _values;
    std::vector<std::pair<QString, std::unique_ptr<Animation>>> _animations;
    std::vector<Layer*> _sublayers;
    std::function<void()> _onChange;
    AnimationClock* _clock;
    ClockSubscription _subscription;
};

// Animates the colour property `keyPath` of `layer` to `color` over `duration` seconds: nothing
// when the layer already holds that colour; otherwise a basic animation from the current model
// value (possibly none) to the colour, kept after it ends (fill mode forwards, not removed on
// completion), added under the key `keyPath` (replacing a running one), and the model value set to
// the colour so that model and last frame agree.
void animateColor(Layer& layer, const QColor& color, const QString& keyPath, double duration);

} // namespace quor::uikit
