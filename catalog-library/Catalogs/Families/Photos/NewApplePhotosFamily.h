#pragma once

// The registry rows of the current Photos library: recognised (its version file picks the layout), read by
// NewApplePhotosCatalogHelper and written by NewApplePhotosCatalogCreator.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> photosRows();

} // namespace quor::catalog_families
