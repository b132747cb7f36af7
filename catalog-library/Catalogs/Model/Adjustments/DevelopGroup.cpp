/*
 * Holds the fixed list of develop groups, built on first use and shared by reference; a new
 * enumerator must be added here by hand.
 */
#include "catalog-library/Catalogs/Model/Adjustments/DevelopGroup.h"

namespace quor {

const std::vector<DevelopGroup>& develop_groups::all() {
    static const std::vector<DevelopGroup> groups{
        DevelopGroup::light,   DevelopGroup::color,  DevelopGroup::details,        DevelopGroup::structure,
        DevelopGroup::effects, DevelopGroup::curves, DevelopGroup::bwChannelMixer, DevelopGroup::vignettes};
    return groups;
}

} // namespace quor
