#include "app/src/UI/Conversion/PaneTransitionPlan.h"

namespace quor::pane_transition {

namespace {
PaneTransitionStep step(double duration) {
    PaneTransitionStep result;
    result.duration = duration;
    return result;
}
} // namespace

PaneTransitionPlan plan(PaneTransition transition, int oldIndex, int newIndex) {
    PaneTransitionPlan result;
    if (oldIndex == newIndex) {
        // The pane in view stays: it is only made sure to be in place and opaque (fading it out and
        // in again would hide the options the user is looking at).
        PaneTransitionStep stay = step(0);
        stay.newX = 0;
        stay.newAlpha = 1;
        stay.selectsNewPage = true;
        result.steps.push_back(stay);
        return result;
    }
    switch (transition) {
    case PaneTransition::none: {
        // The new pane comes in at its place, wherever an earlier transition left it.
        result.preparation.newX = 0;
        result.preparation.newAlpha = 0;
        PaneTransitionStep show = step(0);
        show.newAlpha = 1;
        show.selectsNewPage = true;
        result.steps.push_back(show);
        break;
    }
    case PaneTransition::crossFade: {
        result.preparation.newX = 0;
        result.preparation.newAlpha = 0;
        PaneTransitionStep fadeOut = step(fadeOutDuration);
        fadeOut.oldAlpha = 0;
        PaneTransitionStep fadeIn = step(fadeInDuration);
        fadeIn.newAlpha = 1;
        fadeIn.selectsNewPage = true;
        result.steps = {fadeOut, fadeIn};
        break;
    }
    case PaneTransition::slide: {
        const double direction = oldIndex < newIndex ? -1 : 1;
        result.preparation.oldX = 0;
        result.preparation.oldAlpha = 1;
        result.preparation.newX = 0;
        result.preparation.newAlpha = 0;
        PaneTransitionStep out = step(fadeOutDuration);
        out.oldX = direction * slideOffset;
        out.oldAlpha = 0;
        PaneTransitionStep swap = step(slideSwapDuration);
        swap.newX = -direction * slideOffset;
        swap.selectsNewPage = true;
        PaneTransitionStep in = step(slideInDuration);
        in.newX = 0;
        in.newAlpha = 1;
        result.steps = {out, swap, in};
        break;
    }
    }
    return result;
}

} // namespace quor::pane_transition
