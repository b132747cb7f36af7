#pragma once

// The groups of a develop adjustment (PhotoDevelopmentAdjustment) as a kind's registry row lists the
// ones that count for its catalogs (CatalogFamily::developGroups), without the adjustment model.

#include <vector>

namespace quor {

enum class DevelopGroup {
    light,
    color,
    details,
    structure,
    effects,
    curves,
    bwChannelMixer,
    // The creative vignette and the devignetting, each when present.
    vignettes,
};

namespace develop_groups {
// Every group, in declaration order.
const std::vector<DevelopGroup>& all();
} // namespace develop_groups

} // namespace quor
