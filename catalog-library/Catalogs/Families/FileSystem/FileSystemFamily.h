#pragma once

// The registry rows of folder trees: plain folders (read, and written as the folder-tree export), Google
// Photos takeouts (read) and Instagram downloads (recognised only).

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> fileSystemRows();

} // namespace quor::catalog_families
