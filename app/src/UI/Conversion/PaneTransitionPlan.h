#pragma once

// How the settings area moves from one pane to the next, as plain steps: what is set at once, then
// each animated step in turn (its duration and the positions and opacities it ends on). The page
// controller plays the steps; tests read them.

#include <optional>
#include <vector>

namespace quor {

enum class PaneTransition : int { none = 0, slide = 1, crossFade = 2 };

struct PaneTransitionStep {
    double duration = 0;
    // Where the step leaves the old and the new pane (horizontal origin, opacity); none: untouched.
    std::optional<double> oldX;
    std::optional<double> oldAlpha;
    std::optional<double> newX;
    std::optional<double> newAlpha;
    // The new page becomes the selected one when the step begins.
    bool selectsNewPage = false;
};

struct PaneTransitionPlan {
    // Applied at once, before the delegate hears of the change.
    PaneTransitionStep preparation;
    std::vector<PaneTransitionStep> steps;
};

namespace pane_transition {
// The distance a sliding pane travels, and the step durations.
inline constexpr double slideOffset = 300;
inline constexpr double fadeOutDuration = 0.2;
inline constexpr double slideSwapDuration = 0.1;
inline constexpr double slideInDuration = 0.3;
inline constexpr double fadeInDuration = 0.5;

// A move to a later page slides the old pane out to the left and the new one in from the right; a
// move to an earlier page the other way. The page in view again keeps its pane as it is, in place.
PaneTransitionPlan plan(PaneTransition transition, int oldIndex, int newIndex);
} // namespace pane_transition

} // namespace quor
