/*
 * Runs groups of value transitions on the animation clock. The changes callback fills a context
 * with transitions, and one clock observation then applies them all at each tick until the group's
 * end. A static map holds each group's subscription, so a group keeps running without its caller
 * holding anything.
 */
#include "ui-controls/Foundation/AnimationContext.h"

#include <map>

namespace quor::uikit {

namespace {

AnimationContext* currentContext = nullptr;

// Groups that are running, kept here until their completion has run.
struct RunningGroup {
    ClockSubscription subscription;
};
std::map<quint64, RunningGroup>& runningGroups() {
    static std::map<quint64, RunningGroup> groups;
    return groups;
}
quint64 nextGroupId = 1;

} // namespace

AnimationContext* AnimationContext::current() {
    return currentContext;
}

void AnimationContext::runAnimationGroup(double duration, TimingFunction timing,
                                         const std::function<void(AnimationContext&)>& changes,
                                         std::function<void()> completion) {
    // The context is shared with the tick closure below, which keeps its transitions alive after
    // this function returns.
    auto context = std::shared_ptr<AnimationContext>(new AnimationContext(duration, timing));
    AnimationContext* outer = currentContext;
    currentContext = context.get();
    if (changes) {
        changes(*context);
    }
    // Restoring the previous context, rather than null, lets a group be started from inside
    // another group's changes.
    currentContext = outer;

    AnimationClock& clock = animationClock();
    const double begin = clock.now();
    const double end = begin + std::max(0.0, duration);
    const quint64 id = nextGroupId++;
    auto& group = runningGroups()[id];
    group.subscription =
        clock.observeUntil(end, [context, begin, end, id, completion = std::move(completion)](double time) {
            const bool finished = time >= end;
            // A group from 2.0 to 2.2 seconds has a linear progress of 0.25 at 2.05. A zero-length
            // group skips the division.
            const double linear = end > begin ? std::min(1.0, (time - begin) / (end - begin)) : 1.0;
            const double progress = finished ? 1.0 : context->_timing.evaluate(linear);
            for (auto& transition : context->_transitions) {
                // A guard pointer is null both when none was given and when its object has died;
                // the flag tells the two apart.
                if (transition.guarded && !transition.guard) {
                    continue;
                }
                transition.apply(transition.from + (transition.to - transition.from) * progress);
            }
            if (finished) {
                // Drop the group first: the completion may start new groups.
                auto done = completion;
                runningGroups().erase(id);
                if (done) {
                    done();
                }
            }
        });
}

void AnimationContext::animate(QObject* guard, double from, double to, std::function<void(double)> apply) {
    if (!apply) {
        return;
    }
    if (_duration <= 0) {
        apply(to);
        return;
    }
    // The start value is applied at once, so the old value is not shown until the first tick.
    apply(from);
    _transitions.push_back(
        Transition{QPointer<QObject>(guard), guard != nullptr, from, to, std::move(apply)});
}

} // namespace quor::uikit
