#pragma once

// The registry rows of the current Photos library: recognised (its version file picks the layout); no reader
// or writer yet.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> photosRows();

} // namespace quor::catalog_families
