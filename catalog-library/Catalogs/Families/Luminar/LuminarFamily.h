#pragma once

// The registry rows of the Luminar catalogs: recognised, described and given their application
// descriptors (Luminar 4 and Luminar Neo); no reader or writer yet.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> luminarRows();

} // namespace quor::catalog_families
