/*
 * Checks the scale once at construction, so duration() can multiply by it without testing it
 * again.
 */
#include "app/src/Ports/AnimationPolicy.h"

#include <cmath>

namespace quor {

AnimationPolicy::AnimationPolicy(double scale, bool skipAnimations)
    : _scale(std::isfinite(scale) && scale >= 0.0 ? scale : 1.0), _skip(skipAnimations) {}

AnimationPolicy AnimationPolicy::fromDefaults(const UserDefaults& defaults, double scale) {
    return AnimationPolicy(scale, defaults.value(defaults_keys::skipAnimations));
}

double AnimationPolicy::duration(double seconds) const {
    // NaN <= 0.0 is false, so without the isfinite test NaN would reach the product.
    if (_skip || !std::isfinite(seconds) || seconds <= 0.0)
        return 0.0;
    return seconds * _scale;
}

} // namespace quor
