#pragma once

// How long the interface's animations last. Every animation asks for its duration here: the
// designed duration times a scale, or zero when the user default `skipAnimations` is set and in
// tests (an animation of zero duration jumps to its end at once).

#include "platform/UserDefaults/UserDefaults.h"

namespace quor {

class AnimationPolicy {
public:
    // Durations scaled by `scale` (negative or not finite counts as 1).
    explicit AnimationPolicy(double scale = 1.0, bool skipAnimations = false);
    // The policy of this launch: `skipAnimations` read from the preferences.
    static AnimationPolicy fromDefaults(const UserDefaults& defaults, double scale = 1.0);
    // Every duration zero.
    static AnimationPolicy instant() { return AnimationPolicy(1.0, true); }

    bool skipsAnimations() const { return _skip; }
    // Seconds an animation designed to last `seconds` lasts now.
    double duration(double seconds) const;

private:
    double _scale;
    bool _skip;
};

} // namespace quor
