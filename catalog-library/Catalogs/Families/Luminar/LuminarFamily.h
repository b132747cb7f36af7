#pragma once

// The registry rows of the Luminar catalogs: recognised, described, given their application
// descriptors (Luminar 4, AI and Neo) and their reader; Luminar 4 and AI are written by
// LuminarCatalogCreator.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> luminarRows();

} // namespace quor::catalog_families
