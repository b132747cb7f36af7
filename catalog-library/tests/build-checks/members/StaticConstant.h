// expect: refused PlantedVideoVersion::isMasterVersion hides VideoVersionDefinition::isMasterVersion\(\)
// A static constant hides the virtual as a data member does.
#pragma once

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

namespace quor {

struct PlantedVideoVersion : VideoVersionDefinition {
    static constexpr bool isMasterVersion = true;
    std::string uuid() const override { return "planted"; }
};

} // namespace quor
