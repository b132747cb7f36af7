#pragma once

// Animated changes of widget values (a width bound, an opacity) as one group: every transition of a
// group shares its duration and timing function, and the completion runs once, after the last one
// has ended — the counterpart of an animation-context grouping with a completion handler.
//
//     AnimationContext::runAnimationGroup(0.2, TimingFunction::linear(),
//         [&](AnimationContext& context) { context.animate(button, 1.0, 0.0, setAlpha); },
//         [] { /* after the group */ });
//
// Transitions advance with the animation clock (animationClock()); a transition whose guard object
// is destroyed stops. The completion always comes from a clock tick, never from inside
// runAnimationGroup, so it may change or delete what started the group. With a duration of 0 or less
// every value is applied at once and the completion runs at the next tick.

#include "ui-controls/Foundation/AnimationClock.h"
#include "ui-controls/Foundation/TimingFunction.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace quor::uikit {

class AnimationContext {
public:
    static void runAnimationGroup(double duration, TimingFunction timing,
                                  const std::function<void(AnimationContext&)>& changes,
                                  std::function<void()> completion);

    // Inside a group: moves a value from `from` to `to`, calling `apply` with each intermediate value
    // and finally with `to`. Outside a group (or with no duration): `apply(to)` at once.
    void animate(QObject* guard, double from, double to, std::function<void(double)> apply);

    double duration() const { return _duration; }

    // The group whose `changes` are running, if any (nested changes join it).
    static AnimationContext* current();

private:
    struct Transition {
        QPointer<QObject> guard;
        bool guarded;
        double from;
        double to;
        std::function<void(double)> apply;
    };
    AnimationContext(double duration, TimingFunction timing) : _duration(duration), _timing(timing) {}

    double _duration;
    TimingFunction _timing;
    std::vector<Transition> _transitions;
};

} // namespace quor::uikit
